// node --test server/test: the share page's rendering and the upload check,
// without a browser or a running server.
const test = require('node:test');
const assert = require('node:assert');
const { renderBuild, buildIdFrom, escapeHtml } = require('../public/build.js');
const { checkUpload } = require('../src/lib/uploads/upload-check.js');

test('the share page escapes every value it shows', () => {
  const markup = '<img src=x onerror="alert(1)">';
  const record = JSON.stringify({ character: markup, [`k${markup}`]: `'${markup}'&` });
  const html = renderBuild({ data: { id: '7<b>', attributes: { character: markup, buildinfo: record, CNtitle: markup, CNinfo: markup } } });
  assert.ok(!html.includes('<img'), html);
  assert.ok(!html.includes('<b>'), html);
  assert.ok(html.includes('&lt;img src=x onerror=&quot;alert(1)&quot;&gt;'));
  assert.ok(html.includes('&#39;&lt;img'));
  assert.ok(html.includes('&amp;'));
});

test('the share page lists the record and says when it cannot', () => {
  const html = renderBuild({ data: { id: 3, attributes: { character: 'hutao', buildinfo: '{"character":"hutao","Constellation":1}' } } });
  assert.match(html, /<th>Constellation<\/th><td>1<\/td>/);
  assert.match(renderBuild({ data: { id: 3, attributes: { character: 'hutao', buildinfo: 'not json' } } }), /cannot be read/);
  assert.match(renderBuild({ data: null }), /does not exist/);
});

test('only a whole-number id is asked for', () => {
  assert.strictEqual(buildIdFrom('?id=42'), '42');
  for (const bad of ['', '?id=', '?id=../admin', '?id=4%2F2', '?id=1e3', '?id=-1'])
    assert.strictEqual(buildIdFrom(bad), null, bad);
  assert.strictEqual(escapeHtml('a"b'), 'a&quot;b');
});

test('an upload keeps the character and the record only', () => {
  const ok = checkUpload({ data: { character: 'ganyu', buildinfo: '{"a":1}', verified: true, official: true } });
  assert.deepStrictEqual(ok, { data: { character: 'ganyu', buildinfo: '{"a":1}' } });
  // A record may nest as deep as the app's reader reads, not deeper.
  const nested = (depth) => '{"a":'.repeat(depth) + '"[[[["' + '}'.repeat(depth);
  assert.deepStrictEqual(checkUpload({ data: { character: 'ganyu', buildinfo: nested(64) } }), { data: { character: 'ganyu', buildinfo: nested(64) } });
  assert.deepStrictEqual(checkUpload({ data: { character: 'ganyu', buildinfo: nested(65) } }), { error: '"buildinfo" nests deeper than 64 levels' });
  for (const data of [
    undefined,
    null,
    [],
    { character: 'Ganyu', buildinfo: '{}' },
    { character: 'ganyu', buildinfo: '[1]' },
    { character: 'ganyu', buildinfo: 'null' },
    { character: 'ganyu', buildinfo: '{' },
    { character: 'ganyu', buildinfo: { a: 1 } },
    { character: 'ganyu', buildinfo: `{"a":"${'x'.repeat(70000)}"}` },
    // Lone surrogates, which storage would turn into U+FFFD: in the text
    // itself, and escaped in a value, a key, deep inside, high and low.
    { character: 'ganyu', buildinfo: '{"a":"\ud800"}' },
    { character: 'ganyu', buildinfo: '{"a":"x\\ud800"}' },
    { character: 'ganyu', buildinfo: '{"a\\udc00":1}' },
    { character: 'ganyu', buildinfo: '{"a":[1,{"b":["ok","\\ud83d"]}]}' },
    { character: 'ganyu', buildinfo: '{"a":"\\ude00\\ud83d"}' },
  ])
    assert.ok(checkUpload({ data }).error, JSON.stringify(data)?.slice(0, 80));
  // Characters outside the basic plane, escaped as a pair or written out.
  for (const buildinfo of ['{"a":"\\ud83d\\ude00"}', '{"\u{1F600}":"\u{1F600}"}'])
    assert.deepStrictEqual(checkUpload({ data: { character: 'ganyu', buildinfo } }), { data: { character: 'ganyu', buildinfo } });
});
