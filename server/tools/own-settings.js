// node tools/own-settings.js — the names, one a line, of the server's and
// the database's settings in this environment: dev.sh and bench.sh unset
// them before they start servers of their own. A shell may be an
// operator's, with DATABASE_URL naming the players' database, the token of
// the service and its port: a bench or a test server started with them
// wrote into that database, and a test reusing the service uploaded there.
// The project's own tools' variables (LUMIVANE_TEST_..., LUMIVANE_BENCH_...,
// the app's build's) and the install's cache are not settings of a server.
const { serverSettingNames } = require('../operator/settings');

const TOOLS = /^LUMIVANE_(TEST|BENCH|LOAD|FUZZ)(_|$)|^LUMIVANE_(SERVER_URL|WEBSITE_URL|VERSION|PG_SERVER_PORT|SERVER_CACHE)$/;
// Read by run.sh and the other commands, or set by run.sh for the server,
// beside those the server's code reads.
const COMMANDS = ['LUMIVANE_DATA_DIR', 'LUMIVANE_SEED', 'LUMIVANE_LOG_FILE', 'LUMIVANE_CLUSTER_ZONE', 'LUMIVANE_SERVER_PORT'];

function shellSettings(env, names = serverSettingNames()) {
  const settings = new Set([...names, ...COMMANDS]);
  return Object.keys(env)
    .filter((name) => (name.startsWith('DATABASE_') || settings.has(name)) && !TOOLS.test(name))
    .sort();
}

if (require.main === module) for (const name of shellSettings(process.env)) process.stdout.write(`${name}\n`);

module.exports = { shellSettings };
