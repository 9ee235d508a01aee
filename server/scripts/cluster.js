// The cluster of run.sh --postgres in a checkout, from the state folder it
// keeps (server/.tmp): its socket folder and the server's role.
const fs = require('fs');
const path = require('path');

function clusterConfig(state) {
  let home = path.join(state, 'pg');
  try {
    home = fs.readFileSync(path.join(state, 'pg', 'cluster-home'), 'utf8').trim();
  } catch (e) {
    // the cluster's files are in .tmp/pg itself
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

module.exports = { clusterConfig, databaseEnv };
