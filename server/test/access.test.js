// node --test server/test: the app's upload token as the server sets it up at
// start (src/lib/open/access.js), against a stand-in for the framework's token
// service, without a server.
const test = require('./support/once');
const assert = require('node:assert');
const { ensureUploadToken, TOKEN_ACTIONS } = require('../src/lib/open/access.js');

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

test('the upload token takes a value of 64 lower-case hex digits or more; any other leaves uploads refused, with a warning that says why', async () => {
  const hex64 = '0123456789abcdef'.repeat(4);
  // [LUMIVANE_ACCESS_TOKEN, the warning (none: taken)]; a set value is never
  // called unset, and the value itself is never shown.
  const usable = /^LUMIVANE_ACCESS_TOKEN is not usable: (\d+) characters(, not all lower-case hex digits)? \(lower-case hex, at least 64 digits\): uploads will be refused$/;
  const cases = [
    [hex64, null],
    ['fe'.repeat(128), null],
    [hex64.slice(1), [usable, '63', undefined]],
    ['0123456789abcdef'.repeat(2), [usable, '32', undefined]],
    [undefined, [/^LUMIVANE_ACCESS_TOKEN is not set \(lower-case hex, at least 64 digits\): uploads will be refused$/]],
    ['', [usable, '0', undefined]],
    [hex64.toUpperCase(), [usable, '64', ', not all lower-case hex digits']],
    [`${hex64.slice(1)}g`, [usable, '64', ', not all lower-case hex digits']],
    [`${hex64}\n`, [usable, '65', ', not all lower-case hex digits']],
    [` ${hex64}`, [usable, '65', ', not all lower-case hex digits']],
  ];
  for (const [value, warning] of cases) {
    for (const existing of [true, false]) {
      const { strapi, seen } = fakeStrapi({ existing });
      await ensureUploadToken(strapi, value);
      const what = `${JSON.stringify(value)}, token ${existing ? 'there' : 'new'}`;
      // A token the app can use for creating builds and nothing else.
      assert.deepStrictEqual(seen.created.map((c) => [c.type, c.permissions, c.lifespan]), existing ? [] : [['custom', TOKEN_ACTIONS, null]], what);
      if (!warning) {
        assert.deepStrictEqual(seen.updated, [{ where: { id: existing ? 7 : 8 }, data: { accessKey: `hashed:${value}` } }], what);
        assert.deepStrictEqual(seen.warnings, [], what);
      } else {
        assert.deepStrictEqual(seen.updated, [], what);
        assert.strictEqual(seen.warnings.length, 1, what);
        const [form, ...parts] = warning;
        const found = seen.warnings[0].match(form);
        assert.ok(found, `${what}: ${seen.warnings[0]}`);
        assert.deepStrictEqual(found.slice(1), parts, what);
        if (value) assert.ok(!seen.warnings[0].includes(value.trim()), what);
      }
    }
  }
  assert.deepStrictEqual(TOKEN_ACTIONS, ['api::dbuild.dbuild.create']);
});
