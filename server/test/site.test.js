// node --test server/test: the share page's rendering and the upload check,
// without a browser or a running server.
const test = require('node:test');
const assert = require('node:assert');
const { renderBuild, buildIdFrom, escapeHtml, languageOf, translator } = require('../public/build.js');
const { checkUpload } = require('../src/lib/uploads/upload-check.js');

const tables = require('../public/tables.js');

test('the share page escapes every value it shows', () => {
  const markup = '<img src=x onerror="alert(1)">';
  const record = JSON.stringify({ character: markup, weapon: markup, fstar: markup, stat1CDpercentOn: true, stat1CDpercent: markup,
    bennetqOn: true, bennetqlv: markup, [`k${markup}`]: `'${markup}'&` });
  for (const lang of ['en', 'zh'])
    for (const [buildinfo, shown] of [[record, 9], ['not json', 3]]) {
      const html = renderBuild({ data: { id: '7<b>', attributes: { character: markup, buildinfo, CNtitle: markup, CNinfo: markup } } }, tables, lang);
      assert.ok(!html.includes('<img'), html);
      assert.ok(!html.includes('#7<b>'), html);
      assert.strictEqual(html.split('&lt;img src=x onerror=&quot;alert(1)&quot;&gt;').length - 1, shown, html);
    }
  const html = renderBuild({ data: { id: 1, attributes: { character: 'ganyu', buildinfo: record } } }, tables, 'en');
  assert.ok(html.includes('k&lt;img'));
  assert.ok(html.includes('&#39;&lt;img'));
  assert.ok(html.includes('&amp;'));
});

test('the share page says when a build is missing or its record cannot be read', () => {
  assert.match(renderBuild({ data: { id: 3, attributes: { character: 'hutao', buildinfo: 'not json' } } }, tables, 'en'), /Hu Tao[^]*cannot be read/);
  for (const buildinfo of ['[1]', 'null', '"text"', '7'])
    assert.match(renderBuild({ data: { id: 3, attributes: { character: 'hutao', buildinfo } } }, tables, 'ja'), /胡桃[^]*読み取れません/, buildinfo);
  assert.match(renderBuild({ data: null }, tables, 'zh'), /此配装不存在/);
});

test('the page takes the first of the browser\'s languages it has, English otherwise', () => {
  for (const [languages, lang] of [[['zh-CN', 'en'], 'zh'], [['fr', 'ja-JP', 'zh'], 'ja'], [['EN-gb'], 'en'], [['fr', 'de'], 'en'], [[], 'en'], [undefined, 'en']])
    assert.strictEqual(languageOf(languages), lang, String(languages));
  // A key a language lacks falls back to English, then to the key itself.
  const tr = translator({ langs: { en: { a: 'A', b: 'B' }, zh: { a: '甲' } } }, 'zh');
  assert.deepStrictEqual(['a', 'b', 'c'].map(tr), ['甲', 'B', 'c']);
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
