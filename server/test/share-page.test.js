// The share page /build.html?id=N as a player meets it: stored builds on a
// server in this process, loaded in headless chromium, read from what the
// page shows, and the "Copy build" button pressed with the mouse.
const test = require('./support/once');
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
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
// Values no control of the app can hold: the app will refuse it.
const REFUSED = record({ character: '"hutao"', Constellation: 9, weaponref: 7 });
const MARKUP = '<img src=x onerror="document.title=\'pwned\'"><script>document.title="pwned"</script>';

// The build, or the page's last word on it (not while it loads or waits to ask again).
const READY = "!!document.querySelector('#build h1') || (!!document.querySelector('#build > .note') && !document.querySelector('#loading, #retry'))";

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
    custom: await server.upload('diy', record({ character: '"diy"' })),
    refused: await server.upload('hutao', REFUSED),
    markup: await server.upload('ayaka', record({ weapon: JSON.stringify(MARKUP) })),
  };
  // A record that is not JSON, as an older server stored some: not over the API.
  await builds.update({ where: { id: ids.broken }, data: { buildinfo: '{"character":"xiao","level":9' } });
  await builds.update({ where: { id: ids.whole }, data: { verified: true, official: true, CNtitle: 'Vaporize team', CNinfo: 'Line one\nline two' } });
  await builds.update({ where: { id: ids.markup }, data: { verified: true, CNtitle: MARKUP, CNinfo: MARKUP } });
  return { server, browser, ids };
}

const text = (page) => page.evaluate("document.getElementById('build').innerText");

// What the page shows, each heading, line and chip whole, so "Lv: 90" is
// matched by "Lv: 90" alone and never by "Lv: 90.0".
const SHOWN = `[...document.querySelectorAll('#build :is(h1, h2, h3, h4, li, .facts, .badge, .note, .hint, button)')]
  .flatMap((e) => e.innerText.split(' · ')).map((s) => s.trim()).filter(Boolean)`;

test('a shared build reads in the app\'s names and labels, in the browser\'s language', async (t) => {
  const s = await setUp(t);
  if (!s) return;
  const id = s.ids.whole;
  const cases = [
    // [Accept-Language, build, what the page must show, each whole]
    ['en-US,en', id, [`Hu Tao #${id}`, 'Verified', 'Official', 'Vaporize team', 'Staff of Homa', 'Crimson Witch of Flames',
      'Emblem of Severed Fate', 'Lv: 90', 'Normal Attack Lv: 10', 'Constellation: 1', 'Refinement: 2', 'Critical Damage 21.0%',
      'ATK 27', 'Goblet: Pyro Damage%', 'Sands: Elemental Mastery', 'Star: 5', 'Lv: 20', 'Bennet(burst)', 'Bennet Burst lv: 12',
      'Elegy for the End: EM +150 ATK +30%', 'Refinement: 3', 'Bonus EM: 77', 'Enemy: Pyro Slime', 'Enemy level: 93',
      'Then press Paste Build in the app.', 'Copy build']],
    ['zh-CN,zh', id, [`胡桃 #${id}`, '护摩之杖', '炽烈的炎之魔女', '等级: 90', '命之座: 1', '精炼: 2', '暴击伤害 21.0%', '攻击力 27',
      '空之杯: 火元素伤害加成%', '班尼特(元素爆发)', '班尼特元素爆发等级: 12', '敌人: 火史莱姆', '然后在应用中点击粘贴配装。', '已认证', '复制配装']],
    ['ja-JP', id, [`胡桃 #${id}`, '護摩の杖', '燃え盛る炎の魔女', '会心ダメージ 21.0%', '認証済み', 'ビルドをコピー']],
    ['fr-FR,fr', id, [`Hu Tao #${id}`, 'Staff of Homa', 'Critical Damage 21.0%']],
    // A record the app will refuse, said so in the page's language.
    ['ja-JP', s.ids.refused, ['アプリはこのビルドを受け付けません：命ノ星座 9 はありえません：0～6 です', '命ノ星座: 9', '精錬: 7']],
    // The custom character, and only it, has its multipliers' section.
    ['zh-CN,zh', s.ids.custom, [`自定义角色 #${s.ids.custom}`, '自定义角色', '普通攻击伤害% 100.0', '元素爆发伤害% 500.0']],
  ];
  for (const [language, build, shown] of cases) {
    const page = await s.browser.page({ width: 412, height: 915, language });
    await page.load(`${s.server.base}/build.html?id=${build}`, READY);
    const pieces = await page.evaluate(SHOWN);
    for (const words of shown) assert.ok(pieces.includes(words), `${language}: "${words}" not shown whole in:\n${pieces.join('\n')}`);
    // The record's keys and ids stay out of sight; so do what is switched
    // off: a sub stat, and the team-mates not in the team with their levels.
    const seen = await text(page);
    const hidden = [/\bhoma\b/, /\bwitch\b/, /stat\d/, /artifact[AB]select/, /bennetq/, /manual/, /enemy(lv|type)/, /Other values/, /9\.7/,
      /Shenhe|Kujo|申鹤|九条/, /Bonus atk|Crit Rate|额外攻击力/];
    if (build === id) hidden.push(/Normal Attack DMG|普通攻击伤害|通常攻撃ダメージ/);
    for (const raw of hidden) assert.doesNotMatch(seen, raw, `${language}: ${raw} in:\n${seen}`);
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
  const pieces = await page.evaluate(SHOWN);
  for (const words of [`newhero #${s.ids.unknown}`, 'moonpiercer', 'starglass', 'Other values', 'futurestat: 7<b>x</b>', 'Lv: 80'])
    assert.ok(pieces.includes(words), `"${words}" not shown whole in:\n${pieces.join('\n')}`);
  assert.strictEqual(await page.evaluate("document.querySelectorAll('#build b b').length"), 0);

  await page.load(`${s.server.base}/build.html?id=${s.ids.broken}`, READY);
  assert.deepStrictEqual(await page.evaluate(SHOWN), [`Xiao #${s.ids.broken}`, "The rest of this build's record cannot be read."]);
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
  for (const [id, stored] of [[s.ids.whole, WHOLE], [s.ids.unknown, UNKNOWN], [s.ids.refused, REFUSED]]) {
    const page = await s.browser.page({ width: 412, height: 915, language: 'en' });
    await s.browser.send('Browser.grantPermissions', { origin: s.server.base, browserContextId: page.browserContextId,
      permissions: ['clipboardReadWrite', 'clipboardSanitizedWrite'] });
    await page.load(`${s.server.base}/build.html?id=${id}`, READY);
    // The page says first what the app will make of it.
    assert.strictEqual(await page.evaluate("document.getElementById('refused')?.textContent ?? null"),
      { [s.ids.whole]: null, [s.ids.unknown]: 'The app will refuse this build: The character "newhero" is not one this calculator knows',
        [s.ids.refused]: 'The app will refuse this build: Constellation 9 is not possible: 0 to 6' }[id]);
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

// A stand-in before the server, answering as a busy server or a proxy before
// it would: the first asks of a build get the faults given in turn ([status,
// Retry-After], or 'silent': no answer at all), later ones the server's own
// answer. asks: when each ask of a build came and when its answer went.
async function standIn(t, base, faults) {
  const asks = [];
  const server = http.createServer((req, res) => {
    if (/^\/api\/dbuilds\/[0-9]+$/.test(req.url)) {
      const ask = { at: Date.now() };
      asks.push(ask);
      res.on('finish', () => (ask.answered = Date.now()));
      const fault = faults.shift();
      if (fault === 'silent') return;
      if (fault) {
        const [status, retryAfter] = fault;
        res.writeHead(status, { 'content-type': 'application/json', ...(retryAfter ? { 'retry-after': retryAfter } : {}) });
        res.end(JSON.stringify({ data: null, error: { status, name: 'Error', message: 'busy' } }));
        return;
      }
    }
    const up = http.request(`${base}${req.url}`, { method: req.method, headers: req.headers }, (answer) => {
      res.writeHead(answer.statusCode, answer.headers);
      answer.pipe(res);
    });
    up.on('error', () => res.destroy());
    req.pipe(up);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => {
    server.closeAllConnections();
    return new Promise((resolve) => server.close(resolve));
  });
  return { base: `http://127.0.0.1:${server.address().port}`, asks };
}

test('a server that cannot answer now is never a missing build: the page says so, waits as asked and shows the build', async (t) => {
  const s = await setUp(t);
  if (!s) return;
  const WAITING = "!!document.querySelector('#retry')";
  const cases = [
    // [Accept-Language, phone width, the faults before the server's own answer, what the page says meanwhile, seconds it must wait after each]
    ['zh-CN,zh', 360, [[503, '5']], '服务器正忙，一有应答就会显示配装。', [5]],
    ['ja-JP', 360, [[429, '1'], [503, '1']], 'サーバーが混み合っています。応答がありしだいビルドを表示します。', [1, 1]],
    // No answer at all: the page stops waiting for it and asks again.
    ['en-US,en', 412, ['silent'], 'The server is busy right now; the build will show as soon as it answers.', [2]],
  ];
  for (const [language, width, faults, said, seconds] of cases) {
    const front = await standIn(t, s.server.base, [...faults]);
    const page = await s.browser.page({ width, height: 800, language });
    await page.load(`${front.base}/build.html?id=${s.ids.whole}`, WAITING);
    const waiting = await text(page);
    assert.strictEqual(waiting.split('\n')[0], said, language);
    assert.ok(await page.evaluate(`document.documentElement.scrollWidth <= ${width}`), `${language}: wider than ${width} px`);
    assert.doesNotMatch(waiting, /does not exist|不存在|存在しません/, language);
    assert.ok(await until(() => page.evaluate(READY), 60000), `${language}: the build never came`);
    assert.match(await text(page), /^(Hu Tao|胡桃) #/, language);
    assert.strictEqual(front.asks.length, faults.length + 1, language);
    // Each ask again came no sooner than the server asked.
    seconds.forEach((wait, i) => {
      const from = faults[i] === 'silent' ? front.asks[i].at : front.asks[i].answered;
      assert.ok(front.asks[i + 1].at - from >= wait * 1000 - 50, `${language}: asked again ${front.asks[i + 1].at - from} ms after`);
    });
    assert.deepStrictEqual(page.complaints.filter((c) => !/dbuilds/.test(c)), [], language);
  }
  // A build that does not exist says so at once, in the page's language.
  for (const [language, said] of [['zh-CN', '此配装不存在。'], ['ja-JP', 'このビルドは存在しません。'], ['en', 'This build does not exist.']]) {
    const page = await s.browser.page({ width: 360, height: 800, language });
    await page.load(`${s.server.base}/build.html?id=987654`, READY);
    assert.strictEqual(await text(page), said, language);
  }
});
