// Ports for the servers a test starts in processes of their own (run.sh, a
// unit), free until that server takes them. Below the system's ephemeral
// range, so no listen(0) of another test and no outgoing connection is handed
// one in the meantime, and claimed by a file naming this process, so no two
// test processes pick the same one; the claims go when this process ends.
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');

const CLAIMS = '/tmp/lumivane-test-ports';
const LOWEST = 20000;

function ephemeralLow() {
  try {
    const low = Number(fs.readFileSync('/proc/sys/net/ipv4/ip_local_port_range', 'utf8').trim().split(/\s+/)[0]);
    if (Number.isInteger(low) && low > LOWEST + 1000) return low;
  } catch {
    // not Linux: the usual bound
  }
  return 32768;
}

const claimed = [];
process.on('exit', () => {
  for (const file of claimed) {
    try {
      fs.unlinkSync(file);
    } catch {
      // already gone
    }
  }
});

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch (e) {
    return e.code === 'EPERM';
  }
};

// The claim's file made ours, or false. A claim whose process is gone is
// taken over: renamed away first, so of two takers only one goes on.
function claim(port) {
  const file = path.join(CLAIMS, String(port));
  for (let attempt = 0; attempt < 2; attempt++) {
    try {
      fs.writeFileSync(file, `${process.pid}\n`, { flag: 'wx', mode: 0o644 });
      claimed.push(file);
      return true;
    } catch (e) {
      if (e.code !== 'EEXIST' || attempt > 0) return false;
    }
    let owner;
    try {
      owner = Number(fs.readFileSync(file, 'utf8'));
    } catch {
      continue;
    }
    if (!Number.isInteger(owner) || owner <= 0 || alive(owner)) return false;
    const aside = `${file}.gone-${process.pid}`;
    try {
      fs.renameSync(file, aside);
      fs.unlinkSync(aside);
    } catch {
      return false;
    }
  }
  return false;
}

// Whether nothing listens on the port, on any address.
const bindable = (port) =>
  new Promise((resolve) => {
    const probe = net.createServer();
    probe.once('error', () => resolve(false));
    probe.listen({ port, host: '0.0.0.0', exclusive: true }, () => probe.close(() => resolve(true)));
  });

async function freePorts(count) {
  fs.mkdirSync(CLAIMS, { recursive: true, mode: 0o1777 });
  try {
    fs.chmodSync(CLAIMS, 0o1777);
  } catch {
    // another user's folder: it is already open to all
  }
  const high = ephemeralLow() - 1;
  const span = high - LOWEST + 1;
  const start = Math.floor(Math.random() * span);
  const ports = [];
  for (let i = 0; i < span && ports.length < count; i++) {
    const port = LOWEST + ((start + i) % span);
    if (claim(port) && (await bindable(port))) ports.push(port);
  }
  if (ports.length < count) throw new Error(`no ${count} free ports between ${LOWEST} and ${high}`);
  return ports;
}

const freePort = async () => (await freePorts(1))[0];

module.exports = { freePort, freePorts, claim, bindable, CLAIMS };
