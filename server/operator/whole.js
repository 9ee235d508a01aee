// writeWhole for the node parts of the operator's commands: a file a later
// start or restore reads is on the disk whole or not at all, as
// write_whole in operator/whole.sh writes it (the reasons are there).
const fs = require('fs');
const path = require('path');

function flush(file, flags = 'r') {
  const fd = fs.openSync(file, flags);
  try {
    fs.fsyncSync(fd);
  } finally {
    fs.closeSync(fd);
  }
}

// FILE holds DATA: a file of its own beside it (made new, MODE), flushed,
// renamed onto FILE, and the folder flushed; the part removed on failure.
function writeWhole(file, data, mode = 0o600) {
  const part = `${file}.part-${process.pid}`;
  try {
    const fd = fs.openSync(part, 'wx', mode);
    try {
      fs.writeFileSync(fd, data);
      fs.fsyncSync(fd);
    } finally {
      fs.closeSync(fd);
    }
    fs.renameSync(part, file);
  } catch (e) {
    fs.rmSync(part, { force: true });
    throw e;
  }
  flush(path.dirname(file));
}

module.exports = { writeWhole, flush };
