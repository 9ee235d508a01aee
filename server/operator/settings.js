// The server's settings in one file, settings.env in the data folder: plain
// KEY=VALUE lines (# starts a comment line; quotes and backslashes as
// systemd's EnvironmentFile= reads them: assignments). run.sh and
// run.sh --foreground read it; a setting in the environment goes before the
// file's (for trying one). What a server was started with is recorded
// beside its PID file, secrets as digests only, so a later run.sh can say
// which setting it would change, and restore.sh can start it again alike.
//
//   node settings.js load FILE      KEY=VALUE\0 for each of FILE's settings the environment lacks
//   node settings.js record         the record of the environment's settings
//   node settings.js compare FILE   one line for each setting here other than in the record FILE; exit 1 if any
//   node settings.js check FILE     each name in FILE or the environment that is no setting, each value refused; exit 2 if any
//   node settings.js taken FILE     the names of the server's settings FILE holds, for the list beside the record
//   node settings.js lost FILE RECORD  why FILE, empty or missing, would start a server without the settings
//                                   the last start took from it; exit 1 if so
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const SERVER = path.resolve(__dirname, '..');
const NAME = /^(?:(?:LUMIVANE|DATABASE)_[A-Z0-9_]*[A-Z0-9]|TZ)$/;
const SECRETS = new Set(['LUMIVANE_ACCESS_TOKEN', 'DATABASE_PASSWORD', 'DATABASE_URL', 'DATABASE_SSL_CA']);
// Set by run.sh itself (from its flags or other settings), or the install's place (a
// different cache changes no server).
const DERIVED = new Set(['LUMIVANE_SEED', 'DATABASE_FILENAME', 'LUMIVANE_CLUSTER_ZONE', 'LUMIVANE_LOG_FILE', 'LUMIVANE_SERVER_CACHE', 'LUMIVANE_DATA_DIR']);

// Read by run.sh or the other commands, not by the server's code.
const COMMANDS = new Set(['LUMIVANE_DATA_DIR', 'LUMIVANE_SERVER_CACHE', 'LUMIVANE_SEED', 'DATABASE_FILENAME']);
// The environment is shared with the project's own tools, whose variables
// are theirs (the tests', the bench's, the load tool's and the fuzzers', the
// app's build).
const TOOLS = /^LUMIVANE_(TEST|BENCH|LOAD|FUZZ)(_|$)|^LUMIVANE_(SERVER_URL|WEBSITE_URL|VERSION|PG_SERVER_PORT)$/;

class SettingsError extends Error {}

// One variable of a program's environment holds this much, its name and
// terminating NUL included (Linux's MAX_ARG_STRLEN): a longer setting made
// every program run.sh then ran fail, "Argument list too long".
const VARIABLE_MAX = 128 * 1024;
const TOO_LONG = `a setting longer than a program's environment takes in one variable (${VARIABLE_MAX / 1024} KiB, its name included)`;

// The file read as systemd's EnvironmentFile= reads it (env-file.c), so
// run.sh and the unit take the same value from the same line: # or ; opens
// a comment line; a name ends at "=", spaces around it dropped; unquoted, a
// backslash takes the next character as it is (at a line's end: the next
// line goes on), trailing spaces are dropped and quotes inside are text;
// quoted (from the value's start, or right after a closing quote), '...'
// keeps everything, "..." drops a backslash only before " \ ` $ or a line's
// end; a quoted value may hold several lines. Read otherwise, a password
// with a backslash was one thing to run.sh and another to the server.
// Refused, by the line where the setting begins: a line that is no NAME=,
// a quote never closed (systemd takes the rest of the file into it), and a
// comment ending in a backslash (systemd before 254 takes the next line
// into the comment, later ones do not), and a setting too long for the
// environment. A line's number is named, never its text: it may hold a
// secret.
function assignments(text, file) {
  const entries = [];
  const faults = [];
  const fault = (line, why) => faults.push(`${file} line ${line}: ${why}`);
  const NOT_A_SETTING = 'not a LUMIVANE_ or DATABASE_ setting as NAME=VALUE';
  let state = 'preKey';
  let line = 1;
  let from = 1;
  let key = '';
  let value = '';
  let keySpace = -1; // where the key's trailing spaces begin
  let valueSpace = -1; // where the unquoted value's trailing spaces begin
  const push = () => {
    if (keySpace >= 0) key = key.slice(0, keySpace);
    if (state === 'value' && valueSpace >= 0) value = value.slice(0, valueSpace);
    if (!NAME.test(key)) fault(from, NOT_A_SETTING);
    else if (Buffer.byteLength(`${key}=${value}\0`) > VARIABLE_MAX) fault(from, TOO_LONG);
    else entries.push({ name: key, value, line: from });
    state = 'preKey';
  };
  for (const c of text) {
    const newline = c === '\n' || c === '\r';
    const space = newline || c === ' ' || c === '\t';
    switch (state) {
      case 'preKey':
        if (c === '#' || c === ';') state = 'comment';
        else if (!space) {
          state = 'key';
          from = line;
          key = c;
          value = '';
          keySpace = -1;
        }
        break;
      case 'key':
        if (newline) {
          fault(from, NOT_A_SETTING);
          state = 'preKey';
        } else if (c === '=') {
          state = 'preValue';
          valueSpace = -1;
        } else {
          if (!space) keySpace = -1;
          else if (keySpace < 0) keySpace = key.length;
          key += c;
        }
        break;
      case 'preValue':
        if (newline) push();
        else if (c === "'") state = 'single';
        else if (c === '"') state = 'double';
        else if (c === '\\') state = 'valueEscape';
        else if (!space) {
          state = 'value';
          value += c;
        }
        break;
      case 'value':
        if (newline) push();
        else if (c === '\\') {
          state = 'valueEscape';
          valueSpace = -1;
        } else {
          if (!space) valueSpace = -1;
          else if (valueSpace < 0) valueSpace = value.length;
          value += c;
        }
        break;
      case 'valueEscape':
        state = 'value';
        if (!newline) value += c;
        break;
      case 'single':
        if (c === "'") state = 'preValue';
        else value += c;
        break;
      case 'double':
        if (c === '"') state = 'preValue';
        else if (c === '\\') state = 'doubleEscape';
        else value += c;
        break;
      case 'doubleEscape':
        state = 'double';
        if ('"\\`$'.includes(c)) value += c;
        else if (c !== '\n') value += `\\${c}`;
        break;
      case 'comment':
        if (c === '\\') state = 'commentEscape';
        else if (newline) state = 'preKey';
        break;
      case 'commentEscape':
        if (c === '\n') fault(line, 'a comment ending in a backslash, which systemd reads as going on into the next line or not by its version');
        state = newline ? 'preKey' : 'comment';
        break;
      default:
        break;
    }
    if (c === '\n') line += 1;
  }
  if (state === 'key') fault(from, NOT_A_SETTING);
  else if (state === 'single' || state === 'double' || state === 'doubleEscape') fault(from, 'a quote never closed, which systemd would close at the end of the file');
  else if (state !== 'preKey' && state !== 'comment' && state !== 'commentEscape') push();
  return { entries, faults };
}

// Bytes systemd's EnvironmentFile= takes no line of (it ignores the whole
// file): a NUL, and what is not UTF-8. Read as text, a NUL ended a value in
// run.sh's reading (KEY=VALUE\0 lines) and let the rest set any variable,
// and a wrong byte became another character. Named by the first line that
// holds one.
const UTF8 = new TextDecoder('utf-8', { fatal: true });
function unreadable(bytes, file) {
  let line = 1;
  for (let from = 0; from < bytes.length; line += 1) {
    let end = bytes.indexOf(0x0a, from);
    if (end < 0) end = bytes.length;
    const part = bytes.subarray(from, end);
    if (part.includes(0)) return `${file} line ${line}: a NUL byte, for which systemd ignores the whole file`;
    try {
      UTF8.decode(part);
    } catch (e) {
      return `${file} line ${line}: bytes that are not UTF-8, for which systemd ignores the whole file`;
    }
    from = end + 1;
  }
  return null;
}

// The file's settings; text is its bytes (a Buffer) or a string.
function textOf(text, file) {
  const bytes = typeof text === 'string' ? Buffer.from(text, 'utf8') : text;
  const fault = unreadable(bytes, file);
  if (fault) throw new SettingsError(fault);
  return typeof text === 'string' ? text : bytes.toString('utf8');
}

function parseSettings(text, file) {
  const { entries, faults } = assignments(textOf(text, file), file);
  if (faults.length) throw new SettingsError(faults[0]);
  return new Map(entries.map(({ name, value }) => [name, value]));
}

function readSettings(file) {
  let text;
  try {
    text = fs.readFileSync(file);
  } catch (e) {
    if (e.code === 'ENOENT') return new Map();
    throw new SettingsError(`${file} cannot be read: ${e.message}`);
  }
  return parseSettings(text, file);
}

// The names the server's own code reads, found in it, so a setting added
// there is recorded with no list to keep, and the port run.sh reads. Not
// TZ: the processes keep UTC whatever it is (only a first start on an old
// database reads it), and dev.sh starts its second process in another.
function serverSettingNames(dir = SERVER) {
  const names = new Set(['LUMIVANE_SERVER_PORT', 'LUMIVANE_LOG_BYTES']);
  const walk = (at) => {
    for (const entry of fs.readdirSync(at, { withFileTypes: true })) {
      const file = path.join(at, entry.name);
      if (entry.isDirectory()) walk(file);
      else if (entry.name.endsWith('.js')) for (const [name] of fs.readFileSync(file, 'utf8').matchAll(/\b(?:LUMIVANE|DATABASE)_[A-Z0-9_]*[A-Z0-9]\b/g)) names.add(name);
    }
  };
  walk(path.join(dir, 'src'));
  walk(path.join(dir, 'config'));
  for (const name of DERIVED) names.delete(name);
  return names;
}

const digest = (value) => `sha256:${crypto.createHash('sha256').update(value).digest('hex')}`;

// NAME=VALUE lines, sorted; a secret (or any value of several lines) as its digest.
function record(env, names = serverSettingNames()) {
  return [...names]
    .filter((name) => env[name] !== undefined)
    .sort()
    .map((name) => `${name}=${SECRETS.has(name) || /[\r\n]/.test(env[name]) ? digest(env[name]) : env[name]}`)
    .join('\n')
    .concat('\n');
}

const parseRecord = (text) => new Map(text.split('\n').filter(Boolean).map((line) => [line.slice(0, line.indexOf('=')), line.slice(line.indexOf('=') + 1)]));

// What differs between two records, a line per setting, naming it; the
// other is the running server's unless named.
function differences(here, running, other = 'the running server') {
  const a = parseRecord(here);
  const b = parseRecord(running);
  const shown = (name, value) => (value === undefined ? 'unset (its default)' : value.startsWith('sha256:') ? 'another value' : JSON.stringify(value));
  return [...new Set([...a.keys(), ...b.keys()])]
    .sort()
    .filter((name) => a.get(name) !== b.get(name))
    .map((name) => (SECRETS.has(name) && a.has(name) && b.has(name) ? `${name} differs from ${other}'s` : `${name} is ${shown(name, a.get(name))} here, ${shown(name, b.get(name))} in ${other}`));
}

// Beside the record, the settings the start took from the file: a file found
// empty or missing later is a loss (a rewrite a power cut caught before it
// reached the disk) only where it held some. Started from the environment
// alone (the tests, dev.sh), a start with other settings is no loss.
const takenFile = (recordFile) => `${recordFile}.taken`;

function taken(file, names = serverSettingNames()) {
  const held = [...readSettings(file).keys()].filter((name) => names.has(name)).sort();
  return `# the settings the last start took from ${file}\n${held.map((name) => `${name}\n`).join('')}`;
}

// Why a start would go on without settings the last one took from FILE:
// FILE empty or missing while the list beside RECORD names some whose value
// here differs from the record's; null when nothing is lost.
function lostSettings(file, recordFile, env, names = serverSettingNames()) {
  let size = null;
  try {
    size = fs.statSync(file).size;
  } catch (e) {
    if (e.code !== 'ENOENT') return null;
  }
  if (size) return null;
  let list;
  let recorded;
  try {
    list = fs.readFileSync(takenFile(recordFile), 'utf8');
    recorded = fs.readFileSync(recordFile, 'utf8');
  } catch (e) {
    return null;
  }
  const fromFile = new Set(list.split('\n').filter((line) => line && !line.startsWith('#')));
  const keep = (text) => text.split('\n').filter((line) => fromFile.has(line.slice(0, line.indexOf('=')))).join('\n');
  const lines = differences(keep(record(env, names)), keep(recorded), 'the last start');
  if (!lines.length) return null;
  return [
    `${file} is ${size === null ? 'missing' : 'empty'}, while the last start took settings from it (${recordFile} records what it ran on): a change to it lost by a power cut or a full disk? Started now, these would differ:`,
    ...lines.map((line) => `  ${line}`),
    `put them back in ${file} (secrets are recorded as digests only); to start without them, write a comment line into it (echo '# defaults' > ${file}). Not starting the server`,
  ].join('\n');
}

// The environment that starts a stopped server again with the settings it
// ran with (restore.sh): the record's values, each secret (kept as a
// digest) taken from this environment, the settings file or, the token,
// run.sh's token file, whichever matches. missing: the secrets none matched.
// Without a record (a server an older run.sh started), the port it ran on.
function restartEnvironment(state, env, names = serverSettingNames()) {
  const recordFile = path.join(state, 'server.settings');
  if (!fs.existsSync(recordFile)) {
    const port = fs.existsSync(path.join(state, 'server.port')) ? fs.readFileSync(path.join(state, 'server.port'), 'utf8').trim() : undefined;
    return { env: port ? { ...env, LUMIVANE_SERVER_PORT: port } : { ...env }, missing: [] };
  }
  const recorded = parseRecord(fs.readFileSync(recordFile, 'utf8'));
  const file = readSettings(path.join(state, 'settings.env'));
  const tokenFile = path.join(state, 'access-token');
  const kept = { LUMIVANE_ACCESS_TOKEN: fs.existsSync(tokenFile) ? fs.readFileSync(tokenFile, 'utf8') : undefined };
  const out = { ...env };
  for (const name of names) delete out[name];
  const missing = [];
  for (const [name, value] of recorded) {
    if (!value.startsWith('sha256:')) {
      out[name] = value;
      continue;
    }
    const found = [env[name], file.get(name), kept[name]].find((candidate) => candidate !== undefined && digest(candidate) === value);
    if (found === undefined) missing.push(name);
    else out[name] = found;
  }
  return { env: out, missing };
}

// Edits from a to b (insert, delete, replace), for naming the setting a
// misspelt name was meant to be.
function distance(a, b) {
  let row = Array.from({ length: b.length + 1 }, (_, j) => j);
  for (let i = 1; i <= a.length; i++) {
    const next = [i];
    for (let j = 1; j <= b.length; j++) next[j] = Math.min(row[j] + 1, next[j - 1] + 1, row[j - 1] + (a[i - 1] === b[j - 1] ? 0 : 1));
    row = next;
  }
  return row[b.length];
}

// Why each setting would not be taken: a name that is none of the server's
// (a misspelt one would leave its setting at the default in silence), in
// the file by its line; in the environment only a name within two edits of
// a setting's, as a misspelling is: the environment holds anybody's
// variables, the app's own LUMIVANE_ ones too (LUMIVANE_SHOWCASE_URL for a
// developer's server), which must not stop the server beside it; then the
// values the server's code would refuse, by name.
function settingsFaults(file, env, names = serverSettingNames()) {
  const known = new Set([...names, ...COMMANDS]);
  const closest = (name) => [...known].map((k) => [distance(name, k), k]).sort((a, b) => a[0] - b[0])[0];
  const nearest = (name) => {
    const best = closest(name);
    return best && best[0] <= 3 ? ` (${best[1]}?)` : '';
  };
  const faults = [];
  let text = '';
  try {
    text = textOf(fs.readFileSync(file), file);
  } catch (e) {
    if (e instanceof SettingsError) return [e.message];
    if (e.code !== 'ENOENT') throw new SettingsError(`${file} cannot be read: ${e.message}`);
  }
  const read = assignments(text, file);
  faults.push(...read.faults);
  for (const { name, line } of read.entries) if (!known.has(name) && name !== 'TZ') faults.push(`${file} line ${line}: ${name} is no setting of the server's${nearest(name)}`);
  faults.sort((a, b) => Number(/ line ([0-9]+):/.exec(a)[1]) - Number(/ line ([0-9]+):/.exec(b)[1]));
  // The unit's EnvironmentFile= puts the file's names in the environment
  // too: one the file has is named by its line there, not as the environment's.
  const inFile = new Set(read.entries.map(({ name }) => name));
  for (const name of Object.keys(env).sort())
    if (/^(LUMIVANE|DATABASE)_/.test(name) && !inFile.has(name) && !known.has(name) && !DERIVED.has(name) && !TOOLS.test(name) && closest(name)[0] <= 2)
      faults.push(`${name} in the environment is no setting of the server's${nearest(name)}`);
  if (!faults.length) {
    const merged = { ...Object.fromEntries(read.entries.map(({ name, value }) => [name, value])), ...env };
    try {
      require(path.join(SERVER, 'src/lib/settings.js')).databaseSettings(merged);
    } catch (e) {
      faults.push(e.message);
    }
  }
  return faults;
}

function main(argv) {
  const [command, file] = argv;
  if (command === 'load' && file) {
    for (const [name, value] of readSettings(file)) if (process.env[name] === undefined) process.stdout.write(`${name}=${value}\0`);
  } else if (command === 'record') {
    process.stdout.write(record(process.env));
  } else if (command === 'compare' && file) {
    const lines = differences(record(process.env), fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '');
    if (lines.length) {
      process.stdout.write(`${lines.join('\n')}\n`);
      process.exitCode = 1;
    }
  } else if (command === 'taken' && file) {
    process.stdout.write(taken(file));
  } else if (command === 'lost' && file && argv[2]) {
    const why = lostSettings(file, argv[2], process.env);
    if (why) {
      process.stderr.write(`${why}\n`);
      process.exitCode = 1;
    }
  } else if (command === 'check' && file) {
    const faults = settingsFaults(file, process.env);
    if (faults.length) {
      process.stderr.write(`${faults.join('\n')}\n`);
      process.exitCode = 2;
    }
  } else {
    process.stderr.write('usage: settings.js load FILE | record | compare RECORD | check FILE | taken FILE | lost FILE RECORD\n');
    process.exitCode = 2;
  }
}

if (require.main === module) {
  try {
    main(process.argv.slice(2));
  } catch (e) {
    if (!(e instanceof SettingsError)) throw e;
    process.stderr.write(`${e.message}\n`);
    process.exitCode = 2;
  }
}

module.exports = { SECRETS, SettingsError, settingsFaults, parseSettings, readSettings, serverSettingNames, record, parseRecord, differences, digest, restartEnvironment, taken, takenFile, lostSettings };
