// Ports for the servers a test starts in processes of their own (run.sh, a
// unit), free until that server takes them. Below the system's ephemeral
// range, so no listen(0) of another test and no outgoing connection is handed
// one in the meantime, and claimed so no two test processes pick the same
// one: a claim is a socket of this process bound to a name of the port in
// the kernel's abstract namespace, one for the whole machine whatever each
// test's TMPDIR (a mutation run gives its tests one of their own), and gone
// with the process however it ends.
const net = require('node:net');
const fs = require('node:fs');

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

const claimName = (port) => `\0lumivane-test-port-${port}`;
const held = new Map();

// The port's claim made ours (true), or false: another process's, or ours already.
function claim(port) {
  if (held.has(port)) return Promise.resolve(false);
  return new Promise((resolve) => {
    const socket = net.createServer();
    socket.once('error', () => resolve(false));
    socket.listen(claimName(port), () => {
      // Held while the process lives, without keeping it alive.
      socket.unref();
      held.set(port, socket);
      resolve(true);
    });
  });
}

// Whether nothing listens on the port, on any address.
const bindable = (port) =>
  new Promise((resolve) => {
    const probe = net.createServer();
    probe.once('error', () => resolve(false));
    probe.listen({ port, host: '0.0.0.0', exclusive: true }, () => probe.close(() => resolve(true)));
  });

async function freePorts(count) {
  const high = ephemeralLow() - 1;
  const span = high - LOWEST + 1;
  const start = Math.floor(Math.random() * span);
  const ports = [];
  for (let i = 0; i < span && ports.length < count; i++) {
    const port = LOWEST + ((start + i) % span);
    if ((await claim(port)) && (await bindable(port))) ports.push(port);
  }
  if (ports.length < count) throw new Error(`no ${count} free ports between ${LOWEST} and ${high}`);
  return ports;
}

const freePort = async () => (await freePorts(1))[0];

module.exports = { freePort, freePorts, claim, bindable, ephemeralLow, LOWEST };
