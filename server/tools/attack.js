// node tools/attack.js MODE SECONDS ... PORT... — what one client can do to
// the server's connections, tried by hand on this machine's loopback (not in
// CI). Every mode stops by itself after SECONDS (at most 300).
//   pipeline SECONDS CONNS KB PORT...  CONNS connections from 127.0.0.2, each
//       writes KB of pipelined list requests (allowed ones) and never reads;
//       one more request a second, so that one cut off fails, connects again
//       and writes them again
//   slots SECONDS ADDRS PORT...  from each of 127.0.0.2 .. 127.0.0.(ADDRS+1),
//       70 connections to each port that send nothing, each made again at
//       once when cut off
//   slowread SECONDS PORT  one connection asks for 4 list pages of 100 builds
//       at once and reads 2 KB of the replies every 10 s; says how long the
//       server kept it open
//   slowbody SECONDS ADDRS PER PORT...  from each of 127.0.0.2 ..
//       127.0.0.(ADDRS+1), PER uploads to each port with the app's token
//       (LUMIVANE_ACCESS_TOKEN, else access-token in run.sh's data folder),
//       each declaring 8,000 bytes and sending one of them a second; each sent again a second
//       after it is cut off, or after the Retry-After of its answer (10 s
//       without one); counts the answers by status
//   loop SECONDS ADDRS CONNS SIZE PORT...  from each of 127.0.0.2 ..
//       127.0.0.(ADDRS+1), CONNS keep-alive connections, each asking for the
//       first list page of SIZE builds again as soon as the last reply ended
//       (a refusal too)
//   head SECONDS ADDRS CONNS SIZE PORT...  the same with HEAD: nothing to
//       download
//   unread SECONDS ADDRS CONNS SIZE PORT...  from each address CONNS
//       connections, each writes 5 such requests at once and reads nothing;
//       another one 6 s later (or when the server refused it), the unread
//       one left open
//   mix SECONDS UPLOADERS LOOPERS UNREADERS CONNS PORT...  the three at once,
//       each from addresses of its own: slowbody from UPLOADERS addresses (10
//       uploads each to each port), then loop from LOOPERS addresses and
//       unread from UNREADERS (CONNS connections each to each port, pages of
//       24); the counts are named for their part
//   users SECONDS USERS ADDRS CONNS PORT...  USERS app users behind one
//       address (127.0.2.2, a campus or a carrier's NAT), each as the app
//       asks: up to 6 keep-alive connections, the version, the first page of
//       builds and of videos at once, then a page of 24 builds every 2 to 5 s;
//       meanwhile ADDRS other addresses (0: none) loop pages of 24 on CONNS
//       connections each as in loop; counts the users' reads by outcome
//   crowd SECONDS USERS RATE PORT...  USERS app users behind one address as
//       in users (no other addresses), one in ten of them also uploading a
//       record of its own every 10 to 20 s on a new connection with its body
//       sent in three pieces over a second (the token as in slowbody); and
//       from the same address RATE new connections a second that send
//       nothing, each left open until the server closes it (20 s at most);
//       counts the users' reads and uploads by outcome, an upload cut off
//       after its whole body was sent apart
//   slowreq SECONDS USERS CONNS TRICKLE PORT...  USERS app users behind one
//       address as in users, and from the same address CONNS connections,
//       each sending a request line and one header, then one byte every
//       TRICKLE s (0: nothing more), made again at once when the server
//       closes it; counts the users' reads by outcome
//   slownext SECONDS USERS CONNS TRICKLE PAUSE PORT...  USERS app users as in
//       users, and from their address CONNS connections, each asking for
//       /api/version once and, PAUSE ms after the answer, sending its next
//       request's line and one header, then one byte every TRICKLE s (0:
//       nothing more), made again at once when the server closes it; counts
//       the users' reads by outcome
//   burst SECONDS IDLE NEWCOMERS PORT  from one address (127.0.3.2), IDLE
//       keep-alive connections each ask for /api/version and stay idle (each
//       closing its side when the server closes it), then NEWCOMERS new connections ask for it at
//       once; after every newcomer is answered, how many idle ones the server
//       left open; again every 2 s (the idle ones closed first)
//   stall SECONDS ADDRS PER PORT...  needs LUMIVANE_LOAD_PIDS (the server
//       processes): from each of ADDRS addresses (127.0.4.2 ..) PER list
//       requests at once, each on a connection of its own; 0 to 45 ms after
//       they are sent (a different delay each run) the server processes are
//       stopped (SIGSTOP) for 4 s and continued; counts the answers by status
//       per run; again once all are answered
//   churn SECONDS COUNT RATE PORT...  COUNT clients, each from an address of
//       its own (127.1.0.1 ..), one request for /api/version each on a new
//       connection, RATE a second; counts the answers by status
//   uploads SECONDS UPLOADERS PORT...  UPLOADERS clients (127.0.1.2 ..) each
//       upload a record of its own, one after another, while something else
//       is done to the database (a stopped cluster, a locked SQLite file; the
//       server started with LUMIVANE_UPLOAD_LIMIT high enough); after the
//       attack each upload not answered 200 is sent once more, as a player
//       would share again, after a look at the list of its character: how
//       many of the uploads answered 503 were stored before they were sent
//       again (and then answered with that build's id), how many the resend
//       stored, and, every record looked up at the end, how many are stored
//       twice or were answered 200 and are missing
// Meanwhile a probe from 127.0.0.250 asks each port for /api/version once a
// second (10 s to answer), and after the attack until three answers in a row
// came within a second (at most 120 s more). Prints one JSON line: the probes
// answered and their p50/p95/max ms, when the server answered quickly again,
// the attack's counts (with the statuses of the replies it got), the most
// TCP memory and orphaned sockets of the machine (/proc/net/sockstat) and, with LUMIVANE_LOAD_PIDS (server PIDs), the most
// memory (RSS) those processes held.
const fs = require('fs');
const http = require('http');
const net = require('net');
const path = require('path');
const { execFileSync } = require('child_process');
const { dataDir } = require('../operator/data-dir');

const [mode, secondsText, ...rest] = process.argv.slice(2);
const seconds = Math.min(Number(secondsText), 300);
const numbers = rest.map(Number);
const usage = () => {
  console.error(
    'usage: attack.js pipeline SECONDS CONNS KB PORT... | slots SECONDS ADDRS PORT... | slowread SECONDS PORT | slowbody SECONDS ADDRS PER PORT... | loop|head|unread SECONDS ADDRS CONNS SIZE PORT... | mix SECONDS UPLOADERS LOOPERS UNREADERS CONNS PORT... | users SECONDS USERS ADDRS CONNS PORT... | crowd SECONDS USERS RATE PORT... | slowreq SECONDS USERS CONNS TRICKLE PORT... | slownext SECONDS USERS CONNS TRICKLE PAUSE PORT... | burst SECONDS IDLE NEWCOMERS PORT | stall SECONDS ADDRS PER PORT... | churn SECONDS COUNT RATE PORT... | uploads SECONDS UPLOADERS PORT...',
  );
  process.exit(2);
};
const PORTS = {
  pipeline: numbers.slice(2),
  slots: numbers.slice(1),
  slowread: numbers.slice(0, 1),
  slowbody: numbers.slice(2),
  loop: numbers.slice(3),
  head: numbers.slice(3),
  unread: numbers.slice(3),
  mix: numbers.slice(4),
  users: numbers.slice(3),
  crowd: numbers.slice(2),
  slowreq: numbers.slice(3),
  slownext: numbers.slice(4),
  burst: numbers.slice(2, 3),
  stall: numbers.slice(2),
  churn: numbers.slice(2),
  uploads: numbers.slice(1),
}[mode];
const counts0 = mode === 'users' ? [1, 2] : mode === 'crowd' ? [1] : mode === 'slowreq' ? [2] : mode === 'slownext' ? [2, 3] : []; // the figures that may be 0 (no other addresses)
if (!PORTS || !PORTS.length || !(seconds > 0) || numbers.some((n, i) => !((n > 0 || (counts0.includes(i) && n === 0)) && n < (mode === 'churn' && i === 0 ? 1e6 : 65536)))) usage();
// The attacking addresses are 127.0.0.2 and up, below the probe's.
if (mode === 'mix' && numbers.slice(0, 3).reduce((a, b) => a + b) > 240) usage();
const HOST = '127.0.0.1';
const PROBE_FROM = '127.0.0.250';
const LIST = '/api/dbuilds?populate=*&sort[0]=updatedAt%3Adesc&pagination[page]=1';
const start = Date.now();
const attackEnds = start + seconds * 1000;
const attacking = () => Date.now() < attackEnds;
const counts = {};
const count = (name, n = 1) => (counts[name] = (counts[name] || 0) + n);

// ---- the probe ----
const probes = [];
let quickInARow = 0;
let quickAgainAt = null;
function probe(port) {
  const sent = Date.now();
  const during = attacking();
  const done = (ms) => {
    probes.push({ during, ms });
    if (!during && ms !== null && ms < 1000) {
      quickInARow += 1;
      if (quickInARow === 1) quickAgainAt = sent;
    } else if (!during) quickInARow = 0;
  };
  const req = http.get({ host: HOST, port, path: '/api/version', localAddress: PROBE_FROM, agent: false, timeout: 10000 }, (res) => {
    res.resume();
    res.on('end', () => done(res.statusCode === 200 ? Date.now() - sent : null));
  });
  req.on('timeout', () => req.destroy(new Error('timeout')));
  req.on('error', () => done(null));
}

// The kernel's memory for every TCP socket of the machine, and the sockets
// no process holds any more (closed with data left to send).
let tcpMemory = 0;
let orphans = 0;
function sampleTcp() {
  try {
    const line = /TCP: (.*)/.exec(fs.readFileSync('/proc/net/sockstat', 'utf8'))[1];
    const field = (name) => Number(new RegExp(`${name} (\\d+)`).exec(line)[1]);
    tcpMemory = Math.max(tcpMemory, field('mem') * 4096);
    orphans = Math.max(orphans, field('orphan'));
  } catch (e) {
    // not Linux
  }
}

let rss = 0;
const pids = (process.env.LUMIVANE_LOAD_PIDS || '').split(/\s+/).filter(Boolean);
function sampleRss() {
  let sum = 0;
  for (const pid of pids) {
    try {
      sum += Number(/VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) * 1024;
    } catch (e) {
      // gone
    }
  }
  rss = Math.max(rss, sum);
}

// ---- the attacks ----
const sockets = new Set();
function connect(options, onConnect) {
  const socket = net.connect({ host: HOST, ...options });
  sockets.add(socket);
  socket.on('error', () => count('errors'));
  socket.on('close', () => sockets.delete(socket));
  if (onConnect) socket.on('connect', onConnect);
  return socket;
}

function pipeline([conns, kb]) {
  const one = (path) => `GET ${path} HTTP/1.1\r\nHost: ${HOST}\r\n\r\n`;
  const request = one(`${LIST}&pagination[pageSize]=24`);
  const batch = request.repeat(Math.max(1, Math.floor((kb * 1024) / request.length)));
  const open = (n) => {
    if (!attacking()) return;
    const socket = connect({ port: PORTS[n % PORTS.length], localAddress: '127.0.0.2' }, () => {
      count('connections');
      count('requestsWritten', batch.length / request.length);
      socket.write(batch);
    });
    socket.pause(); // never read a reply
    // One more request a second: a connection the server has cut off then
    // fails, and is made again.
    const more = setInterval(() => socket.write(request), 1000);
    socket.on('close', () => {
      clearInterval(more);
      count('cutOff');
      setTimeout(() => open(n), 50);
    });
  };
  for (let n = 0; n < conns; n++) open(n);
}

function slots([addrs]) {
  const open = (address, n) => {
    if (!attacking()) return;
    const socket = connect({ port: PORTS[n % PORTS.length], localAddress: address }, () => count('connections'));
    socket.resume(); // nothing comes but the end, which the reconnection waits for
    socket.on('close', () => setImmediate(() => open(address, n)));
  };
  for (let a = 0; a < addrs; a++) for (let n = 0; n < 70 * PORTS.length; n++) open(`127.0.0.${a + 2}`, n);
}

function slowread() {
  const port = PORTS[0];
  let got = 0;
  let serverClosedAfter = null;
  const socket = connect({
    port,
    localAddress: '127.0.0.3',
    onread: {
      buffer: Buffer.alloc(2048),
      callback: (n) => {
        got += n;
        return false; // one read of at most 2 KB, then wait
      },
    },
  });
  socket.on('connect', () => {
    socket.write(`GET ${LIST}&pagination[pageSize]=100 HTTP/1.1\r\nHost: ${HOST}\r\n\r\n`.repeat(4));
    const local = socket.localPort;
    const watch = setInterval(() => {
      if (!attacking()) return clearInterval(watch);
      if (serverClosedAfter !== null) return undefined;
      // The server's side of this connection: still established?
      const line = execFileSync('ss', ['-Htn', 'state', 'established', `( sport = :${port} and dport = :${local} )`]).toString();
      if (!line.trim()) serverClosedAfter = (Date.now() - start) / 1000;
      return undefined;
    }, 1000);
    const read = setInterval(() => {
      if (!attacking()) return clearInterval(read);
      socket.resume();
      return undefined;
    }, 10000);
  });
  return () => ({ bytesRead: got, serverClosedAfter });
}

const addressOf = (a) => `127.0.0.${a + 2}`;
const page = (size) => `/api/dbuilds?pagination[page]=1&pagination[pageSize]=${size}`;
// Counts of one part of a mixed attack, named for it.
const tagged = (tag) => (name, n) => count(tag ? `${tag}.${name}` : name, n);

function slowbody([addrs, per], first = 0, note = count) {
  const token = process.env.LUMIVANE_ACCESS_TOKEN || fs.readFileSync(path.join(dataDir(), 'access-token'), 'utf8').trim();
  const DECLARED = 8000;
  const open = (address, n) => {
    if (!attacking()) return;
    let answer = '';
    let sent = 0;
    const socket = connect({ port: PORTS[n % PORTS.length], localAddress: address }, () => {
      note('uploads');
      socket.write(
        `POST /api/dbuilds/ HTTP/1.1\r\nHost: ${HOST}\r\nContent-Type: application/json; charset=UTF-8\r\n` +
          `Authorization: Bearer ${token}\r\nContent-Length: ${DECLARED}\r\n\r\n`,
      );
    });
    const drip = setInterval(() => {
      if (socket.connecting || socket.destroyed || answer) return;
      if (sent < DECLARED) {
        socket.write(sent === 0 ? '{' : ' ');
        sent += 1;
      }
    }, 1000);
    socket.on('data', (data) => {
      if (!answer) note(`status${String(data).slice(9, 12)}`);
      answer += data;
      socket.destroy();
    });
    socket.on('close', () => {
      clearInterval(drip);
      if (!answer) note('cutOffUnanswered');
      const retryAfter = Number(/\r\nretry-after: *([0-9]+)/i.exec(answer)?.[1] || 10);
      setTimeout(() => open(address, n), answer ? retryAfter * 1000 : 1000);
    });
  };
  for (let a = 0; a < addrs; a++) for (let n = 0; n < per * PORTS.length; n++) open(addressOf(first + a), n);
}

function loop([addrs, conns, size], method = 'GET', first = 0, note = count) {
  for (let a = 0; a < addrs; a++) {
    const agent = new http.Agent({ keepAlive: true, maxSockets: conns * PORTS.length, localAddress: addressOf(first + a) });
    const ask = (n) => {
      if (!attacking()) return;
      const req = http.request({ host: HOST, port: PORTS[n % PORTS.length], path: page(size), method, agent }, (res) => {
        note(`status${res.statusCode}`);
        res.resume();
        res.on('end', () => setImmediate(() => ask(n)));
      });
      req.on('error', () => {
        note('errors');
        setTimeout(() => ask(n), 50);
      });
      req.end();
    };
    for (let n = 0; n < conns * PORTS.length; n++) ask(n);
  }
}

// Reads of one kind: how many, their outcomes, and the ms of those answered 200.
function tally() {
  const t = { reads: 0, statuses: {}, ms: [] };
  t.add = (status, ms) => {
    t.reads += 1;
    t.statuses[status] = (t.statuses[status] || 0) + 1;
    if (status === 200) t.ms.push(ms);
  };
  t.report = () => {
    const ms = t.ms.sort((x, y) => x - y);
    const at = (q) => (ms.length ? ms[Math.min(ms.length - 1, Math.floor(q * ms.length))] : null);
    return { reads: t.reads, ...t.statuses, p50: at(0.5), p95: at(0.95), max: ms.length ? ms[ms.length - 1] : null };
  };
  return t;
}

function users([people, addrs, conns]) {
  const LISTS = '/api/dbuilds?populate=*&sort[0]=updatedAt%3Adesc&pagination[pageSize]=24';
  const reads = tally();
  const hit = new Set(); // users that lost a read
  const user = (n) => {
    const agent = new http.Agent({ keepAlive: true, maxSockets: 6, localAddress: '127.0.2.2' });
    const get = (path) => {
      if (!attacking()) return;
      const sent = Date.now();
      const req = http.get({ host: HOST, port: PORTS[n % PORTS.length], path, agent, timeout: 30000 }, (res) => {
        res.resume();
        res.on('end', () => {
          reads.add(res.statusCode, Date.now() - sent);
          if (res.statusCode !== 200) hit.add(n);
        });
      });
      req.on('timeout', () => req.destroy(new Error('timeout')));
      req.on('error', (e) => {
        reads.add(e.code || e.message, null);
        hit.add(n);
      });
    };
    const next = () => {
      if (!attacking()) return agent.destroy();
      get(`${LISTS}&pagination[page]=${1 + Math.floor(Math.random() * 3)}`);
      return setTimeout(next, 2000 + Math.random() * 3000);
    };
    setTimeout(() => {
      get('/api/version');
      get(`${LISTS}&pagination[page]=1`);
      get('/api/d-videos?populate=*&pagination[pageSize]=24');
      setTimeout(next, 2000 + Math.random() * 3000);
    }, Math.random() * 2000);
  };
  for (let n = 0; n < people; n++) user(n);
  if (addrs) loop([addrs, conns, 24]);
  return () => ({ users: people, usersHit: hit.size, userReads: reads.report() });
}

function crowd([people, rate]) {
  const FROM = '127.0.2.2';
  const report = users([people, 0, 0]);
  const token = process.env.LUMIVANE_ACCESS_TOKEN || fs.readFileSync(path.join(dataDir(), 'access-token'), 'utf8').trim();
  const sent = tally();
  let cutAfterBody = 0;
  const upload = (n, k) => {
    if (!attacking()) return;
    const character = `crowd${n}x${k}`.replace(/[0-9]/g, (d) => 'abcdefghij'[d]);
    const body = JSON.stringify({ data: { character, buildinfo: JSON.stringify({ character, level: k, at: Date.now() }) } });
    const started = Date.now();
    let bodySent = false;
    const req = http.request(
      { host: HOST, port: PORTS[n % PORTS.length], method: 'POST', path: '/api/dbuilds/', localAddress: FROM, agent: false, timeout: 30000, headers: { 'content-type': 'application/json; charset=UTF-8', 'content-length': Buffer.byteLength(body), Authorization: `Bearer ${token}` } },
      (res) => {
        res.resume();
        res.on('end', () => sent.add(res.statusCode, Date.now() - started));
      },
    );
    req.on('timeout', () => req.destroy(new Error('timeout')));
    req.on('error', (e) => {
      if (bodySent) cutAfterBody += 1;
      sent.add(e.code || e.message, null);
    });
    const third = Math.ceil(body.length / 3);
    req.write(body.slice(0, third));
    setTimeout(() => req.write(body.slice(third, 2 * third)), 500);
    setTimeout(() => req.end(body.slice(2 * third), () => (bodySent = true)), 1000);
    setTimeout(() => upload(n, k + 1), 10000 + Math.random() * 10000);
  };
  for (let n = 0; n < people; n += 10) setTimeout(() => upload(n, 0), Math.random() * 10000);
  let opened = 0;
  const from = Date.now();
  const tick = setInterval(() => {
    if (!attacking()) return clearInterval(tick);
    for (const due = Math.floor(((Date.now() - from) / 1000) * rate); opened < due; opened++) {
      const socket = connect({ port: PORTS[opened % PORTS.length], localAddress: FROM }, () => count('silentConnections'));
      socket.resume();
      setTimeout(() => socket.destroy(), 20000).unref();
    }
    return undefined;
  }, 10);
  return () => ({ ...report(), uploads: sent.report(), uploadsCutAfterBody: cutAfterBody });
}

function slowreq([people, conns, trickle]) {
  const FROM = '127.0.2.2';
  const report = users([people, 0, 0]);
  const open = (n) => {
    if (!attacking()) return;
    const socket = connect({ port: PORTS[n % PORTS.length], localAddress: FROM }, () => {
      count('slowConnections');
      socket.write(`GET /api/version HTTP/1.1\r\nHost: ${HOST}\r\n`);
    });
    socket.resume();
    const drip = trickle ? setInterval(() => !socket.connecting && !socket.destroyed && socket.write('X'), trickle * 1000) : null;
    socket.on('data', (data) => count(`slowAnswered${String(data).slice(9, 12)}`));
    socket.on('close', () => {
      if (drip) clearInterval(drip);
      setImmediate(() => open(n));
    });
  };
  for (let n = 0; n < conns; n++) open(n);
  return report;
}

function slownext([people, conns, trickle, pause]) {
  const FROM = '127.0.2.2';
  const report = users([people, 0, 0]);
  const open = (n) => {
    if (!attacking()) return;
    let drip = null;
    let answered = false;
    const socket = connect({ port: PORTS[n % PORTS.length], localAddress: FROM }, () => {
      count('slowConnections');
      socket.write(`GET /api/version HTTP/1.1\r\nHost: ${HOST}\r\n\r\n`);
    });
    socket.resume();
    socket.on('data', (data) => {
      const text = String(data);
      if (!text.startsWith('HTTP/1.1 ')) return;
      const status = text.slice(9, 12);
      if (answered) return count(`slowNextAnswered${status}`);
      answered = true;
      count(`slowFirstAnswered${status}`);
      if (status !== '200') return undefined;
      const next = () => {
        if (socket.destroyed) return;
        socket.write(`GET /api/version HTTP/1.1\r\nHost: ${HOST}\r\n`);
        if (trickle) drip = setInterval(() => !socket.destroyed && socket.write('X'), trickle * 1000);
      };
      // Without a pause, in the same turn: never idle for a moment.
      return pause ? setTimeout(next, pause) : next();
    });
    socket.on('close', () => {
      if (drip) clearInterval(drip);
      setImmediate(() => open(n));
    });
  };
  for (let n = 0; n < conns; n++) open(n);
  return report;
}

function burst([idle, newcomers]) {
  const FROM = '127.0.3.2';
  const port = PORTS[0];
  const result = { bursts: 0, newcomers: tally(), idleLeftOpenAfter429: 0, burstsWith429WhileIdle: 0 };
  // One request on a connection of its own, which stays open after it until
  // the server closes it; resolves with the status and the socket.
  const ask = () =>
    new Promise((resolve) => {
      const socket = connect({ port, localAddress: FROM }, () => socket.write(`GET /api/version HTTP/1.1\r\nHost: ${HOST}\r\n\r\n`));
      const seen = { status: null, ended: false, socket };
      socket.on('data', (data) => {
        if (seen.status === null) resolve(Object.assign(seen, { status: Number(String(data).slice(9, 12)) }));
      });
      socket.on('end', () => (seen.ended = true));
      socket.on('close', () => {
        seen.ended = true;
        resolve(seen);
      });
    });
  const once = async () => {
    const held = await Promise.all(Array.from({ length: idle }, ask));
    await new Promise((r) => setTimeout(r, 300));
    const started = Date.now();
    const answers = await Promise.all(Array.from({ length: newcomers }, ask));
    for (const a of answers) result.newcomers.add(a.status || 'unanswered', Date.now() - started);
    // What the server closed has reached us by now on loopback.
    await new Promise((r) => setTimeout(r, 100));
    const leftOpen = held.filter((h) => !h.ended).length;
    if (answers.some((a) => a.status === 429) && leftOpen) {
      result.burstsWith429WhileIdle += 1;
      result.idleLeftOpenAfter429 += leftOpen;
    }
    result.bursts += 1;
    for (const h of [...held, ...answers]) h.socket.destroy();
  };
  const run = (async () => {
    while (attacking()) {
      await once();
      await new Promise((r) => setTimeout(r, 2000));
    }
  })();
  return async () => {
    await run;
    return { bursts: result.bursts, newcomers: result.newcomers.report(), burstsWith429WhileIdle: result.burstsWith429WhileIdle, idleLeftOpenAfter429: result.idleLeftOpenAfter429 };
  };
}

function stall([addrs, per]) {
  if (!pids.length) usage();
  const runs = [];
  const signal = (name) => pids.forEach((pid) => process.kill(Number(pid), name));
  const once = async (k) => {
    const delay = (k * 5) % 50;
    const asked = [];
    for (let a = 0; a < addrs; a++) {
      for (let n = 0; n < per; n++) {
        const path = `${LIST}&pagination[pageSize]=24&filters[character][$eq]=${['hutao', 'ganyu', 'ayaka', 'raiden'][n % 4]}`;
        asked.push(send(PORTS[(a * per + n) % PORTS.length], `127.0.4.${a + 2}`, 'GET', path, {}));
      }
    }
    await new Promise((r) => setTimeout(r, delay));
    signal('SIGSTOP');
    await new Promise((r) => setTimeout(r, 4000));
    signal('SIGCONT');
    const statuses = {};
    for (const { status } of await Promise.all(asked)) statuses[status] = (statuses[status] || 0) + 1;
    runs.push({ stoppedAfterMs: delay, ...statuses });
  };
  const run = (async () => {
    for (let k = 0; attacking(); k++) {
      await once(k);
      await new Promise((r) => setTimeout(r, 500));
    }
  })();
  return async () => {
    await run;
    return { runs };
  };
}

function churn([total, rate]) {
  const answers = tally();
  let sent = 0;
  // 254 a block of 256, none ending in .0 or .255.
  const source = (i) => {
    const block = Math.floor(i / 254);
    return `127.${1 + (block >> 8)}.${block & 255}.${1 + (i % 254)}`;
  };
  let pending = 0;
  const one = (i) => {
    pending += 1;
    const started = Date.now();
    const req = http.get({ host: HOST, port: PORTS[i % PORTS.length], path: '/api/version', localAddress: source(i), agent: false, timeout: 30000 }, (res) => {
      res.resume();
      res.on('end', () => {
        pending -= 1;
        answers.add(res.statusCode, Date.now() - started);
      });
    });
    req.on('timeout', () => req.destroy(new Error('timeout')));
    req.on('error', (e) => {
      pending -= 1;
      answers.add(e.code || e.message, null);
    });
  };
  const from = Date.now();
  const tick = setInterval(() => {
    if (!attacking() || sent >= total) return clearInterval(tick);
    const due = Math.min(total, Math.ceil(((Date.now() - from) / 1000) * rate));
    while (sent < due) one(sent++);
    return undefined;
  }, 10);
  return async () => {
    await until(() => pending === 0, 35000);
    return { sent, sendingSeconds: +((Date.now() - from) / 1000).toFixed(1), answers: answers.report() };
  };
}

async function until(check, ms) {
  for (const end = Date.now() + ms; !check() && Date.now() < end; ) await new Promise((r) => setTimeout(r, 50));
}

function unread([addrs, conns, size], first = 0, note = count) {
  const batch = `GET ${page(size)} HTTP/1.1\r\nHost: ${HOST}\r\n\r\n`.repeat(5);
  const open = (address, n) => {
    if (!attacking()) return;
    const socket = connect({ port: PORTS[n % PORTS.length], localAddress: address }, () => {
      note('connections');
      socket.write(batch);
    });
    socket.pause(); // never read a reply
    // Unread, a connection the server has closed looks open: a new one
    // comes past the server's keep-alive, the old one is kept (closing it
    // with its replies unread would reset it).
    let again = () => {
      again = () => {};
      clearTimeout(later);
      setTimeout(() => open(address, n), 50);
    };
    const later = setTimeout(() => again(), 6000);
    socket.on('close', () => again());
  };
  for (let a = 0; a < addrs; a++) for (let n = 0; n < conns * PORTS.length; n++) open(addressOf(first + a), n);
}

function mix([uploaders, loopers, unreaders, conns]) {
  slowbody([uploaders, 10], 0, tagged('slowbody'));
  loop([loopers, conns, 24], 'GET', uploaders, tagged('loop'));
  unread([unreaders, conns, 24], uploaders + loopers, tagged('unread'));
}

// One request on a connection of its own; resolves { status, text } or
// { status: null } when no answer came.
function send(port, from, method, path, headers, body) {
  return new Promise((resolve) => {
    const req = http.request({ host: HOST, port, method, path, headers, localAddress: from, agent: false, timeout: 40000 }, (res) => {
      let text = '';
      res.setEncoding('utf8');
      res.on('data', (d) => (text += d));
      res.on('end', () => resolve({ status: res.statusCode, text }));
    });
    req.on('timeout', () => req.destroy(new Error('timeout')));
    req.on('error', () => resolve({ status: null }));
    req.end(body);
  });
}

function uploads([uploaders]) {
  const token = process.env.LUMIVANE_ACCESS_TOKEN || fs.readFileSync(path.join(dataDir(), 'access-token'), 'utf8').trim();
  const headers = { 'content-type': 'application/json; charset=UTF-8', Authorization: `Bearer ${token}` };
  const letters = (n) => n.toString(26).split('').map((d) => String.fromCharCode(97 + parseInt(d, 26))).join('');
  const run = `${letters(Date.now() % 1e9)}x`;
  const sent = []; // { character, body, status, again }
  const post = (item, n) => send(PORTS[n % PORTS.length], `127.0.1.${(n % 250) + 2}`, 'POST', '/api/dbuilds/', headers, item.body);
  const uploader = async (n) => {
    for (let k = 0; attacking(); ++k) {
      const character = `${run}${letters(n)}y${letters(k)}`;
      const item = { n, character, body: JSON.stringify({ data: { character, buildinfo: JSON.stringify({ character, level: k }) } }) };
      sent.push(item);
      item.status = (await post(item, n)).status;
      count(`status${item.status}`);
    }
  };
  const loops = Array.from({ length: uploaders }, (_, n) => uploader(n));
  const reply = (r) => {
    try {
      return JSON.parse(r.text);
    } catch (e) {
      return null;
    }
  };
  // The ids of the builds of a record's character, as anyone reads them
  // (null: the list did not answer).
  const storedIds = async (item) => {
    const r = await send(PORTS[0], `127.0.1.${(item.n % 250) + 2}`, 'GET', `/api/dbuilds?filters[character][$eq]=${item.character}`, {});
    const list = r.status === 200 && reply(r);
    return list && Array.isArray(list.data) ? list.data.map((b) => b.id) : null;
  };
  // Eight at a time: a locked SQLite answers thousands of uploads 503.
  const eachOf = async (items, work) => {
    let next = 0;
    const worker = async () => {
      while (next < items.length) await work(items[next++]);
    };
    await Promise.all(Array.from({ length: 8 }, worker));
  };
  return async () => {
    await Promise.all(loops);
    // The database is back: a player who saw the failure shares again. Each
    // upload not answered 200 is looked up first, since sent again a stored
    // one answers 200 with the id of the build stored first all the same:
    // stored before the resend, or by it, told apart.
    await eachOf(
      sent.filter((item) => item.status !== 200),
      async (item) => {
        item.before = await storedIds(item);
        const r = await post(item, item.n);
        item.again = r.status;
        item.againId = r.status === 200 ? reply(r)?.data?.id : undefined;
      },
    );
    const result = { uploads: sent.length, answered503: 0, answered503AlreadyStored: 0, resentAnsweredFirstId: 0, storedByResend: 0, unansweredAlreadyStored: 0, lookupFailed: 0 };
    let twice = 0;
    let acknowledgedMissing = 0;
    await eachOf(sent, async (item) => (item.stored = await storedIds(item)));
    for (const item of sent) {
      const stored = item.stored;
      if (stored === null || (item.status !== 200 && item.before === null)) {
        result.lookupFailed += 1;
        continue;
      }
      if (item.status === 503) result.answered503 += 1;
      if (item.status !== 200) {
        if (item.before.length && item.status === 503) result.answered503AlreadyStored += 1;
        if (item.before.length && item.status !== 503) result.unansweredAlreadyStored += 1;
        if (item.before.length && item.againId === Math.min(...item.before)) result.resentAnsweredFirstId += 1;
        if (!item.before.length && item.again === 200) result.storedByResend += 1;
      }
      if (stored.length > 1) twice += 1;
      if ((item.status === 200 || item.again === 200) && stored.length === 0) acknowledgedMissing += 1;
    }
    return { ...result, storedTwice: twice, acknowledgedMissing };
  };
}

const modes = { pipeline, slots, slowread, slowbody, loop, head: (args) => loop(args, 'HEAD'), unread, mix, users, crowd, slowreq, slownext, burst, stall, churn, uploads };
const extra = modes[mode](numbers);
let turn = 0;
const probeTimer = setInterval(() => {
  sampleRss();
  sampleTcp();
  if (attacking() || (quickInARow < 3 && Date.now() < attackEnds + 120000)) probe(PORTS[turn++ % PORTS.length]);
  else finish();
}, 1000);

let finished = false;
async function finish() {
  if (finished) return;
  finished = true;
  clearInterval(probeTimer);
  for (const socket of sockets) socket.destroy();
  const more = typeof extra === 'function' ? await extra() : {};
  const summary = (list) => {
    const answered = list.filter((p) => p.ms !== null).map((p) => p.ms).sort((a, b) => a - b);
    const at = (q) => (answered.length ? answered[Math.min(answered.length - 1, Math.floor(q * answered.length))] : null);
    return { probes: list.length, answered: answered.length, p50: at(0.5), p95: at(0.95), max: answered.length ? answered[answered.length - 1] : null };
  };
  const report = {
    mode,
    seconds,
    during: summary(probes.filter((p) => p.during)),
    after: summary(probes.filter((p) => !p.during)),
    quickAgainSecondsAfterAttack: quickAgainAt === null ? null : Math.max(0, (quickAgainAt - attackEnds) / 1000),
    ...counts,
    ...more,
    maxTcpMemoryMB: Math.round(tcpMemory / 1048576),
    maxOrphans: orphans,
    ...(pids.length ? { maxRssMB: Math.round(rss / 1048576) } : {}),
  };
  console.log(JSON.stringify(report));
  setTimeout(() => process.exit(0), 200).unref();
}
