// A small PostgreSQL cluster of the test's own, made from the machine's
// PostgreSQL programs (the newest /usr/lib/postgresql/N/bin): a socket in
// a scratch folder, no TCP, its owner signing in without a password. A
// developer's run (and the mutation check) reaches the PostgreSQL paths
// with it without dev.sh's PostgreSQL pass. Stopped and removed when the
// test ends; null, the test skipped in one line, without the programs.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFile } = require('node:child_process');
const { promisify } = require('node:util');
require('./own-settings');

const run = promisify(execFile);

function postgresBin() {
  const root = '/usr/lib/postgresql';
  const versions = fs.existsSync(root) ? fs.readdirSync(root).filter((v) => /^[0-9]+$/.test(v)).sort((a, b) => Number(b) - Number(a)) : [];
  const has = (dir) => ['initdb', 'pg_ctl', 'pg_dump', 'pg_restore', 'psql'].every((name) => fs.existsSync(path.join(dir, name)));
  return versions.map((v) => path.join(root, v, 'bin')).find(has) || null;
}

// { bin, host, port, user, psql(database, sql), dump(database, file) }
async function ownCluster(t) {
  const bin = postgresBin();
  if (!bin) {
    t.skip('no PostgreSQL programs in /usr/lib/postgresql/N/bin (apt-get install postgresql): its paths run in dev.sh\'s PostgreSQL pass');
    return null;
  }
  // PostgreSQL refuses to run as root: then as the postgres user the package made.
  const root = process.getuid() === 0;
  const user = root ? 'postgres' : os.userInfo().username;
  const as = (program, args) => (root ? run('runuser', ['-u', user, '--', program, ...args], { cwd: '/' }) : run(program, args, { cwd: '/' }));
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-pg-'));
  const data = path.join(dir, 'data');
  let started = false;
  t.after(async () => {
    if (started) await as(path.join(bin, 'pg_ctl'), ['-D', data, '-m', 'immediate', 'stop']).catch(() => {});
    fs.rmSync(dir, { recursive: true, force: true });
  });
  fs.chmodSync(dir, 0o755);
  if (root) fs.chownSync(dir, Number((await run('id', ['-u', user])).stdout), Number((await run('id', ['-g', user])).stdout));
  await as(path.join(bin, 'initdb'), ['-D', data, '-U', user, '-E', 'UTF8', '--locale=C.UTF-8', '--auth=trust', '--no-sync']);
  fs.appendFileSync(path.join(data, 'postgresql.conf'), `listen_addresses = ''\nunix_socket_directories = '${dir}'\nfsync = off\nmax_connections = 20\n`);
  await as(path.join(bin, 'pg_ctl'), ['-D', data, '-l', path.join(dir, 'log'), '-w', '-t', '120', 'start']);
  started = true;
  const host = dir;
  const port = 5432;
  const psql = (database, sql) => run(path.join(bin, 'psql'), ['-h', host, '-p', String(port), '-U', user, '-d', database, '-v', 'ON_ERROR_STOP=1', '-qAt', '-c', sql]);
  const dump = (database, file) => run(path.join(bin, 'pg_dump'), ['-h', host, '-p', String(port), '-U', user, '-Fc', '-f', file, database]);
  return { bin, host, port, user, psql, dump };
}

module.exports = { ownCluster, postgresBin };
