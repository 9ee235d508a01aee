// What the outside may ask of this server: the app's reads and its upload,
// the website's files, the health check, nothing else. The framework's own
// admin, account, upload and locale routes stay inside; seeding and the
// token set-up reach them through services, never over HTTP.
//
// Every read takes only the query keys the app sends, each once, with the
// values it sends, so no filter, sort or populate of an outsider's making
// reaches the database.
const fs = require('fs');
const path = require('path');

// A page holds at most what the app asks for (24; the site reads no lists),
// the framework's default too (config/api.js): a page's cost is mostly its
// records, a few kilobytes each. The deepest page, 100000 of 24, skips
// 2,399,976 rows; a sorted page of builds reads its ids from the end of its
// list's index nearer to it (lib/lists/build-lists.js), so a list's middle page
// costs the most: half the list's index entries, never its rows.
const PAGE_MAX = 100000;
const PAGE_SIZE_MAX = 24;
// Record ids are 32-bit integer columns on PostgreSQL: a larger id is no
// record, and asking the database for one fails there.
const ID_MAX = 2147483647;

// A whole number from 1 to max, written plainly (no sign, no leading zero).
const whole = (max) => (v) => /^[1-9][0-9]*$/.test(v) && v.length <= String(max).length && Number(v) <= max;
const recordId = whole(ID_MAX);
const VALUES = {
  populate: (v) => v === '*',
  'sort[0]': (v) => v === 'updatedAt:desc',
  'filters[character][$eq]': (v) => /^[a-z]{1,32}$/.test(v),
  'filters[verified][$eq]': (v) => v === 'true',
  'pagination[page]': whole(PAGE_MAX),
  'pagination[pageSize]': whole(PAGE_SIZE_MAX),
};
const LIST_KEYS = {
  builds: ['populate', 'sort[0]', 'filters[character][$eq]', 'filters[verified][$eq]', 'pagination[page]', 'pagination[pageSize]'],
  videos: ['populate', 'sort[0]', 'pagination[page]', 'pagination[pageSize]'],
};

// [path (its group, if any, is a record id), methods, query keys allowed]
const ROUTES = [
  [/^\/api\/dbuilds\/?$/, ['GET', 'HEAD', 'POST'], LIST_KEYS.builds],
  [/^\/api\/dbuilds\/([^/]+)\/?$/, ['GET', 'HEAD'], []],
  [/^\/api\/d-videos\/?$/, ['GET', 'HEAD'], LIST_KEYS.videos],
  [/^\/api\/d-videos\/([^/]+)\/?$/, ['GET', 'HEAD'], []],
  [/^\/api\/version\/?$/, ['GET', 'HEAD'], []],
  // The health check: a probe's GET, nothing else (middlewares/health.js).
  [/^\/api\/health\/?$/, ['GET'], []],
];

function decode(text) {
  try {
    return decodeURIComponent(text.replace(/\+/g, ' '));
  } catch (e) {
    return null;
  }
}

// The query's keys and values as the framework will read them, or an error.
function readQuery(querystring, allowed) {
  if (querystring.length > 1024) return 'query too long';
  const seen = new Map();
  for (const piece of querystring.split('&')) {
    if (piece === '') continue;
    const eq = piece.indexOf('=');
    const key = decode(eq < 0 ? piece : piece.slice(0, eq));
    const value = decode(eq < 0 ? '' : piece.slice(eq + 1));
    if (key === null || value === null) return 'malformed query';
    if (!allowed.includes(key)) return `query key not allowed: ${key}`;
    if (seen.has(key)) return `query key given twice: ${key}`;
    seen.set(key, value);
    if (!VALUES[key](value)) return `bad value for ${key}`;
  }
  return unsortedPageError(seen);
}

// Past the first page a list must be sorted: unsorted, the database walks
// the table itself to the page, whole records of several kilobytes each.
function unsortedPageError(query) {
  const page = Number(query.get('pagination[page]') || 1);
  if (page > 1 && !query.has('sort[0]')) return 'a page past the first needs sort[0]';
  return null;
}

// A file of the website, or null.
function publicFile(publicDir, urlPath) {
  const rel = decode(urlPath === '/' ? '/index.html' : urlPath);
  if (rel === null || rel.includes('\0')) return null;
  const full = path.resolve(publicDir, '.' + rel);
  if (full !== publicDir && !full.startsWith(publicDir + path.sep)) return null;
  try {
    return fs.statSync(full).isFile() ? full : null;
  } catch (e) {
    return null;
  }
}

// { status, error } to refuse with, or null to let the request through.
function checkRequest({ method, path: urlPath, querystring, contentType }, publicDir) {
  if (urlPath.startsWith('/api/') || urlPath === '/api') {
    const route = ROUTES.find(([re]) => re.test(urlPath));
    if (!route) return { status: 404, error: 'Not Found' };
    const [re, methods, keys] = route;
    const id = re.exec(urlPath)[1];
    if (id !== undefined && !recordId(id)) return { status: 400, error: 'bad record id' };
    if (!methods.includes(method)) return { status: 405, error: 'Method Not Allowed', allow: methods.join(', ') };
    const bad = readQuery(querystring || '', method === 'POST' ? [] : keys);
    if (bad) return { status: 400, error: bad };
    // The upload is JSON; a multipart body would be spooled to disk before
    // anyone looked at the token.
    if (method === 'POST' && !/^application\/json\s*(;|$)/i.test(contentType || ''))
      return { status: 415, error: 'the upload is application/json' };
    return null;
  }
  if ((method === 'GET' || method === 'HEAD') && publicFile(publicDir, urlPath)) return null;
  return { status: 404, error: 'Not Found' };
}

module.exports = { checkRequest, readQuery, publicFile, PAGE_MAX, PAGE_SIZE_MAX, ID_MAX };
