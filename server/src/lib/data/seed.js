// Demo content for trying the server (run.sh --demo, --fresh): shared builds
// (some verified, two official) and recommended videos. Records are made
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

// The demo as it stands on a database that never held content: each item
// with the id it takes there, in the order it is made.
function demoBuilds() {
  const builds = PLAIN.map(([character, cons, weapon, weaponref, setA, setB]) => ({
    character,
    buildinfo: record({ character, cons, weapon, weaponref, setA, setB }),
    verified: false,
  }));
  for (const [character, cons, weapon, weaponref, setA, setB, official, title, info] of VERIFIED)
    builds.push({ character, buildinfo: record({ character, cons, weapon, weaponref, setA, setB }), verified: true, official, CNtitle: title, CNinfo: info });
  return builds.map((build, i) => ({ id: i + 1, ...build }));
}

// Links in the videos start with base, the server's address at the time;
// the rest is the demo's own.
function demoVideos(base) {
  const videos = [];
  for (let n = 1; n <= 30; ++n) {
    const withBuild = n % 3 !== 0;
    videos.push({
      id: n,
      title: `Build guide ${n}`,
      user: `player${n}`,
      videolink: `https://video.example/watch/${n}`,
      videoimagelink: `${base}/videos/cover${(n % 3) + 1}.png`,
      dbuildlink: withBuild ? `${base}/build.html?id=${(n % 26) + 1}` : null,
      description: withBuild && n % 2 === 0 ? `How build ${(n % 26) + 1} plays, step by step.` : null,
    });
  }
  return videos;
}

const quote = (name) => `"${name.replace(/"/g, '""')}"`;

// The highest id the database has handed out for its builds' and its videos'
// table: its sequences (which a removal leaves as they are) or the highest
// row, whichever is higher. Zero for both on a database never used; the
// builds' mark kept beside the database (src/lib/uploads/ids.js) counts too,
// as it outlives a copy put in the database's place.
async function handedOut(trx, strapi) {
  const { client, connection } = strapi.config.get('database.connection');
  const ids = {};
  for (const table of ['dbuilds', 'd_videos']) {
    if (client === 'postgres') {
      const name = `${quote((connection && connection.schema) || 'public')}.${quote(table)}`;
      const { rows: [row] } = await trx.raw(
        `SELECT coalesce(pg_sequence_last_value(pg_get_serial_sequence(?, 'id')::regclass), 0) AS seq, coalesce((SELECT max(id) FROM ${name}), 0) AS top`,
        [name],
      );
      ids[table] = Math.max(Number(row.seq), Number(row.top));
    } else {
      const [row] = await trx.raw(
        `SELECT coalesce((SELECT seq FROM sqlite_sequence WHERE name = ?), 0) AS seq, coalesce((SELECT max(id) FROM ${quote(table)}), 0) AS top`,
        [table],
      );
      ids[table] = Math.max(Number(row.seq), Number(row.top));
    }
  }
  return { builds: ids.dbuilds, videos: ids.d_videos };
}

// The demo goes only into a database that never held a build or a video: one
// that has, even with all of them removed since, is the maker's, and what
// was removed stays removed whatever restarts the server. All of it or none
// (one transaction), so a start killed half-way leaves no half demo that
// would then count as content. buildsMark: the builds' ids mark. Says what
// it did: { seeded: true, builds, videos } or { seeded: false, builds,
// videos } with the highest ids handed out.
async function seedDemo(strapi, buildsMark = 0) {
  const base = (process.env.LUMIVANE_PUBLIC_URL || 'http://127.0.0.1:1337').replace(/\/+$/, '');
  return strapi.db.transaction(async ({ trx }) => {
    const used = await handedOut(trx, strapi);
    used.builds = Math.max(used.builds, buildsMark);
    if (used.builds > 0 || used.videos > 0) return { seeded: false, ...used };
    const builds = strapi.query('api::dbuild.dbuild');
    // Made in order on a database never used, each takes the id it is listed with.
    for (const { id, ...data } of demoBuilds()) await builds.create({ data });
    const videos = strapi.query('api::d-video.d-video');
    for (const { id, ...data } of demoVideos(base)) await videos.create({ data });
    return { seeded: true, builds: demoBuilds().length, videos: demoVideos(base).length };
  });
}

module.exports = { seedDemo, demoBuilds, demoVideos, record };
