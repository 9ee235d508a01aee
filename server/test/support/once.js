'use strict';
// node:test's `test` for files whose tests start what they need themselves
// and read nothing of the servers dev.sh starts: their outcome is the same
// whichever database those run on, so the PostgreSQL pass (which names its
// cluster in LUMIVANE_TEST_PG_STATE) lists them as skipped instead of
// running them a second time.
const test = require('node:test');

const REASON = 'the same on either database: tried in the pass on SQLite';

module.exports = process.env.LUMIVANE_TEST_PG_STATE
  ? (name, ...rest) => test(name, { ...(typeof rest[0] === 'object' && rest[0] ? rest[0] : {}), skip: REASON }, () => {})
  : test;
