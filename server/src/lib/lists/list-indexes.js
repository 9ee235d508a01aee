// Indexes for the lists the app reads: each filter it sends, then the sort
// and the id that breaks its ties (newest first, the later id first among
// builds of one time), so a page's ids are a walk down one index that holds
// all it reads, whatever its depth (lib/lists/build-lists.js). Without them SQLite
// sorted the whole table (a second or more at 100,000 builds) on the only
// event loop. The framework's schema sync keeps indexes it did not make, and
// these are made again at every start, so a database that lost one gets it
// back.
const LIST_INDEXES = [
  // [table, index name, columns in order]
  ['dbuilds', 'dbuilds_updated_at_id_index', ['updated_at', 'id']],
  ['dbuilds', 'dbuilds_character_updated_at_id_index', ['character', 'updated_at', 'id']],
  ['dbuilds', 'dbuilds_verified_updated_at_id_index', ['verified', 'updated_at', 'id']],
  ['dbuilds', 'dbuilds_character_verified_updated_at_id_index', ['character', 'verified', 'updated_at', 'id']],
  ['d_videos', 'd_videos_updated_at_index', ['updated_at']],
];
// The upload's look for an earlier copy of its record (lib/uploads/same-upload.js):
// one digest, then the window's time.
const LOOKUP_INDEXES = [['dbuilds', 'dbuilds_record_digest_updated_at_index', ['record_digest', 'updated_at']]];
const INDEXES = [...LIST_INDEXES, ...LOOKUP_INDEXES];
// The lists' indexes before they held the id: the ones above answer all they
// did, and each costs every upload a write.
const FORMER_INDEXES = [
  'dbuilds_updated_at_index',
  'dbuilds_character_updated_at_index',
  'dbuilds_verified_updated_at_index',
  'dbuilds_character_verified_updated_at_index',
];

const quote = (name) => `"${name.replace(/"/g, '""')}"`;

function indexStatements(client, schema) {
  const prefix = client === 'postgres' && schema ? `${quote(schema)}.` : '';
  return [
    ...INDEXES.map(
      ([table, name, columns]) =>
        `CREATE INDEX IF NOT EXISTS ${quote(name)} ON ${prefix}${quote(table)} (${columns.map(quote).join(', ')})`,
    ),
    ...FORMER_INDEXES.map((name) => `DROP INDEX IF EXISTS ${prefix}${quote(name)}`),
  ];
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

module.exports = { ensureListIndexes, indexStatements, LIST_INDEXES, INDEXES, FORMER_INDEXES };
