// The framework's log lines as it writes them, "[2026-12-16 15:04:05.123]
// http: 203.0.113.7 GET /api/dbuilds/1 (3 ms) 200" (the process keeps UTC:
// src/lib/data/clock.js), without the colour escapes it adds for a terminal:
// they go to a file or a service manager's journal. An error logged as such
// keeps its stack, as the framework's own format does.
const winston = require('winston');

const { combine, timestamp, printf } = winston.format;

module.exports = {
  format: combine(
    timestamp({ format: 'YYYY-MM-DD HH:mm:ss.SSS' }),
    printf((info) => {
      const message = info instanceof Error && info.stack ? `${info.message}\n${info.stack}` : info.message;
      return `[${info.timestamp}] ${info.level}: ${message}`;
    }),
  ),
};
