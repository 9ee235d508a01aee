// One request to the live server from a loopback address of its own, so
// each is a client of its own and the upload limit never answers; an upload
// carries the token of LUMIVANE_ACCESS_TOKEN. Resolves { status, retryAfter,
// text, json } (json null when the body is not JSON), or { status: null,
// text: why } without an answer within timeoutMs.
const crypto = require('node:crypto');
const http = require('node:http');

function askFromOwnAddress(base, method, path, body, timeoutMs) {
  const bytes = crypto.randomBytes(3);
  const from = `127.${bytes[0]}.${bytes[1]}.${Math.max(2, bytes[2] % 255)}`;
  const url = new URL(path, base);
  const headers = body ? { 'content-type': 'application/json', Authorization: `Bearer ${process.env.LUMIVANE_ACCESS_TOKEN}` } : {};
  return new Promise((resolve) => {
    const req = http.request({ host: url.hostname, port: url.port, method, path: url.pathname + url.search, headers, localAddress: from, agent: false, timeout: timeoutMs }, (res) => {
      let text = '';
      res.setEncoding('utf8');
      res.on('data', (d) => (text += d));
      res.on('end', () => {
        let json = null;
        try {
          json = JSON.parse(text);
        } catch (e) {
          // not JSON
        }
        resolve({ status: res.statusCode, retryAfter: res.headers['retry-after'], text, json });
      });
    });
    req.on('timeout', () => req.destroy(new Error('timeout')));
    req.on('error', (e) => resolve({ status: null, text: e.code || e.message }));
    req.end(body);
  });
}

module.exports = { askFromOwnAddress };
