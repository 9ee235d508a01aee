// The server in the test's own process, on a database the test names,
// listening on a loopback port the system picks; stopped when the test ends
// (or before, by stop()). Null when the packages are not installed.
const assert = require('node:assert');
const crypto = require('node:crypto');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { installed } = require('./installed');
const { freePort } = require('./ports');

const SERVER = path.resolve(__dirname, '..', '..');
// The tests' commands and servers keep to the copies' and the checkout's own
// .tmp, never an operator's data folder named in the shell that runs them
// (nor its database): a test that wants a data folder names its own.
require('./own-settings');

// The framework's secrets, new for each server.
function frameworkSecrets() {
  const secret = () => crypto.randomBytes(16).toString('base64');
  return {
    APP_KEYS: `${secret()},${secret()}`,
    API_TOKEN_SALT: secret(),
    ADMIN_JWT_SECRET: secret(),
    TRANSFER_TOKEN_SALT: secret(),
    JWT_SECRET: secret(),
  };
}

async function startServer(t, settings) {
  const strapiOf = installed(t, () => require('@strapi/strapi'));
  if (!strapiOf) return null;
  const token = crypto.randomBytes(32).toString('hex');
  // One server at a time in a process: what the last one was given goes.
  for (const name of Object.keys(process.env)) if (/^(DATABASE_|LUMIVANE_PROXY)/.test(name)) delete process.env[name];
  Object.assign(process.env, {
    LUMIVANE_LISTEN_ADDRESS: '127.0.0.1',
    NODE_ENV: 'production',
    DATABASE_CLIENT: 'sqlite',
    ...frameworkSecrets(),
    STRAPI_TELEMETRY_DISABLED: 'true',
    STRAPI_DISABLE_UPDATE_NOTIFICATION: 'true',
    STRAPI_HIDE_STARTUP_MESSAGE: 'true',
    LUMIVANE_ACCESS_TOKEN: token,
    LUMIVANE_SEED: '1',
    LUMIVANE_UPLOAD_LIMIT: '1000',
    ...settings,
  });
  const app = strapiOf({ appDir: SERVER, distDir: SERVER });
  app.log.level = 'error';
  await app.load();
  await new Promise((resolve) => app.server.listen(0, '127.0.0.1', resolve));
  let stopped = null;
  const stop = () => (stopped = stopped || app.destroy());
  t.after(stop);
  const base = `http://127.0.0.1:${app.server.httpServer.address().port}`;
  // The app's upload: { status, retryAfter, body }. From a loopback address
  // of this server's own: on PostgreSQL the upload count is the cluster's,
  // and the app's tests upload from 127.0.0.1 to the servers of the pass.
  const bytes = crypto.randomBytes(3);
  const from = `127.${bytes[0]}.${bytes[1]}.${Math.max(2, bytes[2] % 255)}`;
  const send = (character, buildinfo) =>
    new Promise((resolve, reject) => {
      const data = JSON.stringify({ data: { character, buildinfo } });
      const { port } = new URL(base);
      const headers = { 'content-type': 'application/json', 'content-length': Buffer.byteLength(data), Authorization: `Bearer ${token}` };
      const req = http.request({ host: '127.0.0.1', port, localAddress: from, method: 'POST', path: '/api/dbuilds/', headers, agent: false }, (res) => {
        let text = '';
        res.setEncoding('utf8');
        res.on('data', (chunk) => (text += chunk));
        res.on('end', () => resolve({ status: res.statusCode, retryAfter: res.headers['retry-after'], body: JSON.parse(text) }));
      });
      req.on('error', reject);
      req.end(data);
    });
  // The same, stored: the build's id.
  const upload = async (character, buildinfo) => {
    const { status, body } = await send(character, buildinfo);
    assert.strictEqual(status, 200, JSON.stringify(body));
    return body.data.id;
  };
  return { app, base, send, upload, stop };
}

// A copy of server/ in dir without its state, its packages and what a
// framework process beside the test writes and renames there as the copy
// runs (.strapi-updater.json and its temporary files).
function copyServer(dir) {
  fs.cpSync(SERVER, dir, {
    recursive: true,
    filter: (from) => !['.tmp', 'node_modules'].includes(path.relative(SERVER, from)) && !path.basename(from).startsWith('.strapi-updater.json'),
  });
}

// A port nobody listens on at the moment, for a copy's server.
// One of a copy's commands (run.sh, restore.sh, ...), killed after ms: run.sh
// waits two minutes at most for a server, and the bound ends the test too.
// Killed with every process of its group: a subshell or a program it
// started waiting on a lock holds its output open, and the command would
// never be over. as: run as that user (the test as root); via: the
// command's own start, as nsenter's into a mount namespace of the test's.
function runCommand(dir, name, args, env, { cwd, ms, as, via = [] }) {
  return new Promise((resolve) => {
    const command = [...via, 'bash', path.join(dir, name), ...args];
    const child = spawn(as ? 'runuser' : command[0], as ? ['-u', as, '--', ...command] : command.slice(1), { env, cwd, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (chunk) => (stdout += chunk));
    child.stderr.on('data', (chunk) => (stderr += chunk));
    const timer = setTimeout(() => {
      try {
        process.kill(-child.pid, 'SIGKILL');
      } catch (e) {
        // gone already
      }
    }, ms);
    child.on('close', (status) => {
      clearTimeout(timer);
      resolve({ status, stdout, stderr });
    });
  });
}

// An ayaka build whose record holds only `note`, uploaded to the server at
// base with token: { status, id (null unless 200), text }.
async function uploadNote(base, token, note) {
  const res = await fetch(`${base}/api/dbuilds/`, {
    method: 'POST',
    headers: { 'content-type': 'application/json', Authorization: `Bearer ${token}` },
    body: JSON.stringify({ data: { character: 'ayaka', buildinfo: JSON.stringify({ note }) } }),
  });
  const text = await res.text();
  return { status: res.status, id: res.status === 200 ? JSON.parse(text).data.id : null, text };
}

module.exports = { frameworkSecrets, startServer, copyServer, freePort, runCommand, uploadNote, SERVER };
