// PostgreSQL's client programs for backup.sh and restore.sh, and how they
// reach the database the server uses (config/database.js): its settings as
// libpq's environment, so the password never stands on a command line,
// where every user of the machine can read it.
const fs = require('fs');
const path = require('path');

// The newest programs installed (Debian keeps one folder a version): pg_dump
// must not be older than the server, and pg_restore reads what a newer
// pg_dump wrote. Else the PATH's; none is said as a Refusal.
function postgresProgram(name, Refusal = Error, installed = '/usr/lib/postgresql') {
  const folders = [];
  try {
    const versions = fs.readdirSync(installed).filter((v) => /^[0-9]+$/.test(v));
    versions.sort((a, b) => Number(b) - Number(a));
    folders.push(...versions.map((v) => path.join(installed, v, 'bin')));
  } catch (e) {
    // not Debian's layout
  }
  folders.push(...(process.env.PATH || '').split(':').filter(Boolean));
  for (const folder of folders) {
    const program = path.join(folder, name);
    try {
      fs.accessSync(program, fs.constants.X_OK);
      return program;
    } catch (e) {
      // not here
    }
  }
  throw new Refusal(`${name} is missing: install Debian's postgresql-client package (of the server's version or newer)`);
}

// Percent-decoded as libpq decodes a URI's parts; text it cannot decode as it is.
function decoded(text) {
  try {
    return decodeURIComponent(text);
  } catch (e) {
    return text;
  }
}

// A client program's environment (env) and its -d argument (dbname) for the
// server's connection; a CA of DATABASE_SSL_CA goes into a private file in
// scratch.
function libpqSettings(connection, scratch, application) {
  const env = { ...process.env, PGAPPNAME: application, PGCONNECT_TIMEOUT: '10' };
  // The server's settings only, none of the shell's own.
  for (const name of ['PGHOST', 'PGPORT', 'PGUSER', 'PGDATABASE', 'PGPASSWORD', 'PGSSLMODE', 'PGSSLROOTCERT', 'PGSERVICE', 'PGOPTIONS']) delete env[name];
  let dbname;
  if (connection.connectionString) {
    // DATABASE_URL as written, but for its password, before the host or as
    // ?password= (which libpq takes over the first), its key spelled in
    // any way libpq reads it (percent-encoded: pass%77ord=). The scheme in
    // lower case: libpq reads no other as a URI (the driver does), and
    // would take the whole text, password and all, for a database's name.
    const url = connection.connectionString.replace(/^postgres(?:ql)?:\/\//i, (scheme) => scheme.toLowerCase());
    const secret = /^(postgres(?:ql)?:\/\/[^:@/?#]*):([^@/?#]*)@/.exec(url);
    dbname = secret ? `${secret[1]}@${url.slice(secret[0].length)}` : url;
    if (secret) env.PGPASSWORD = decoded(secret[2]);
    const query = dbname.indexOf('?');
    if (query >= 0) {
      const kept = [];
      for (const parameter of dbname.slice(query + 1).split('&')) {
        const equals = parameter.indexOf('=');
        if (equals >= 0 && decoded(parameter.slice(0, equals)) === 'password') env.PGPASSWORD = decoded(parameter.slice(equals + 1));
        else kept.push(parameter);
      }
      dbname = dbname.slice(0, query) + (kept.length ? `?${kept.join('&')}` : '');
    }
  } else {
    Object.assign(env, { PGHOST: connection.host, PGPORT: String(connection.port), PGUSER: connection.user, PGPASSWORD: connection.password });
    dbname = connection.database;
  }
  // The server's own session settings (config/database.js): a session whose
  // program has gone ends within a second, even while it waits for a lock.
  if (connection.options) env.PGOPTIONS = connection.options;
  // As the server's driver: the certificate and the host name checked unless
  // told otherwise (an sslmode in DATABASE_URL decides for itself).
  if (connection.ssl) {
    env.PGSSLMODE = connection.ssl.rejectUnauthorized === false ? 'require' : 'verify-full';
    if (connection.ssl.ca) {
      const file = path.join(scratch, 'ca.pem');
      fs.writeFileSync(file, connection.ssl.ca, { mode: 0o600 });
      env.PGSSLROOTCERT = file;
    } else if (fs.existsSync('/etc/ssl/certs/ca-certificates.crt')) {
      // The machine's authorities: libpq has none of its own to check with.
      env.PGSSLROOTCERT = '/etc/ssl/certs/ca-certificates.crt';
    }
  } else if (connection.ssl === false) {
    env.PGSSLMODE = 'disable';
  }
  return { env, dbname };
}

module.exports = { postgresProgram, libpqSettings };
