// A collection type's table as the framework makes it on SQLite: its
// attributes in snake case (CNtitle is c_ntitle), the id, the time stamps
// and the creator links with their indexes.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');

const SERVER = path.resolve(__dirname, '..', '..');
const SQLITE_TYPES = { string: 'varchar(255)', text: 'text', boolean: 'boolean' };
const snakeCase = (name) => name.replace(/([a-z0-9])([A-Z])/g, '$1_$2').replace(/([A-Z])([A-Z][a-z])/g, '$1_$2').toLowerCase();

const schemaOf = (api) => JSON.parse(fs.readFileSync(path.join(SERVER, 'src', 'api', api, 'content-types', api, 'schema.json'), 'utf8'));

function tableOf(api) {
  const schema = schemaOf(api);
  const table = schema.collectionName;
  const columns = Object.entries(schema.attributes).map(([name, attribute]) => {
    assert.ok(SQLITE_TYPES[attribute.type], `${api}.${name}: ${attribute.type}`);
    return `\`${snakeCase(name)}\` ${SQLITE_TYPES[attribute.type]} NULL`;
  });
  return [
    `CREATE TABLE \`${table}\` (\`id\` integer PRIMARY KEY AUTOINCREMENT NOT NULL, ${columns.join(', ')},
       \`created_at\` datetime NULL, \`updated_at\` datetime NULL, \`created_by_id\` integer NULL, \`updated_by_id\` integer NULL)`,
    `CREATE INDEX \`${table}_created_by_id_fk\` on \`${table}\` (\`created_by_id\`)`,
    `CREATE INDEX \`${table}_updated_by_id_fk\` on \`${table}\` (\`updated_by_id\`)`,
  ];
}

module.exports = { tableOf, schemaOf, snakeCase };
