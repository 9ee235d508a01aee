// The share page /build.html?id=N as a player meets it: stored builds on a
// server in this process, loaded in headless chromium, read from what the
// page shows, and the "Copy build" button pressed with the mouse.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startServer } = require('./support/strapi');
const { openBrowser } = require('./support/browser');
const { until } = require('./support/until');

const TEMPLATE = fs.readFileSync(path.join(__dirname, '..', 'seed', 'record-template.txt'), 'utf8').trim();

// The app's record with some values changed, written as the app writes it
// (a real amount keeps its ".0").
function record(values) {
  let text = TEMPLATE;
  for (const [key, value] of Object.entries(values)) {
    const pattern = new RegExp(`"${key}":(?:"[^"]*"|[^,}]*)`);
    assert.match(text, pattern, key);
    text = text.replace(pattern, `"${key}":${value}`);
  }
  return text;
}

const WHOLE = record({
  character: '"hutao"', level: 90, normalatklv: 10, Constellation: 1, weapon: '"homa"', weaponref: 2,
  artifactAselect: '"witch"', artifactBselect: '"tsuba"', artifact4mainstatcat: 6, artifact3mainstatcat: 4,
  stat1CDpercentOn: true, stat1CDpercent: '21.0', stat1atkOn: true, stat1atk: 27, stat1CRpercent: '9.7',
  bennetqOn: true, bennetqlv: 12, elegyfortheendbuffOn: true, elegyfortheendref: 3,
  manualEMOn: true, manualEM: 77, enemytype: 5, enemylv: 93, manualnormalatk: '100.0',
});
const UNKNOWN = record({ character: '"newhero"', weapon: '"moonpiercer"', artifactAselect: '"starglass"' })
  .replace(/}$/, ',"futurestat":"7<b>x</b>"}');
const MARKUP = '<img src=x onerror="document.title=\'pwned\'"><script>document.title="pwned"</script>';

const READY = "!document.querySelector('#build > .note') || !/^Loading/.test(document.querySelector('#build > .note').textContent)";

async function setUp(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-share-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const server = await startServer(t, { DATABASE_FILENAME: path.join(dir, 'data.db') });
  if (!server) return null;
  const browser = await openBrowser(t);
  if (!browser) return null;
  const builds = server.app.db.query('api::dbuild.dbuild');
  const ids = {
    whole: await server.upload('hutao', WHOLE),
    unknown: await server.upload('newhero', UNKNOWN),
    broken: await server.upload('xiao', '{"level":90}'),
    markup: await server.upload('ayaka', record({ weapon: JSON.stringify(MARKUP) })),
  };
  // A record that is not JSON, as an older server stored some: not over the API.
  await builds.update({ where: { id: ids.broken }, data: { buildinfo: '{"character":"xiao","level":9' } });
  await builds.update({ where: { id: ids.whole }, data: { verified: true, official: true, CNtitle: 'Vaporize team', CNinfo: 'Line one\nline two' } });
  await builds.update({ where: { id: ids.markup }, data: { verified: true, CNtitle: MARKUP, CNinfo: MARKUP } });
  return { server, browser, ids };
}

const text = (page) => page.evaluate("document.getElementById('build').innerText");

test('a shared build reads in the app\'s names and labels, in the browser\'s language', async (t) => {
  const s = await setUp(t);
  if (!s) return;
  const cases = [
    // [Accept-Language, what the page must show]
    ['en-US,en', ['Hu Tao', '#', 'Verified', 'Official', 'Vaporize team', 'Staff of Homa', 'Crimson Witch of Flames',
      'Emblem of Severed Fate', 'Lv: 90', 'Normal Attack Lv: 10', 'Constellation: 1', 'Refinement: 2', 'Critical Damage 21.0%',
      'ATK 27', 'Pyro Damage%', 'Bennet(burst)', 'Bennet Burst lv: 12', 'EM +150 ATK +30%', 'Refinement: 3', 'Elemental Mastery',
      'Bonus EM: 77', 'Pyro Slime', 'Enemy level: 93', 'Paste Build']],
    ['zh-CN,zh', ['胡桃', '护摩之杖', '炽烈的炎之魔女', '暴击伤害 21.0%', '攻击力 27', '班尼特(元素爆发)', '粘贴配装', '已认证']],
    ['ja-JP', ['胡桃', '護摩の杖', '燃え盛る炎の魔女', '会心ダメージ 21.0%', '認証済み']],
    ['fr-FR,fr', ['Hu Tao', 'Staff of Homa', 'Critical Damage 21.0%']],
  ];
  for (const [language, shown] of cases) {
    const page = await s.browser.page({ width: 412, height: 915, language });
    await page.load(`${s.server.base}/build.html?id=${s.ids.whole}`, READY);
    const seen = await text(page);
    for (const words of shown) assert.ok(seen.includes(words), `${language}: "${words}" not in:\n${seen}`);
    // The record's keys and ids stay out of sight; so do what is switched
    // off: a sub stat, and the team-mates not in the team with their levels.
    for (const raw of [/\bhoma\b/, /\bwitch\b/, /stat\d/, /artifact[AB]select/, /bennetq/, /manual/, /enemy(lv|type)/, /Other values/, /9\.7/,
      /Shenhe|Kujo|申鹤|九条/, /Bonus atk|Crit Rate|额外攻击力/])
      assert.doesNotMatch(seen, raw, `${language}: ${raw} in:\n${seen}`);
    // Nothing wider than the phone, and nothing the browser refused.
    assert.ok(await page.evaluate('document.documentElement.scrollWidth <= 412'), language);
    assert.deepStrictEqual(page.complaints, [], language);
  }
});

test('a record the tables do not know, or cannot be read, shows what it can', async (t) => {
  const s = await setUp(t);
  if (!s) return;
  const page = await s.browser.page({ width: 1920, height: 1080, language: 'en' });
  await page.load(`${s.server.base}/build.html?id=${s.ids.unknown}`, READY);
  let seen = await text(page);
  for (const words of ['newhero', 'moonpiercer', 'starglass', 'Other values', 'futurestat: 7<b>x</b>', 'Lv: 80'])
    assert.ok(seen.includes(words), `"${words}" not in:\n${seen}`);
  assert.strictEqual(await page.evaluate("document.querySelectorAll('#build b b').length"), 0);

  await page.load(`${s.server.base}/build.html?id=${s.ids.broken}`, READY);
  seen = await text(page);
  for (const words of ['Xiao', "The rest of this build's record cannot be read."])
    assert.ok(seen.includes(words), `"${words}" not in:\n${seen}`);
  assert.strictEqual(await page.evaluate("document.getElementById('copy-build')"), null);
});

test('no markup of a build reaches the page as markup', async (t) => {
  const s = await setUp(t);
  if (!s) return;
  const page = await s.browser.page({ width: 412, height: 915, language: 'en' });
  await page.load(`${s.server.base}/build.html?id=${s.ids.markup}`, READY);
  const seen = await text(page);
  assert.ok(seen.split(MARKUP).length >= 4, `the markup is not shown as text three times:\n${seen}`);
  assert.deepStrictEqual(await page.evaluate("[document.querySelectorAll('#build img, #build script').length, document.title]"),
    [0, 'Lumivane · Shared build']);
});

test('"Copy build" puts the stored record on the clipboard, and says when it could not', async (t) => {
  const s = await setUp(t);
  if (!s) return;
  for (const [id, stored] of [[s.ids.whole, WHOLE], [s.ids.unknown, UNKNOWN]]) {
    const page = await s.browser.page({ width: 412, height: 915, language: 'en' });
    await s.browser.send('Browser.grantPermissions', { origin: s.server.base, browserContextId: page.browserContextId,
      permissions: ['clipboardReadWrite', 'clipboardSanitizedWrite'] });
    await page.load(`${s.server.base}/build.html?id=${id}`, READY);
    await page.click('#copy-build');
    assert.ok(await until(() => page.evaluate("document.getElementById('copy-status').textContent"), 10000));
    assert.strictEqual(await page.evaluate("document.getElementById('copy-status').textContent"), 'The build is on your clipboard.');
    assert.strictEqual(await page.evaluate('navigator.clipboard.readText()'), stored);
  }

  // A browser that refuses both ways of copying: the page says so and hands
  // the record over to be copied by hand.
  const page = await s.browser.page({ width: 412, height: 915, language: 'zh-CN' });
  await page.load(`${s.server.base}/build.html?id=${s.ids.whole}`, READY);
  await page.evaluate("navigator.clipboard.writeText = () => Promise.reject(new Error('denied')); document.execCommand = () => false");
  await page.click('#copy-build');
  assert.ok(await until(() => page.evaluate("document.getElementById('copy-status').textContent"), 10000));
  assert.deepStrictEqual(await page.evaluate("[document.getElementById('copy-status').textContent, document.getElementById('copy-by-hand').value]"),
    ['无法复制配装。请选中下方文字并复制。', WHOLE]);
});
