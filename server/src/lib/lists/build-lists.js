// The lists of builds the app reads (newest first, all or verified, one
// character or all, 24 a page, any page up to the last), at a cost that does
// not grow with the table:
//
// - The totals for the paging row are kept, not counted on every read: one
//   row per character and verified flag in `dbuild_counts`, kept by triggers
//   on the builds' table in the very transaction that adds, changes or
//   removes a build, so a new upload is in the totals the moment it is in
//   the list, on every process. A list's total adds up at most two rows a
//   character. Counting two million builds took SQLite 67 ms for every page,
//   and PostgreSQL over a second for a popular character.
// - A page is its ids first, from one index that holds the filter, the time
//   and the id (lib/lists/list-indexes.js), walked from whichever end of the list
//   is nearer, then its 24 builds by id. The deepest page reads as few index
//   entries as the first, and no page reads the builds it skips.
//
// The order is the framework's (`updatedAt:desc`) with the id after it, as
// both databases walked the former indexes: among builds of one time, the
// later id first.
const UID = 'api::dbuild.dbuild';
const COUNTS = 'dbuild_counts';
const TRIGGERS = ['dbuild_counts_insert', 'dbuild_counts_update', 'dbuild_counts_delete'];
const POSTGRES_TRIGGERS = [...TRIGGERS, 'dbuild_counts_truncate'];

const quote = (name) => `"${name.replace(/"/g, '""')}"`;
const tableName = (name, schema) => (schema ? `${quote(schema)}.${quote(name)}` : quote(name));

// The key a build is counted under, as the lists' filters see it: a build
// without a character is counted under '' (no filter names it), one
// without the flag as not verified.
const SQLITE_KEY = (row) => [`coalesce(${row}."character", '')`, `coalesce(${row}."verified" = 1, 0)`];

function sqliteStatements() {
  const counts = quote(COUNTS);
  const add = (row) => {
    const [character, verified] = SQLITE_KEY(row);
    return `INSERT INTO ${counts} ("character", "verified", "n") VALUES (${character}, ${verified}, 1)
      ON CONFLICT ("character", "verified") DO UPDATE SET "n" = "n" + 1;`;
  };
  const take = (row) => {
    const [character, verified] = SQLITE_KEY(row);
    return `UPDATE ${counts} SET "n" = "n" - 1 WHERE "character" = ${character} AND "verified" = ${verified};`;
  };
  return {
    table: `CREATE TABLE IF NOT EXISTS ${counts} ("character" varchar(255) NOT NULL, "verified" integer NOT NULL, "n" integer NOT NULL, PRIMARY KEY ("character", "verified"))`,
    triggers: [
      `CREATE TRIGGER IF NOT EXISTS "dbuild_counts_insert" AFTER INSERT ON "dbuilds" BEGIN ${add('NEW')} END`,
      `CREATE TRIGGER IF NOT EXISTS "dbuild_counts_update" AFTER UPDATE OF "character", "verified" ON "dbuilds" BEGIN ${take('OLD')} ${add('NEW')} END`,
      `CREATE TRIGGER IF NOT EXISTS "dbuild_counts_delete" AFTER DELETE ON "dbuilds" BEGIN ${take('OLD')} END`,
    ],
    rebuild: [
      `DELETE FROM ${counts}`,
      `INSERT INTO ${counts} ("character", "verified", "n") SELECT ${SQLITE_KEY('"dbuilds"').join(', ')}, count(*) FROM "dbuilds" GROUP BY 1, 2`,
    ],
  };
}

// PostgreSQL counts once a statement, from its transition tables: one
// upsert for an upload as for a million rows added in one statement. The
// keys go in order, so two statements never wait on each other's rows
// crosswise.
function postgresStatements(schema) {
  const counts = tableName(COUNTS, schema);
  const builds = tableName('dbuilds', schema);
  const fn = (name) => tableName(name, schema);
  const key = `coalesce("character", '') AS "character", coalesce("verified", false) AS "verified"`;
  const change = (parts) => `CREATE OR REPLACE FUNCTION %FN%() RETURNS trigger LANGUAGE plpgsql AS $body$
BEGIN
  INSERT INTO ${counts} AS c ("character", "verified", "n")
  SELECT "character", "verified", sum("d") FROM (${parts.map(([rows, d]) => `SELECT ${key}, ${d} AS "d" FROM ${rows}`).join(' UNION ALL ')}) AS x
  GROUP BY 1, 2 HAVING sum("d") <> 0 ORDER BY 1, 2
  ON CONFLICT ("character", "verified") DO UPDATE SET "n" = c."n" + excluded."n";
  RETURN NULL;
END $body$`;
  const functions = {
    dbuild_counts_insert: change([['added', 1]]),
    dbuild_counts_update: change([['removed', -1], ['added', 1]]),
    dbuild_counts_delete: change([['removed', -1]]),
    dbuild_counts_truncate: `CREATE OR REPLACE FUNCTION %FN%() RETURNS trigger LANGUAGE plpgsql AS $body$
BEGIN
  DELETE FROM ${counts};
  RETURN NULL;
END $body$`,
  };
  const on = {
    dbuild_counts_insert: 'AFTER INSERT ON %T% REFERENCING NEW TABLE AS added FOR EACH STATEMENT',
    dbuild_counts_update: 'AFTER UPDATE ON %T% REFERENCING OLD TABLE AS removed NEW TABLE AS added FOR EACH STATEMENT',
    dbuild_counts_delete: 'AFTER DELETE ON %T% REFERENCING OLD TABLE AS removed FOR EACH STATEMENT',
    dbuild_counts_truncate: 'AFTER TRUNCATE ON %T% FOR EACH STATEMENT',
  };
  return {
    table: `CREATE TABLE IF NOT EXISTS ${counts} ("character" varchar(255) NOT NULL, "verified" boolean NOT NULL, "n" bigint NOT NULL, PRIMARY KEY ("character", "verified"))`,
    functions: POSTGRES_TRIGGERS.map((name) => functions[name].replace('%FN%', fn(name))),
    // Replaced, not dropped and made again: a drop takes the table's
    // strongest lock, which waits for every reader (itself waiting behind
    // the recount's lock: a deadlock with an upload that has read the table).
    triggers: POSTGRES_TRIGGERS.map((name) => `CREATE OR REPLACE TRIGGER ${quote(name)} ${on[name].replace('%T%', builds)} EXECUTE FUNCTION ${fn(name)}()`),
    lock: `LOCK TABLE ${builds} IN SHARE ROW EXCLUSIVE MODE`,
    rebuild: [
      `DELETE FROM ${counts}`,
      `INSERT INTO ${counts} ("character", "verified", "n") SELECT ${key}, count(*) FROM ${builds} GROUP BY 1, 2`,
    ],
  };
}

// Every count against the builds it counts, in one snapshot: the builds
// grouped as the triggers count them, and the kept rows. The sum alone would
// pass two rows wrong by +5 and -5.
const agreeStatement = (schema) =>
  `SELECT 'builds' AS "side", "character", "verified", count(*) AS "n" FROM ${tableName('dbuilds', schema)} GROUP BY "character", "verified"
   UNION ALL SELECT 'counts', "character", "verified", "n" FROM ${tableName(COUNTS, schema)}`;

function countsAgree(rows) {
  const sides = { builds: new Map(), counts: new Map() };
  for (const { side, character, verified, n } of rows) {
    const key = `${character || ''}\u0000${verified === true || verified === 1}`;
    sides[side].set(key, (sides[side].get(key) || 0) + Number(n));
  }
  const keys = new Set([...sides.builds.keys(), ...sides.counts.keys()]);
  return [...keys].every((key) => (sides.builds.get(key) || 0) === (sides.counts.get(key) || 0));
}

// A recount that met another process's lock (a deadlock on PostgreSQL, a
// busy file on SQLite) is tried once more.
const lockedOut = (e) => e && (e.code === '40P01' || e.code === 'SQLITE_BUSY');

// At every start, inside the start-up lock. The counts are made again from
// the builds when they cannot be trusted: the table or a trigger was missing
// (a first start, a database restored without them, a schema sync that made
// the builds' table anew) or a count is not its builds'. The recount takes
// its lock first, so it never waits with a lock held for one it lacks: the
// builds' table against writes (PostgreSQL; readers go on) or the file's
// write lock (SQLite). No upload of another process falls between the
// count and the triggers.
async function ensureListCounts(strapi) {
  try {
    return await checkListCounts(strapi);
  } catch (e) {
    if (!lockedOut(e)) throw e;
    if (strapi.log) strapi.log.warn(`the lists' totals met another process's lock (${e.message}): trying once more`);
    return checkListCounts(strapi);
  }
}

async function checkListCounts(strapi) {
  const config = strapi.config.get('database.connection');
  const postgres = config.client === 'postgres';
  const schema = postgres ? (config.connection && config.connection.schema) || 'public' : undefined;
  const knex = strapi.db.connection;
  const rowsOf = (result) => (postgres ? result.rows : result);
  const rows = async (sql, bindings = []) => rowsOf(await knex.raw(sql, bindings));
  let trusted;
  let statements;
  if (postgres) {
    statements = postgresStatements(schema);
    const [{ present }] = await rows('SELECT to_regclass(?) IS NOT NULL AS present', [`${quote(schema)}.${quote(COUNTS)}`]);
    const made = await rows(
      `SELECT t.tgname AS name FROM pg_trigger t WHERE t.tgrelid = to_regclass(?) AND NOT t.tgisinternal AND t.tgenabled <> 'D'`,
      [`${quote(schema)}."dbuilds"`],
    );
    await knex.raw(statements.table);
    // The triggers call their functions by name: a new body is used from the
    // next statement on, and replacing it locks nothing an upload takes.
    for (const statement of statements.functions) await knex.raw(statement);
    trusted = present && POSTGRES_TRIGGERS.every((name) => made.some((t) => t.name === name));
  } else {
    statements = sqliteStatements();
    const [present] = await rows("SELECT count(*) AS n FROM sqlite_master WHERE type = 'table' AND name = ?", [COUNTS]);
    const made = await rows("SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'dbuilds'");
    trusted = present.n > 0 && TRIGGERS.every((name) => made.some((t) => t.name === name));
    await knex.raw(statements.table);
  }
  if (trusted) trusted = countsAgree(await rows(agreeStatement(schema)));
  if (trusted) return { rebuilt: false };
  await knex.transaction(async (trx) => {
    // The lock first: on SQLite a write as the first statement (emptying the
    // counts) takes the file's write lock, waiting as any writer does,
    // before anything is read.
    const [empty, count] = statements.rebuild;
    const order = postgres ? [statements.lock, ...statements.triggers, empty, count] : [empty, ...statements.triggers, count];
    for (const statement of order) await trx.raw(statement);
  });
  return { rebuilt: true };
}

// The app's lists and nothing else: a filter of one character, of verified
// builds or of both, newest first (or unsorted: the gate lets a first page
// go without the sort), by page. Any other query is the framework's.
const PARAMS = new Set(['populate', 'sort', 'filters', 'pagination', 'publicationState']);
const only = (object, keys) => object && typeof object === 'object' && !Array.isArray(object) && Object.keys(object).every((k) => keys.includes(k));
const equalsOnly = (filter) => only(filter, ['$eq']) && '$eq' in filter;

function listOf(params, defaultPageSize) {
  if (!only(params, [...PARAMS])) return null;
  const { sort, filters = {}, pagination = {} } = params;
  const sorts = sort === undefined ? [] : [].concat(sort);
  if (!(sorts.length === 0 || (sorts.length === 1 && sorts[0] === 'updatedAt:desc'))) return null;
  if (!only(filters, ['character', 'verified']) || !only(pagination, ['page', 'pageSize'])) return null;
  const list = { sorted: sorts.length === 1 };
  if ('character' in filters) {
    if (!equalsOnly(filters.character) || typeof filters.character.$eq !== 'string') return null;
    list.character = filters.character.$eq;
  }
  if ('verified' in filters) {
    if (!equalsOnly(filters.verified) || ![true, 'true'].includes(filters.verified.$eq)) return null;
    list.verified = true;
  }
  // The framework's paging: a page of at least 1, its size as asked or the
  // default (the gate keeps both in range).
  const page = Math.max(1, Number(pagination.page || 1));
  const pageSize = pagination.pageSize === undefined ? defaultPageSize : Math.max(1, Number(pagination.pageSize));
  if (!Number.isSafeInteger(page) || !Number.isSafeInteger(pageSize) || pageSize > defaultPageSize) return null;
  return { ...list, page, pageSize };
}

const filterOf = ({ character, verified }, postgres) => {
  const where = [];
  const bindings = [];
  if (character !== undefined) {
    where.push('"character" = ?');
    bindings.push(character);
  }
  if (verified) {
    where.push('"verified" = ?');
    bindings.push(postgres ? true : 1);
  }
  return { where, bindings };
};

// The list's total from its counts.
function totalStatement(list, { postgres = false, schema } = {}) {
  const { where, bindings } = filterOf(list, postgres);
  const sum = postgres ? 'coalesce(sum("n"), 0)::bigint' : 'coalesce(sum("n"), 0)';
  return { sql: `SELECT ${sum} AS "total" FROM ${tableName(COUNTS, schema)}${where.length ? ` WHERE ${where.join(' AND ')}` : ''}`, bindings };
}

// The ids of `limit` builds of the list, `offset` past its newest (or, with
// oldestFirst, past its oldest, in that order).
function idsStatement(list, { oldestFirst = false, limit, offset, postgres = false, schema } = {}) {
  const { where, bindings } = filterOf(list, postgres);
  const order = oldestFirst ? 'ASC' : 'DESC';
  return {
    sql: `SELECT "id" FROM ${tableName('dbuilds', schema)}${where.length ? ` WHERE ${where.join(' AND ')}` : ''} ORDER BY "updated_at" ${order}, "id" ${order} LIMIT ? OFFSET ?`,
    bindings: [...bindings, limit, offset],
  };
}

// Where a page's ids are read from: the end of the list nearer to it.
function pageWalk(total, page, pageSize) {
  const offset = (page - 1) * pageSize;
  if (offset >= total) return null;
  const limit = Math.min(pageSize, total - offset);
  const fromOldest = total - offset - limit;
  return fromOldest < offset ? { oldestFirst: true, limit, offset: fromOldest } : { oldestFirst: false, limit, offset };
}

// The service's find for the app's lists: the framework's reply, page for
// page, with the kept total. Null for any other query.
async function findBuildPage(strapi, params, fetchParams) {
  const list = listOf(params, Number(strapi.config.get('api.rest.defaultLimit', 25)));
  if (!list) return null;
  const config = strapi.config.get('database.connection');
  const postgres = config.client === 'postgres';
  const where = { postgres, schema: postgres ? (config.connection && config.connection.schema) || 'public' : undefined };
  const knex = strapi.db.connection;
  const rows = async ({ sql, bindings }) => {
    const result = await knex.raw(sql, bindings);
    return postgres ? result.rows : result;
  };
  const [{ total: counted }] = await rows(totalStatement(list, where));
  const total = Number(counted);
  const { page, pageSize } = list;
  const pagination = { page, pageSize, pageCount: Math.ceil(total / pageSize), total };
  const { sort, filters, pagination: asked, ...rest } = fetchParams;
  let results;
  if (!list.sorted) {
    // Unsorted, the rows are whatever the table gives first: the framework's own.
    results = await strapi.entityService.findMany(UID, { ...rest, filters, start: (page - 1) * pageSize, limit: pageSize });
  } else {
    const walk = pageWalk(total, page, pageSize);
    let ids = walk ? (await rows(idsStatement(list, { ...walk, ...where }))).map((r) => Number(r.id)) : [];
    if (walk && walk.oldestFirst) ids = ids.reverse();
    if (ids.length === 0) results = [];
    else {
      const found = await strapi.entityService.findMany(UID, { ...rest, filters: { id: { $in: ids } } });
      const byId = new Map(found.map((build) => [build.id, build]));
      results = ids.map((id) => byId.get(id)).filter(Boolean);
    }
  }
  return { results, pagination };
}

module.exports = {
  COUNTS,
  TRIGGERS,
  ensureListCounts,
  findBuildPage,
  listOf,
  pageWalk,
  totalStatement,
  idsStatement,
  agreeStatement,
  countsAgree,
  sqliteStatements,
  postgresStatements,
};
