// node --test server/test: the share page's rendering and the upload check,
// without a browser or a running server.
const test = require('./support/once');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { renderBuild, buildIdFrom, escapeHtml, languageOf, translator, retryDelay, show, refusalOf } = require('../public/build.js');
const { checkUpload } = require('../src/lib/uploads/upload-check.js');

const tables = require('../public/tables.js');

const TEMPLATE = fs.readFileSync(path.join(__dirname, '..', 'seed', 'record-template.txt'), 'utf8').trim();

// The app's record with every switch on, as one for the character given.
function everythingOn(character) {
  const record = JSON.parse(TEMPLATE);
  for (const key of Object.keys(record)) if (/On$/.test(key)) record[key] = true;
  record.character = character;
  return record;
}

const textOf = (html) => html.replace(/<[^>]*>/g, ' ').replace(/&#39;/g, "'").replace(/&quot;/g, '"').replace(/&lt;/g, '<').replace(/&gt;/g, '>')
  .replace(/&amp;/g, '&').replace(/\s+/g, ' ').trim();
const titlesOf = (html) => [...html.matchAll(/<h3>(.*?)<\/h3>/g)].map((m) => textOf(m[1]));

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

test('every character\'s build shows the same sections, and the custom character\'s own only for it', () => {
  const common = ['Character', 'Weapon', 'Artifact', 'Enemy', 'Usual Buffs', 'Manual Adjusts'];
  const characters = Object.keys(tables.characters);
  assert.ok(characters.includes('diy') && characters.length > 10, characters.join());
  for (const character of [...characters, 'newhero']) {
    const html = renderBuild({ data: { id: 1, attributes: { character, buildinfo: JSON.stringify(everythingOn(character)) } } }, tables, 'en');
    const custom = character === 'diy';
    assert.deepStrictEqual(titlesOf(html), custom ? [...common, 'Custom'] : common, character);
    // The custom multipliers are the custom character's alone, and never
    // fall through to the values the tables do not know.
    assert.strictEqual(/Normal Attack DMG% 100\.0/.test(textOf(html)), custom, character);
  }
});

// A stand-in for the page's document and the answers of /api/dbuilds/N:
// what the page showed, in order, the pauses it took and the asks it made.
async function showWith(answers, lang, search = '?id=7') {
  const shown = [];
  const target = { set innerHTML(html) { shown.push(textOf(html)); } };
  const retry = { set textContent(text) { shown.push(text); } };
  const doc = { documentElement: {}, title: '', location: { search }, getElementById: (id) => ({ build: target, retry })[id] || null };
  const pauses = [];
  let asks = 0;
  const fetchFn = async (url) => {
    assert.strictEqual(url, '/api/dbuilds/7');
    const answer = answers[asks++];
    assert.ok(answer, 'asked once more than the test answers');
    if (answer === 'cut') throw new TypeError('Failed to fetch');
    const [status, body, retryAfter] = answer;
    return { status, ok: status >= 200 && status < 300, headers: { get: (name) => (name === 'Retry-After' ? retryAfter ?? null : null) },
      json: async () => JSON.parse(body) };
  };
  await show(doc, fetchFn, tables, [lang], async (ms) => pauses.push(ms));
  return { shown, pauses: pauses.reduce((sum, ms) => sum + ms, 0) / 1000, asks, title: doc.title };
}

const BUILD = JSON.stringify({ data: { id: 7, attributes: { character: 'hutao', buildinfo: TEMPLATE.replace('"ganyu"', '"hutao"') } } });

test('a build that does not exist is told from a server that cannot answer now, which is asked again', async () => {
  const busy = 'The server is busy right now; the build will show as soon as it answers.';
  const away = 'The server cannot be reached right now; the build will show as soon as it answers.';
  const cases = [
    // [answers in turn, the notes shown before the last, seconds waited]
    [[[503, '{}', '3'], [200, BUILD]], [busy], 3],
    [[[429, '{}', '1'], [503, '{}', '2'], [200, BUILD]], [busy, busy], 3],
    [[[429, '{}'], [502, 'Bad Gateway'], [200, BUILD]], [busy, busy], 2 + 4],
    [[[408, '{}'], [500, '{}', '600'], [200, BUILD]], [busy, busy], 2 + 60],
    [['cut', [200, BUILD]], [away], 2],
    // A 200 that is not the API's JSON (a proxy's page, a body cut short).
    [[[200, '<html>'], [200, BUILD]], [busy], 2],
  ];
  for (const [answers, notes, seconds] of cases) {
    const seen = await showWith(answers, 'en');
    const label = JSON.stringify(answers.map((a) => a[0] || a));
    assert.deepStrictEqual(seen.shown.filter((s) => [busy, away].includes(s)), notes, label);
    assert.strictEqual(seen.pauses, seconds, label);
    assert.strictEqual(seen.asks, answers.length, label);
    assert.ok(seen.shown.includes(`Trying again in ${Math.min(seconds, 60)} s…`) || notes.length > 1, label);
    assert.match(seen.shown.at(-1), /^Hu Tao #7 /, label);
    assert.ok(!seen.shown.some((s) => /does not exist/.test(s)), label);
  }
  // No such build, or an id no build can have: said at once, never asked again.
  for (const status of [404, 400]) {
    const seen = await showWith([[status, '{"data":null}']], 'en');
    assert.deepStrictEqual([seen.shown.at(-1), seen.asks, seen.pauses], ['This build does not exist.', 1, 0], String(status));
  }
  const refused = await showWith([[403, '{}']], 'en');
  assert.deepStrictEqual([refused.shown.at(-1), refused.asks, refused.pauses], ['The server would not show this build.', 1, 0]);
});

test('the page\'s notes read in Chinese and Japanese', async () => {
  const runs = {
    zh: [['此配装不存在。', [[404, '{}']]], ['服务器正忙，一有应答就会显示配装。', [[503, '{}', '1'], [200, BUILD]]],
      ['暂时无法连接服务器，一有应答就会显示配装。', ['cut', [200, BUILD]]], ['服务器拒绝显示此配装。', [[401, '{}']]]],
    ja: [['このビルドは存在しません。', [[404, '{}']]], ['サーバーが混み合っています。応答がありしだいビルドを表示します。', [[503, '{}', '1'], [200, BUILD]]],
      ['現在サーバーに接続できません。応答がありしだいビルドを表示します。', ['cut', [200, BUILD]]], ['サーバーがこのビルドの表示を拒否しました。', [[401, '{}']]]],
  };
  for (const [lang, cases] of Object.entries(runs))
    for (const [note, answers] of cases) {
      const seen = await showWith(answers, lang);
      assert.ok(seen.shown.includes(note), `${lang}: "${note}" not in ${JSON.stringify(seen.shown)}`);
      // Every text shown but the build itself, and the tab's title, in the
      // page's language: no English left over.
      const notes = seen.shown.filter((s) => !/#7/.test(s));
      for (const text of [...notes, seen.title.replace(/^Lumivane · /, '')])
        assert.doesNotMatch(text, /[A-Za-z]/, `${lang}: ${text}`);
    }
  for (const lang of ['zh', 'ja']) {
    const seen = await showWith([], lang, '?id=x');
    assert.deepStrictEqual(seen.shown.map((s) => /[A-Za-z]/.test(s)), [false], `${lang}: ${seen.shown}`);
  }
});

test('the server\'s Retry-After is honoured within bounds, else the pause doubles', () => {
  const now = Date.parse('2026-12-18T07:00:00Z');
  const cases = [
    // [Retry-After, tries so far, seconds]
    ['3', 0, 3], [' 7 ', 3, 7], ['0', 0, 1], ['600', 0, 60], ['-5', 0, 2], ['soon', 1, 4],
    [null, 0, 2], [null, 1, 4], [null, 2, 8], [null, 3, 16], [null, 4, 30], [null, 40, 30],
    ['Fri, 18 Dec 2026 07:00:05 GMT', 0, 5], ['Fri, 18 Dec 2026 06:59:00 GMT', 0, 1], ['Fri, 18 Dec 2026 08:00:00 GMT', 0, 60],
  ];
  for (const [header, attempt, seconds] of cases) assert.strictEqual(retryDelay(header, attempt, now), seconds, `${header} ${attempt}`);
});

test('a record the app would refuse is said to be one, naming its first such value as the app does', () => {
  const template = JSON.parse(TEMPLATE);
  const flowerOn = (n) => Object.fromEntries(['atk', 'hp', 'def', 'EM', 'CRpercent', 'CDpercent'].slice(0, n).map((s) => [`stat1${s}On`, true]));
  const cases = [
    // [values changed, what the page says, or null]
    [{ level: 90, Constellation: 6, weaponref: 5, enemylv: 100, bennetbasicatk: 500, manualnormalatk: 12.25, ...flowerOn(4) }, null],
    [{ Constellation: 9, enemylv: -5 }, 'Constellation 9 is not possible: 0 to 6'],
    [{ weaponref: 7 }, 'Weapon Refinement 7 is not possible: 1 to 5'],
    [{ artifact3mainstatcat: 42 }, 'Sands Main Stat 42 is not possible: it is none of the choices of its list'],
    [{ enemylv: -5 }, 'Enemy level -5 is not possible: 1 to 100'],
    [{ level: 85 }, 'Character Lv 85 is not possible: one of 1, 10, 20, 30, 40, 50, 60, 70, 80, 90'],
    [{ stat1EM: 139 }, 'Flower Elemental Mastery 139 is not possible: 0 to 138'],
    [{ freedomswornref: 'one' }, 'Refinement must be a whole number, not "one"'],
    [{ Constellation: 2.5 }, 'Constellation must be a whole number, not 2.5'],
    [{ bennetqOn: 1 }, 'Bennet(burst) must be on or off (true or false), not 1'],
    [{ manualnormalatk: -0.5 }, /^Normal Attack DMG% -0\.5 is not possible: 0(\.0)? or more$/],
    [{ manualnormalatk: 1.125 }, 'Normal Attack DMG% 1.125 is not possible: at most 2 decimals'],
    [flowerOn(5), 'Flower has 5 sub stats switched on: at most 4 are possible'],
    [{ character: 'paimon' }, 'The character "paimon" is not one this calculator knows'],
    [{ weapon: 'excalibur' }, 'The weapon "excalibur" is not one this calculator knows'],
    [{ artifactBselect: 'x'.repeat(70) }, `The artifact set "${'x'.repeat(56)}... is not one this calculator knows`],
  ];
  const en = translator(tables, 'en');
  for (const [values, said] of cases) {
    const record = { ...template, ...values };
    const seen = refusalOf(record, JSON.stringify(record), tables, en);
    if (said instanceof RegExp) assert.match(seen, said);
    else assert.strictEqual(seen, said, JSON.stringify(values));
  }
  // A whole number written with a point, which JSON.parse cannot tell.
  const written = TEMPLATE.replace('"level":80,', '"level":80.0,');
  assert.strictEqual(refusalOf(JSON.parse(written), written, tables, en), 'Character Lv must be a whole number, not 80.0');

  // On the page, in its language, above the build it still shows and copies.
  for (const [lang, said] of [['zh', '应用会拒绝此配装：命之座 9 不可能：只能是 0 到 6'], ['ja', 'アプリはこのビルドを受け付けません：命ノ星座 9 はありえません：0～6 です']]) {
    const buildinfo = JSON.stringify({ ...template, Constellation: 9 });
    const html = renderBuild({ data: { id: 4, attributes: { character: 'ganyu', buildinfo } } }, tables, lang);
    assert.ok(html.includes(`<p class="note refused" id="refused">${said}</p>`), html.slice(0, 600));
    assert.match(html, /id="copy-build"/);
  }
  assert.doesNotMatch(renderBuild({ data: { id: 4, attributes: { character: 'ganyu', buildinfo: TEMPLATE } } }, tables, 'zh'), /refused/);
});

test('every refusal the page can say reads in Chinese and Japanese', () => {
  const template = JSON.parse(TEMPLATE);
  const outside = (rule) => (rule.kind === 'values' ? Math.max(...rule.values) + 1 : rule.kind === 'range' ? rule.max + 1 : -1);
  const records = Object.entries(tables.rules).map(([key, rule]) => ({ ...template, [key]: outside(rule) }));
  records.push({ ...template, bennetqOn: 'yes' }, { ...template, level: 'x' }, { ...template, weapon: 'excalibur' }, { ...template, character: 'paimon' });
  for (const lang of ['zh', 'ja']) {
    const tr = translator(tables, lang);
    for (const record of records) {
      const said = refusalOf(record, JSON.stringify(record), tables, tr);
      assert.ok(said, JSON.stringify(record).slice(0, 80));
      assert.doesNotMatch(said, /possible|must be|calculator|%[0-9]|Main Stat|Weapon|Character|Flower/, `${lang}: ${said}`);
    }
  }
});
