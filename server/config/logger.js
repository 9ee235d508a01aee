// The framework's log format: the server's own (src/lib/log/format.js), which
// the log's transport stamps its notes with too.
module.exports = { format: require('../src/lib/log/format').format };
