// node --test server/test: the app's upload token as the server sets it up at
// start (src/lib/access.js), against a stand-in for the framework's token
// service, without a server.
const test = require('node:test');
const assert = require('node:assert');
const { ensureUploadToken, TOKEN_ACTIONS } = require('../src/lib/access.js');

function fakeStrapi({ existing }) {
  const seen = { created: [], updated: [], warnings: [] };
  const tokens = {
    getByName: async () => (existing ? { id: 7 } : null),
    create: async (data) => {
      seen.created.push(data);
      return { id: 8 };
    },
    hash: (value) => `hashed:${value}`,
  };
  const strapi = {
    service: (name) => (name === 'admin::api-token' ? tokens : assert.fail(name)),
    query: (name) => (name === 'admin::api-token' ? { update: async (q) => seen.updated.push(q) } : assert.fail(name)),
    log: { warn: (text) => seen.warnings.push(text) },
  };
  return { strapi, seen };
}

test('the upload token takes a value of 64 lower-case hex digits or more; any other leaves uploads refused, with a warning', async () => {
  const hex64 = '0123456789abcdef'.repeat(4);
  // [LUMIVANE_ACCESS_TOKEN, taken]
  const cases = [
    [hex64, true],
    ['fe'.repeat(128), true],
    [hex64.slice(1), false],
    [undefined, false],
    ['', false],
    [hex64.toUpperCase(), false],
    [`${hex64.slice(1)}g`, false],
    [`${hex64}\n`, false],
    [` ${hex64}`, false],
  ];
  for (const [value, taken] of cases) {
    for (const existing of [true, false]) {
      const { strapi, seen } = fakeStrapi({ existing });
      await ensureUploadToken(strapi, value);
      const what = `${JSON.stringify(value)}, token ${existing ? 'there' : 'new'}`;
      // A token the app can use for creating builds and nothing else.
      assert.deepStrictEqual(seen.created.map((c) => [c.type, c.permissions, c.lifespan]), existing ? [] : [['custom', TOKEN_ACTIONS, null]], what);
      if (taken) {
        assert.deepStrictEqual(seen.updated, [{ where: { id: existing ? 7 : 8 }, data: { accessKey: `hashed:${value}` } }], what);
        assert.deepStrictEqual(seen.warnings, [], what);
      } else {
        assert.deepStrictEqual(seen.updated, [], what);
        assert.strictEqual(seen.warnings.length, 1, what);
        assert.match(seen.warnings[0], /LUMIVANE_ACCESS_TOKEN .*at least 64 .*uploads will be refused/, what);
      }
    }
  }
  assert.deepStrictEqual(TOKEN_ACTIONS, ['api::dbuild.dbuild.create']);
});
