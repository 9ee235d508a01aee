// The server in the test's own process, listening on a loopback port the
// system picks: on a SQLite file of its own, or on the database `database`
// names (DATABASE_* settings). Its settings are left in process.env, so a
// second process started with them shares its secrets and token.
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { installed } = require('./installed');

const SERVER = path.resolve(__dirname, '..', '..');

async function startServer(t, database = null) {
  const strapiOf = installed(t, () => require('@strapi/strapi'));
  if (!strapiOf) return null;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-test-server-'));
  const secret = () => crypto.randomBytes(16).toString('base64');
  Object.assign(process.env, {
    HOST: '127.0.0.1',
    NODE_ENV: 'production',
    ...(database || { DATABASE_CLIENT: 'sqlite', DATABASE_FILENAME: path.join(dir, 'data.db') }),
    APP_KEYS: `${secret()},${secret()}`,
    API_TOKEN_SALT: secret(),
    ADMIN_JWT_SECRET: secret(),
    TRANSFER_TOKEN_SALT: secret(),
    JWT_SECRET: secret(),
    STRAPI_TELEMETRY_DISABLED: 'true',
    STRAPI_DISABLE_UPDATE_NOTIFICATION: 'true',
    STRAPI_HIDE_STARTUP_MESSAGE: 'true',
    LUMIVANE_ACCESS_TOKEN: crypto.randomBytes(32).toString('hex'),
    LUMIVANE_SEED: '1',
    LUMIVANE_UPLOAD_LIMIT: '1000',
  });
  const app = await strapiOf({ appDir: SERVER, distDir: SERVER }).load();
  app.log.level = 'error';
  await new Promise((resolve) => app.server.listen(0, '127.0.0.1', resolve));
  t.after(async () => {
    await app.destroy();
    fs.rmSync(dir, { recursive: true, force: true });
  });
  return { app, base: `http://127.0.0.1:${app.server.httpServer.address().port}` };
}

module.exports = { startServer, SERVER };
