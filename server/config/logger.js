// The framework's log lines as it writes them, "[2026-12-16 15:04:05.123]
// http: 203.0.113.7 GET /api/dbuilds/1 (3 ms) 200" (the process keeps UTC:
// src/lib/data/clock.js), without the colour escapes it adds for a terminal:
// they go to a file or a service manager's journal.
const { formats } = require('@strapi/logger');

module.exports = { format: formats.prettyPrint({ colors: false }) };
