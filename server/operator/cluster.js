// The cluster of run.sh --postgres, from the data folder it keeps
// (operator/data-dir.js): its socket folder and the server's role.
const fs = require('fs');
const path = require('path');
const { movedDatabase } = require('./data-dir');

function clusterConfig(state) {
  let home = path.join(state, 'pg');
  // By the folder's resolved name, as run-shared.sh gives the cluster its
  // socket: a long link to the folder would make too long a socket path.
  try {
    home = fs.realpathSync(home);
  } catch (e) {
    // no cluster here yet: said below, by its password
  }
  try {
    home = fs.readFileSync(path.join(state, 'pg', 'cluster-home'), 'utf8').trim();
  } catch (e) {
    // the cluster's files are in DATA/pg itself
  }
  const password = fs.readFileSync(path.join(state, 'pg', 'password'), 'utf8').trim();
  return { host: path.join(home, 'run'), port: 5432, user: 'lumivane', database: 'lumivane', password };
}

// The server's DATABASE_* settings for that cluster (a schema of its own, if named).
function databaseEnv(cluster, schema) {
  const settings = {
    DATABASE_CLIENT: 'postgres',
    DATABASE_HOST: cluster.host,
    DATABASE_PORT: String(cluster.port),
    DATABASE_NAME: cluster.database,
    DATABASE_USERNAME: cluster.user,
    DATABASE_PASSWORD: cluster.password,
  };
  if (schema) settings.DATABASE_SCHEMA = schema;
  return settings;
}

// Strapi's env() as config/database.js uses it.
function env(name, fallback) {
  return process.env[name] === undefined ? fallback : process.env[name];
}
env.int = (name, fallback) => (process.env[name] === undefined ? fallback : parseInt(process.env[name], 10));
env.bool = (name, fallback) => (process.env[name] === undefined ? fallback : process.env[name] === 'true');

// The database the server of this checkout uses, as run.sh chooses it: the
// SQLite file in STATE, with localCluster the cluster of run.sh --postgres
// (named as operator/run-shared.sh names it, DATABASE_SCHEMA kept), otherwise
// DATABASE_* from the environment; a folder whose SQLite content was moved
// into that cluster takes it as with localCluster. Its knex settings;
// throws with the reason.
function serverDatabase(state, localCluster) {
  if (movedDatabase(state)) localCluster = true;
  if (localCluster) {
    let cluster;
    try {
      cluster = clusterConfig(state);
    } catch (e) {
      throw new Error(`no cluster of run.sh --postgres in ${state} (${e.code || e.message}): start it with server/run.sh --postgres`);
    }
    Object.assign(process.env, databaseEnv(cluster));
    delete process.env.DATABASE_URL;
    delete process.env.DATABASE_SSL;
  } else if (env('DATABASE_CLIENT', 'sqlite') === 'sqlite') {
    process.env.DATABASE_FILENAME = path.join(state, 'data.db');
  }
  // Also sets this process's clock to UTC, before any date is made.
  return require('../config/database.js')({ env }).connection;
}

module.exports = { clusterConfig, databaseEnv, env, serverDatabase };
