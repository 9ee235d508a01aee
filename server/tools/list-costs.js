// node tools/list-costs.js PORT CHARACTER [REPEATS] — what each list the
// app asks for costs the server on 127.0.0.1:PORT, one request at a time
// over one keep-alive connection: the first page of all builds, of one
// character's and of the verified ones, the deepest page of all and of the
// character's (their last, from the first page's pageCount), and the page
// in the middle of all. Each is asked 3 times to warm up, then REPEATS times
// (15); prints one JSON line of { name: { ms (median), page, total } }. For
// bench.sh --scale.
const http = require('http');

const [portText, character, repeatsText = '15'] = process.argv.slice(2);
const port = Number(portText);
const repeats = Number(repeatsText);
if (!(port > 0 && port < 65536) || !/^[a-z]{1,32}$/.test(character || '') || !(repeats >= 1 && repeats <= 101)) {
  console.error('usage: list-costs.js PORT CHARACTER [REPEATS (1 to 101)]');
  process.exit(2);
}
const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
const LIST = '/api/dbuilds?populate=*&sort[0]=updatedAt%3Adesc';
const path = (filter, page) => `${LIST}${filter}&pagination[page]=${page}&pagination[pageSize]=24`;

const get = (p) =>
  new Promise((resolve, reject) => {
    const begin = process.hrtime.bigint();
    const req = http.get({ host: '127.0.0.1', port, path: p, agent, timeout: 60000 }, (res) => {
      let text = '';
      res.setEncoding('utf8');
      res.on('data', (chunk) => (text += chunk));
      res.on('end', () => {
        const ms = Number(process.hrtime.bigint() - begin) / 1e6;
        if (res.statusCode !== 200) return reject(new Error(`${p}: ${res.statusCode} ${text.slice(0, 200)}`));
        resolve({ ms, reply: JSON.parse(text) });
      });
    });
    req.on('timeout', () => req.destroy(new Error(`${p}: no answer in 60 s`)));
    req.on('error', reject);
  });

async function cost(p) {
  for (let k = 0; k < 3; k++) await get(p);
  const times = [];
  let reply;
  for (let k = 0; k < repeats; k++) ({ ms: times[k], reply } = await get(p));
  times.sort((a, b) => a - b);
  return { ms: Number(times[Math.floor(times.length / 2)].toFixed(1)), page: reply.meta.pagination.page, total: reply.meta.pagination.total, rows: reply.data.length };
}

(async () => {
  const one = `&filters[character][$eq]=${character}`;
  const lastOf = async (filter) => Math.max(1, (await get(path(filter, 1))).reply.meta.pagination.pageCount);
  const lastAll = await lastOf('');
  const lastOne = await lastOf(one);
  const costs = {
    'first page, all': await cost(path('', 1)),
    [`first page, ${character}`]: await cost(path(one, 1)),
    'first page, verified': await cost(path('&filters[verified][$eq]=true', 1)),
    'deepest page, all': await cost(path('', lastAll)),
    [`deepest page, ${character}`]: await cost(path(one, lastOne)),
    'middle page, all': await cost(path('', Math.ceil(lastAll / 2))),
  };
  console.log(JSON.stringify(costs));
  agent.destroy();
})().catch((error) => {
  console.error(`list-costs: ${error.message}`);
  process.exit(1);
});
