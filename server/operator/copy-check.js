// What restore.sh takes from a copy, and whether the copy is this server's
// kind at all (operator/restore-sqlite.js, operator/restore-postgres.js);
// and a copy left as it was found once read.
//
// A copy holds two kinds of tables. The content is the players' and the
// maker's: the builds (with their lists' totals, counted again from them),
// the videos and the version; a restore puts the copy's in place. Every
// other table is the server's own: the upload token's row (its hash salted
// with this server's API_TOKEN_SALT, from secrets.env), the public role's
// permissions, the framework's settings and schema. Those stay the live
// server's: taken from another server's copy, the token row would be salted
// with the other server's secret, and no upload would pass until every
// process restarted.
//
// A copy is refused, with nothing changed, unless every table it holds is
// one of the live server's with none but its columns, and it holds the
// builds. Older copies may lack columns the server added since.
const CONTENT = ['dbuilds', 'd_videos', 'versions'];
const COUNTS = 'dbuild_counts';
const BUILDS = 'dbuilds';
const NEEDED = { dbuilds: ['id', 'character', 'buildinfo'] };
// The framework's creator links point at admin users, who are the server's
// own: a restored row keeps none.
const CREATORS = ['created_by_id', 'updated_by_id'];

const fs = require('fs');

// A copy in WAL mode opened read-only gets a -wal and -shm beside it that
// closing leaves: the ones it did not have are removed once it is closed
// (a -wal only while empty: then it holds nothing of the copy's).
function asFound(file) {
  const made = [`${file}-wal`, `${file}-shm`].filter((f) => !fs.existsSync(f));
  return () => {
    for (const f of made) {
      try {
        if (f.endsWith('-shm') || fs.statSync(f).size === 0) fs.rmSync(f, { force: true });
      } catch (e) {
        if (e.code !== 'ENOENT') console.error(`${f}, made beside the copy as it was read, cannot be removed: ${e.message}`);
      }
    }
  };
}

// A name from a copy, said safely on one line.
const said = (name) => JSON.stringify(String(name));

// copy and live: Map of table name to its column names. The reasons the copy
// is not this server's kind; none for one it is.
function copyFaults(copy, live) {
  const faults = [];
  if (!copy.has(BUILDS)) faults.push(`it holds no table of builds (${BUILDS})`);
  for (const [table, columns] of copy) {
    if (!live.has(table)) {
      faults.push(`it holds a table this server has not: ${said(table)}`);
      continue;
    }
    const known = new Set(live.get(table));
    const foreign = columns.filter((c) => !known.has(c));
    if (foreign.length) faults.push(`its table ${said(table)} has columns this server's has not: ${foreign.map(said).join(', ')}`);
    const missing = (NEEDED[table] || []).filter((c) => !columns.includes(c));
    if (missing.length) faults.push(`its table ${said(table)} lacks ${missing.map(said).join(', ')}`);
  }
  return faults;
}

// ---- SQLite: a database's tables ----

// schema: 'main' or an attached database's name (an identifier of ours).
function sqliteTables(db, schema = 'main') {
  const tables = new Map();
  const names = db.prepare(`SELECT name FROM ${schema}.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name`).all();
  const columns = db.prepare('SELECT name FROM pragma_table_info(?, ?) ORDER BY cid');
  for (const { name } of names) tables.set(name, columns.all(name, schema).map((c) => c.name));
  return tables;
}

// ---- PostgreSQL: the tables of a dump, from pg_restore --schema-only ----

// One identifier as pg_dump writes it: bare, or quoted with "" inside.
function identifiers(text) {
  const names = [];
  const re = /"((?:[^"]|"")*)"|([^".\s]+)/gy;
  let at = 0;
  for (;;) {
    re.lastIndex = at;
    const m = re.exec(text);
    if (!m) return null;
    names.push(m[1] !== undefined ? m[1].replace(/""/g, '"') : m[2]);
    at = re.lastIndex;
    if (at === text.length) return names;
    if (text[at] !== '.') return null;
    at += 1;
  }
}

// { schema, name, columns } for each CREATE TABLE of the schema-only SQL.
function dumpTables(sql) {
  const tables = [];
  let table = null;
  for (const line of sql.split('\n')) {
    if (!table) {
      const m = /^CREATE (?:UNLOGGED )?TABLE (.+) \($/.exec(line);
      if (!m) continue;
      const name = identifiers(m[1]);
      if (!name || name.length !== 2) throw new Error(`the copy's table ${said(m[1])} cannot be read`);
      table = { schema: name[0], name: name[1], columns: [] };
    } else if (/^\)/.test(line)) {
      tables.push(table);
      table = null;
    } else {
      const m = /^ {4}("(?:[^"]|"")*"|\S+) /.exec(line);
      // A check of the table's (unquoted CONSTRAINT is a keyword), no column.
      if (!m || m[1] === 'CONSTRAINT') continue;
      table.columns.push(m[1].startsWith('"') ? m[1].slice(1, -1).replace(/""/g, '"') : m[1]);
    }
  }
  return tables;
}

// A dump's tables (dumpTables) split: the content's schema, the builds'
// (another server's may have another name), whose tables are the copy's;
// and why any other is refused. The server's own schemas (its marks,
// limits, clock; own: "schema.table" of the live server's) are never
// restored. The upload counts' table is made at a server's first upload
// (src/lib/uploads/rate-limit.js): a new machine's has none yet.
function dumpContent(found, own) {
  const builds = found.find((t) => t.name === BUILDS);
  const home = builds ? builds.schema : 'public';
  const tables = new Map();
  const faults = [];
  for (const t of found) {
    const name = `${t.schema}.${t.name}`;
    if (t.schema === home) tables.set(t.name, t.columns);
    else if (!own.has(name) && name !== 'lumivane_limits.upload_counts') faults.push(`it holds a table this server has not: ${said(name)}`);
  }
  return { home, tables, faults };
}

module.exports = { CONTENT, COUNTS, BUILDS, CREATORS, asFound, copyFaults, sqliteTables, dumpTables, dumpContent, identifiers, said };
