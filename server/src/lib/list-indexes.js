// Indexes for the lists the app reads: each filter it sends, with the sort
// after it, so a page is a walk down one index whatever its depth and the
// count beside it reads the index alone. Without them SQLite sorted the
// whole table (a second or more at 100,000 builds) on the only event loop.
// The framework's schema sync keeps indexes it did not make, and these are
// made again at every start, so a database that lost one gets it back.
const LIST_INDEXES = [
  // [table, index name, columns in order]
  ['dbuilds', 'dbuilds_updated_at_index', ['updated_at']],
  ['dbuilds', 'dbuilds_character_updated_at_index', ['character', 'updated_at']],
  ['dbuilds', 'dbuilds_verified_updated_at_index', ['verified', 'updated_at']],
  ['dbuilds', 'dbuilds_character_verified_updated_at_index', ['character', 'verified', 'updated_at']],
  ['d_videos', 'd_videos_updated_at_index', ['updated_at']],
];
// The upload's look for an earlier copy of its record (lib/same-upload.js):
// one digest, then the window's time.
const LOOKUP_INDEXES = [['dbuilds', 'dbuilds_record_digest_updated_at_index', ['record_digest', 'updated_at']]];
const INDEXES = [...LIST_INDEXES, ...LOOKUP_INDEXES];

const quote = (name) => `"${name.replace(/"/g, '""')}"`;

function indexStatements(client, schema) {
  const prefix = client === 'postgres' && schema ? `${quote(schema)}.` : '';
  return INDEXES.map(
    ([table, name, columns]) =>
      `CREATE INDEX IF NOT EXISTS ${quote(name)} ON ${prefix}${quote(table)} (${columns.map(quote).join(', ')})`,
  );
}

// Runs inside the start-up lock, so processes starting together on one
// PostgreSQL database do not create the same index at once.
async function ensureListIndexes(strapi) {
  const config = strapi.config.get('database.connection');
  const schema = config.connection && config.connection.schema;
  for (const statement of indexStatements(config.client, schema)) {
    await strapi.db.connection.raw(statement);
  }
}

module.exports = { ensureListIndexes, indexStatements, LIST_INDEXES, INDEXES };
