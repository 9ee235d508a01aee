// node tools/load.js KIND SECONDS CONCURRENCY MAX PORT... — a small load
// generator for bench.sh: CONCURRENCY requests in flight over keep-alive
// connections to 127.0.0.1, spread in turn over the ports, for SECONDS or MAX
// requests, whichever ends first. KIND: read (the app's first page of
// builds), last (page 4166 of 24, the last full page of 100,000 builds),
// deepest (the deepest page the gate allows), version, or upload. Prints one
// JSON line: requests per second (of answered requests), p50/p95/max latency in
// ms, the count of each status and, with LUMIVANE_LOAD_PIDS (server PIDs),
// the CPU milliseconds those processes spent per answered request.
//
// With LUMIVANE_LOAD_CHARACTER the uploads are of that character, each a
// record of its own of 4 KB that differs from the others (and from those of
// seed-builds.js CHARACTER) only in its last bytes; KIND same uploads one
// such record over and over (answered with the build stored first). With
// LUMIVANE_LOAD_FROM (addresses, space-separated) request n comes from
// address n mod their count, each address a client of its own. With
// LUMIVANE_LOAD_PAUSE_MS each client waits that long between a reply and its
// next request: a probe at times of its own, not only when the server is free.
const fs = require('fs');
const http = require('http');
const crypto = require('crypto');

const [kind, secondsText, concurrencyText, maxText, ...portTexts] = process.argv.slice(2);
const seconds = Math.min(Number(secondsText), 120);
const concurrency = Math.min(Number(concurrencyText), 256);
const max = Math.min(Number(maxText), 1000000);
const ports = portTexts.map(Number);
if (!['read', 'last', 'deepest', 'version', 'upload', 'same'].includes(kind) || !(seconds > 0) || !(concurrency > 0) || !(max > 0) || !ports.length || ports.some((p) => !(p > 0 && p < 65536))) {
  console.error('usage: load.js read|last|deepest|version|upload|same SECONDS CONCURRENCY MAX PORT...');
  process.exit(2);
}
const token = process.env.LUMIVANE_ACCESS_TOKEN || '';
const from = (process.env.LUMIVANE_LOAD_FROM || '').split(/\s+/).filter(Boolean);
const agents = (from.length ? from : [undefined]).map((localAddress) => new http.Agent({ keepAlive: true, maxSockets: concurrency, localAddress }));
const character = process.env.LUMIVANE_LOAD_CHARACTER;
if (character !== undefined && !/^[a-z]{1,32}$/.test(character)) {
  console.error('LUMIVANE_LOAD_CHARACTER: a lower-case key');
  process.exit(2);
}
if (kind === 'same' && character === undefined) {
  console.error('same: name the character (LUMIVANE_LOAD_CHARACTER)');
  process.exit(2);
}
// As tools/seed-builds.js CHARACTER makes them: n of 12 digits.
const PAD = Array.from({ length: 62 }, (_, i) => crypto.createHash('sha256').update(`pad${i}`).digest('hex')).join('').slice(0, 3900);
const run = String(Date.now() % 1e7).padStart(7, '0');
const LIST = '/api/dbuilds?populate=*&sort[0]=updatedAt%3Adesc';
const PATHS = {
  read: `${LIST}&pagination[page]=1&pagination[pageSize]=24`,
  last: `${LIST}&pagination[page]=4166&pagination[pageSize]=24`,
  deepest: `${LIST}&pagination[page]=100000&pagination[pageSize]=24`,
  version: '/api/version',
};
const pids = (process.env.LUMIVANE_LOAD_PIDS || '').split(/\s+/).filter(Boolean);
const TICK_MS = 10; // USER_HZ is 100 on Linux
const cpuMs = () =>
  pids.reduce((sum, pid) => {
    try {
      const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /, '').split(' ');
      return sum + (Number(fields[11]) + Number(fields[12])) * TICK_MS;
    } catch (e) {
      return sum;
    }
  }, 0);
// A record of the size the app uploads (a few kilobytes), a new one each
// time: the same record again within minutes is not stored again.
const record = (n) =>
  character === undefined
    ? JSON.stringify({ n, ...Object.fromEntries(Array.from({ length: 120 }, (_, i) => [`key${i}`, i + 0.5])) })
    : `{"character":"${character}","pad":"${PAD}","n":"${kind === 'same' ? run : `${run}${String(n).padStart(5, '0')}`}"}`;

let sent = 0;
let turn = 0;
const latencies = [];
const statuses = {};
const deadline = Date.now() + seconds * 1000;

function once() {
  return new Promise((resolve) => {
    const n = turn++;
    const port = ports[n % ports.length];
    const uploading = kind === 'upload' || kind === 'same';
    const body = uploading ? JSON.stringify({ data: { character: character || 'hutao', buildinfo: record(sent) } }) : null;
    const options = {
      host: '127.0.0.1',
      port,
      agent: agents[n % agents.length],
      method: body ? 'POST' : 'GET',
      path: body ? '/api/dbuilds' : PATHS[kind],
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

const pauseMs = Math.min(Number(process.env.LUMIVANE_LOAD_PAUSE_MS || 0), 10000);

async function worker() {
  while (Date.now() < deadline && sent < max) {
    ++sent;
    await once();
    if (pauseMs > 0) await new Promise((resolve) => setTimeout(resolve, pauseMs));
  }
}

(async () => {
  const begin = Date.now();
  const cpuBefore = cpuMs();
  await Promise.all(Array.from({ length: concurrency }, worker));
  const elapsed = (Date.now() - begin) / 1000;
  latencies.sort((a, b) => a - b);
  const at = (q) => (latencies.length ? latencies[Math.min(latencies.length - 1, Math.floor(q * latencies.length))] : NaN);
  const ok = statuses[200] || 0;
  const cpu = pids.length && ok ? +((cpuMs() - cpuBefore) / ok).toFixed(1) : undefined;
  console.log(JSON.stringify({ kind, ports: ports.length, perSecond: +(ok / elapsed).toFixed(1), p50: +at(0.5).toFixed(1), p95: +at(0.95).toFixed(1), max: +at(1).toFixed(1), cpuMsPerRequest: cpu, statuses }));
  for (const agent of agents) agent.destroy();
})();
