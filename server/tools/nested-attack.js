// node tools/nested-attack.js MODE PORT... — what deeply nested upload
// bodies cost the other clients (not in CI). 240 uploads of a body of
// "[[[…" from 24 loopback addresses (127.N.M.10 to .33, a fresh N.M each
// run; ten each, within the upload limit), one at a time per address, spread
// over the ports, while one client from 127.0.0.2 asks for /api/version every
// 50 ms. MODE: token (the upload token, 256 KB declared), wrong (a wrong
// token, 256 KB declared), chunked (the token, 256 KB unannounced), small
// (the token, 8,000 bytes declared: within the body limit). Loopback only;
// stops after the 240 or after 120 s. Prints one JSON line: the attack's
// statuses and duration, and the probe's p50/p95/max in ms and failures.
const http = require('http');
const net = require('net');
const crypto = require('crypto');

const [mode, ...portTexts] = process.argv.slice(2);
const ports = portTexts.map(Number);
const BODIES = { token: 256 * 1024, wrong: 256 * 1024, chunked: 256 * 1024, small: 8000 };
if (!(mode in BODIES) || !ports.length || ports.some((p) => !(p > 0 && p < 65536))) {
  console.error('usage: nested-attack.js token|wrong|chunked|small PORT...');
  process.exit(2);
}
const token = mode === 'wrong' ? '0'.repeat(256) : process.env.LUMIVANE_ACCESS_TOKEN || '';
const size = BODIES[mode];
const body = Buffer.alloc(size, '[');
const ADDRESSES = 24;
const EACH = 10;
const [a, b] = crypto.randomBytes(2);
const deadline = Date.now() + 120000;

function attack(port, from) {
  return new Promise((resolve) => {
    const socket = net.connect({ host: '127.0.0.1', port, localAddress: from });
    let reply = '';
    const finish = () => resolve(/^HTTP\/1\.1 ([0-9]{3})/.exec(reply)?.[1] || 'none');
    socket.setTimeout(30000, () => socket.destroy());
    socket.on('data', (d) => {
      reply += d;
      if (reply.includes('\r\n\r\n')) socket.destroy();
    });
    socket.on('error', () => {});
    socket.on('close', finish);
    const length = mode === 'chunked' ? 'Transfer-Encoding: chunked' : `Content-Length: ${size}`;
    socket.write(`POST /api/dbuilds/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nAuthorization: Bearer ${token}\r\n${length}\r\n\r\n`);
    socket.write(mode === 'chunked' ? Buffer.concat([Buffer.from(`${size.toString(16)}\r\n`), body, Buffer.from('\r\n0\r\n\r\n')]) : body);
  });
}

async function main() {
  const statuses = {};
  const probe = [];
  let probeFailures = 0;
  let attacking = true;
  const prober = (async () => {
    const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
    let n = 0;
    while (attacking && Date.now() < deadline) {
      const port = ports[n++ % ports.length];
      const started = Date.now();
      const ok = await new Promise((resolve) => {
        const req = http.get({ host: '127.0.0.1', port, path: '/api/version', agent, localAddress: '127.0.0.2', timeout: 30000 }, (res) => {
          res.resume();
          res.on('end', () => resolve(res.statusCode === 200));
        });
        req.on('timeout', () => req.destroy());
        req.on('error', () => resolve(false));
      });
      if (ok) probe.push(Date.now() - started);
      else probeFailures += 1;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    agent.destroy();
  })();
  const started = Date.now();
  await Promise.all(
    Array.from({ length: ADDRESSES }, async (_, i) => {
      const from = `127.${a}.${b}.${10 + i}`;
      for (let k = 0; k < EACH && Date.now() < deadline; ++k) {
        const status = await attack(ports[(i + k) % ports.length], from);
        statuses[status] = (statuses[status] || 0) + 1;
      }
    }),
  );
  const seconds = (Date.now() - started) / 1000;
  attacking = false;
  await prober;
  probe.sort((x, y) => x - y);
  const at = (q) => probe[Math.min(probe.length - 1, Math.floor(q * probe.length))];
  console.log(JSON.stringify({ mode, bytes: size, statuses, attackSeconds: seconds, probes: probe.length, probeFailures, p50: at(0.5), p95: at(0.95), max: probe.at(-1) }));
}

main();
