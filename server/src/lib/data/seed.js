// Demo content for a fresh database: shared builds (some verified, one
// official), recommended videos and the released version. Records are made
// from one template written by the app, changing only a few keys as text so
// every number keeps the form the app wrote (100.0 stays 100.0).
const fs = require('fs');
const path = require('path');

const TEMPLATE = fs.readFileSync(path.join(__dirname, '..', '..', '..', 'seed', 'record-template.txt'), 'utf8').trim();

function setKey(text, key, value) {
  const re = new RegExp(`("${key}":)("[^"]*"|[^,}]*)`);
  if (!re.test(text)) throw new Error(`template has no key ${key}`);
  return text.replace(re, `$1${JSON.stringify(value)}`);
}

function record({ character, cons, weapon, weaponref, setA, setB }) {
  let text = TEMPLATE;
  text = setKey(text, 'character', character);
  text = setKey(text, 'Constellation', cons);
  text = setKey(text, 'weapon', weapon);
  text = setKey(text, 'weaponref', weaponref);
  text = setKey(text, 'artifactAselect', setA);
  text = setKey(text, 'artifactBselect', setB);
  return text;
}

// [character, constellation, weapon, refinement, set A, set B]
const PLAIN = [
  ['ganyu', 0, 'amos', 1, 'blizzard', 'blizzard'],
  ['yoimiya', 1, 'thunderingpulse', 1, 'troupe', 'gladiator'],
  ['ayaka', 0, 'mistsplitterreforged', 1, 'blizzard', 'blizzard'],
  ['raiden', 2, 'engulfinglightning', 1, 'echo', 'echo'],
  ['eula', 0, 'wolf', 1, 'pale', 'pale'],
  ['hutao', 1, 'homa', 1, 'witch', 'witch'],
  ['itto', 0, 'redhorn', 1, 'husk', 'husk'],
  ['xiao', 0, 'primordialjadewingedspear', 1, 'viridescent', 'gladiator'],
  ['zhongli', 0, 'homa', 1, 'tenacity', 'archaic'],
  ['yae', 0, 'kagura', 1, 'echo', 'gladiator'],
  ['ayato', 0, 'haran', 1, 'heartofdepth', 'heartofdepth'],
  ['xingqiu', 6, 'sacrificial', 5, 'heartofdepth', 'gladiator'],
  ['xiangling', 4, 'catch', 5, 'witch', 'gladiator'],
  ['yelan', 0, 'aqua', 1, 'tenacity', 'heartofdepth'],
  ['tartaglia', 0, 'polarstar', 1, 'heartofdepth', 'heartofdepth'],
  ['kokomi', 0, 'ttds', 5, 'oceanhued', 'oceanhued'],
  ['tighnari', 0, 'hunter', 1, 'deepwood', 'gladiator'],
  ['diy', 0, 'sword', 1, 'gladiator', 'gladiator'],
  ['hutao', 0, 'dragonsbane', 5, 'witch', 'witch'],
  ['hutao', 0, 'deathmatch', 1, 'witch', 'gladiator'],
  ['raiden', 0, 'catch', 5, 'echo', 'echo'],
  ['ganyu', 1, 'prototypecrescent', 1, 'blizzard', 'troupe'],
  ['ayaka', 2, 'amenomakageuchi', 5, 'blizzard', 'blizzard'],
  ['yelan', 0, 'favoniuswarbow', 3, 'tenacity', 'heartofdepth'],
  ['xiangling', 6, 'deathmatch', 1, 'witch', 'witch'],
  ['zhongli', 0, 'blacktassel', 5, 'tenacity', 'tenacity'],
];
// [character, constellation, weapon, refinement, set A, set B, official, title, info]
const VERIFIED = [
  ['ganyu', 0, 'amos', 1, 'blizzard', 'blizzard', true, 'Ganyu · Frostflake', 'Charged shots in Blizzard Strayer against frozen enemies.'],
  ['raiden', 2, 'engulfinglightning', 1, 'echo', 'echo', false, 'Raiden · Burst', 'Energy Recharge first, then Crit.'],
  ['hutao', 1, 'homa', 1, 'witch', 'witch', true, 'Hu Tao · Vaporize', 'Stay below half HP and vaporize charged attacks.'],
  ['itto', 0, 'redhorn', 1, 'husk', 'husk', false, 'Itto · Arataki', null],
  ['yelan', 0, 'aqua', 1, 'tenacity', 'heartofdepth', false, null, 'HP sands and a Hydro goblet.'],
];

async function seedIfEmpty(strapi) {
  const base = (process.env.LUMIVANE_PUBLIC_URL || 'http://127.0.0.1:1337').replace(/\/+$/, '');
  const builds = strapi.query('api::dbuild.dbuild');
  if ((await builds.count()) === 0) {
    for (const [character, cons, weapon, weaponref, setA, setB] of PLAIN)
      await builds.create({ data: { character, buildinfo: record({ character, cons, weapon, weaponref, setA, setB }), verified: false } });
    for (const [character, cons, weapon, weaponref, setA, setB, official, title, info] of VERIFIED)
      await builds.create({
        data: {
          character,
          buildinfo: record({ character, cons, weapon, weaponref, setA, setB }),
          verified: true,
          official,
          CNtitle: title,
          CNinfo: info,
        },
      });
  }
  const videos = strapi.query('api::d-video.d-video');
  if ((await videos.count()) === 0) {
    for (let n = 1; n <= 30; ++n) {
      const withBuild = n % 3 !== 0;
      await videos.create({
        data: {
          title: `Build guide ${n}`,
          user: `player${n}`,
          videolink: `https://video.example/watch/${n}`,
          videoimagelink: `${base}/videos/cover${(n % 3) + 1}.png`,
          dbuildlink: withBuild ? `${base}/build.html?id=${(n % 26) + 1}` : null,
          description: withBuild && n % 2 === 0 ? `How build ${(n % 26) + 1} plays, step by step.` : null,
        },
      });
    }
  }
  const version = strapi.query('api::version.version');
  if (!(await version.findOne({}))) await version.create({ data: { version: process.env.LUMIVANE_SEED_VERSION || '2.1' } });
}

module.exports = { seedIfEmpty, record };
