// node tools/uploads-across-stop.js upload PORT CLIENTS SECONDS IDS_FILE
// node tools/uploads-across-stop.js check PORT IDS_FILE
//
// What uploaders meet while the server is stopped, restarted or upgraded
// beside them: CLIENTS uploaders on keep-alive connections to 127.0.0.1:PORT,
// each sending one build after another for SECONDS (at most 300), a refused
// connection (the port closed) tried again after 50 ms. Prints one JSON
// line: uploads acknowledged (their ids appended to IDS_FILE), the count of
// each status, the connections refused, those closed or reset under an
// upload in work (each a lost answer, and when), and the longest time one uploader
// met the port closed (first refusal to the next answer). `check` opens
// every id of IDS_FILE and prints how many are missing. The token:
// LUMIVANE_ACCESS_TOKEN; a trial server needs LUMIVANE_UPLOAD_LIMIT high.
const fs = require('fs');
const http = require('http');

const [mode, portText, ...rest] = process.argv.slice(2);
const port = Number(portText);
if (!['upload', 'check'].includes(mode) || !(port > 0 && port < 65536)) {
  console.error('usage: uploads-across-stop.js upload PORT CLIENTS SECONDS IDS_FILE | check PORT IDS_FILE');
  process.exit(2);
}

function request(agent, method, path, body) {
  return new Promise((resolve) => {
    const headers = body ? { 'content-type': 'application/json', 'content-length': Buffer.byteLength(body), Authorization: `Bearer ${process.env.LUMIVANE_ACCESS_TOKEN || ''}` } : {};
    const req = http.request({ host: '127.0.0.1', port, method, path, headers, agent }, (res) => {
      let text = '';
      res.setEncoding('utf8');
      res.on('data', (chunk) => (text += chunk));
      res.on('end', () => resolve({ status: res.statusCode, text }));
      res.on('error', (e) => resolve({ error: e.code || e.message }));
    });
    req.on('error', (e) => resolve({ error: e.code || e.message }));
    req.end(body);
  });
}

async function upload([clientsText, secondsText, idsFile]) {
  const clients = Math.min(Number(clientsText), 64);
  const seconds = Math.min(Number(secondsText), 300);
  if (!(clients > 0) || !(seconds > 0) || !idsFile) process.exit(2);
  const end = Date.now() + seconds * 1000;
  const statuses = {};
  const lost = {};
  const lostAt = [];
  let refused = 0;
  let longestClosed = 0;
  const ids = [];
  const client = async (n) => {
    const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
    let closedSince = null;
    for (let i = 0; Date.now() < end && i < 1000000; i++) {
      const body = JSON.stringify({ data: { character: 'ayaka', buildinfo: JSON.stringify({ client: n, upload: i, at: Date.now() }) } });
      const res = await request(agent, 'POST', '/api/dbuilds/', body);
      if (res.error === 'ECONNREFUSED') {
        refused += 1;
        closedSince = closedSince || Date.now();
        await new Promise((resolve) => setTimeout(resolve, 50));
        continue;
      }
      if (closedSince) longestClosed = Math.max(longestClosed, Date.now() - closedSince);
      closedSince = null;
      if (res.error) {
        lost[res.error] = (lost[res.error] || 0) + 1;
        lostAt.push(new Date().toISOString());
        continue;
      }
      statuses[res.status] = (statuses[res.status] || 0) + 1;
      if (res.status === 200) ids.push(JSON.parse(res.text).data.id);
    }
    if (closedSince) longestClosed = Math.max(longestClosed, Date.now() - closedSince);
    agent.destroy();
  };
  await Promise.all(Array.from({ length: clients }, (_, n) => client(n)));
  fs.appendFileSync(idsFile, ids.map((id) => `${id}\n`).join(''));
  console.log(JSON.stringify({ acknowledged: ids.length, statuses, refused, lost, lostAt, longestClosedSeconds: longestClosed / 1000 }));
}

async function check([idsFile]) {
  const ids = fs.readFileSync(idsFile, 'utf8').split('\n').filter(Boolean);
  const agent = new http.Agent({ keepAlive: true, maxSockets: 8 });
  const missing = [];
  for (let at = 0; at < ids.length; at += 8) {
    const batch = ids.slice(at, at + 8);
    const answers = await Promise.all(batch.map((id) => request(agent, 'GET', `/api/dbuilds/${id}`)));
    answers.forEach((res, n) => res.status !== 200 && missing.push(`${batch[n]}:${res.status || res.error}`));
  }
  agent.destroy();
  console.log(JSON.stringify({ checked: ids.length, missing: missing.length, first: missing.slice(0, 10) }));
}

(mode === 'upload' ? upload : check)(rest);
