// The cluster of run.sh --postgres in a checkout (server/.tmp), as the
// server's own scripts find it.
module.exports = require('../../scripts/cluster');
