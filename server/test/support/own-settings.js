// Loaded by the support that starts servers and commands: the shell's
// server and database settings are not the tests'. The shell may be an
// operator's (DATABASE_URL naming the players' database, the service's port
// and token): a copy's run.sh started with them served that database.
// Those dev.sh hands over for the test server LUMIVANE_TEST_SERVER names
// (its token, its log's cap, its proxy hops) stay when that is set.
const { shellSettings } = require('../../tools/own-settings');

const OF_THE_TEST_SERVER = ['LUMIVANE_ACCESS_TOKEN', 'LUMIVANE_LOG_BYTES', 'LUMIVANE_PROXY_HOPS'];

for (const name of shellSettings(process.env)) if (!(process.env.LUMIVANE_TEST_SERVER && OF_THE_TEST_SERVER.includes(name))) delete process.env[name];
