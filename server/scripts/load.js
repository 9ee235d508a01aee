// node scripts/load.js read|upload SECONDS CONCURRENCY MAX PORT... — a small
// load generator for bench.sh: CONCURRENCY requests in flight over keep-alive
// connections to 127.0.0.1, spread in turn over the ports, for SECONDS or MAX
// requests, whichever ends first. Prints one JSON line: requests per second
// (of answered requests), p50/p95 latency in ms and the count of each status.
const http = require('http');

const [kind, secondsText, concurrencyText, maxText, ...portTexts] = process.argv.slice(2);
const seconds = Math.min(Number(secondsText), 120);
const concurrency = Math.min(Number(concurrencyText), 256);
const max = Math.min(Number(maxText), 1000000);
const ports = portTexts.map(Number);
if (!['read', 'upload'].includes(kind) || !(seconds > 0) || !(concurrency > 0) || !(max > 0) || !ports.length || ports.some((p) => !(p > 0 && p < 65536))) {
  console.error('usage: load.js read|upload SECONDS CONCURRENCY MAX PORT...');
  process.exit(2);
}
const token = process.env.LUMIVANE_ACCESS_TOKEN || '';
const agent = new http.Agent({ keepAlive: true, maxSockets: concurrency });
const LIST = '/api/dbuilds?populate=*&sort[0]=updatedAt%3Adesc&pagination[pageSize]=24';
// A record of the size the app uploads (a few kilobytes).
const record = JSON.stringify(Object.fromEntries(Array.from({ length: 120 }, (_, i) => [`key${i}`, i + 0.5])));

let sent = 0;
let turn = 0;
const latencies = [];
const statuses = {};
const deadline = Date.now() + seconds * 1000;

function once() {
  return new Promise((resolve) => {
    const port = ports[turn++ % ports.length];
    const body = kind === 'upload' ? JSON.stringify({ data: { character: 'hutao', buildinfo: record } }) : null;
    const options = {
      host: '127.0.0.1',
      port,
      agent,
      method: body ? 'POST' : 'GET',
      path: body ? '/api/dbuilds' : LIST,
      headers: body
        ? { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body), Authorization: `Bearer ${token}` }
        : {},
    };
    const start = process.hrtime.bigint();
    const request = http.request(options, (response) => {
      response.resume();
      response.on('end', () => {
        latencies.push(Number(process.hrtime.bigint() - start) / 1e6);
        statuses[response.statusCode] = (statuses[response.statusCode] || 0) + 1;
        resolve();
      });
    });
    request.setTimeout(30000, () => request.destroy(new Error('timeout')));
    request.on('error', () => {
      statuses.error = (statuses.error || 0) + 1;
      resolve();
    });
    if (body) request.write(body);
    request.end();
  });
}

async function worker() {
  while (Date.now() < deadline && sent < max) {
    ++sent;
    await once();
  }
}

(async () => {
  const begin = Date.now();
  await Promise.all(Array.from({ length: concurrency }, worker));
  const elapsed = (Date.now() - begin) / 1000;
  latencies.sort((a, b) => a - b);
  const at = (q) => (latencies.length ? latencies[Math.min(latencies.length - 1, Math.floor(q * latencies.length))] : NaN);
  const ok = statuses[200] || 0;
  console.log(JSON.stringify({ kind, ports: ports.length, perSecond: +(ok / elapsed).toFixed(1), p50: +at(0.5).toFixed(1), p95: +at(0.95).toFixed(1), statuses }));
  agent.destroy();
})();
