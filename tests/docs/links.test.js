// node --test tests/docs: every relative link in the repository's Markdown
// points at a file that exists and, with a #fragment, at a heading of it, as
// GitHub renders them. The documents link into each other's sections, and a
// renamed heading or a moved file would otherwise break them silently.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const ROOT = path.resolve(__dirname, '..', '..');

// Build folders (they hold a CMakeCache.txt), installed packages and server
// state are not ours to check; symlinks are not followed (server/node_modules
// points into a shared cache).
function markdownFiles(dir) {
  const found = [];
  const entries = fs.readdirSync(dir, { withFileTypes: true });
  if (entries.some((e) => e.name === 'CMakeCache.txt')) return found;
  for (const e of entries) {
    const full = path.join(dir, e.name);
    if (e.isDirectory()) {
      if (['.git', 'node_modules', '.tmp'].includes(e.name)) continue;
      found.push(...markdownFiles(full));
    } else if (e.isFile() && e.name.endsWith('.md')) {
      found.push(full);
    }
  }
  return found;
}

// Lines outside fenced code blocks, with inline code spans blanked out.
function proseLines(text) {
  const lines = [];
  let fence = null;
  for (const line of text.split('\n')) {
    const open = /^\s*(```+|~~~+)/.exec(line);
    if (fence) {
      if (open && open[1][0] === fence[0] && open[1].length >= fence.length) fence = null;
      lines.push('');
      continue;
    }
    if (open) {
      fence = open[1];
      lines.push('');
      continue;
    }
    lines.push(line.replace(/(`+)[^`]*?\1/g, ''));
  }
  return lines;
}

// GitHub's anchor of a heading: its text lower-cased, markup and punctuation
// dropped (letters, digits, '_' and '-' stay), spaces made hyphens; a repeated
// anchor gets -1, -2, ...
function anchorsOf(text) {
  const anchors = new Set();
  const seen = new Map();
  let fence = null;
  for (const line of text.split('\n')) {
    const open = /^\s*(```+|~~~+)/.exec(line);
    if (fence) {
      if (open && open[1][0] === fence[0] && open[1].length >= fence.length) fence = null;
      continue;
    }
    if (open) { fence = open[1]; continue; }
    const heading = /^ {0,3}#{1,6}\s+(.*?)\s*#*\s*$/.exec(line);
    if (!heading) continue;
    const slug = heading[1]
      .replace(/!?\[([^\]]*)\]\([^)]*\)/g, '$1')
      .toLowerCase()
      .replace(/[^\p{L}\p{N}\p{M}_\- ]/gu, '')
      .replace(/ /g, '-');
    const n = seen.get(slug) || 0;
    seen.set(slug, n + 1);
    anchors.add(n ? `${slug}-${n}` : slug);
  }
  return anchors;
}

// Every link or image of a file whose target is inside the repository, with
// its line.
function relativeLinks(text) {
  const links = [];
  proseLines(text).forEach((line, i) => {
    const pattern = /\]\(\s*<?([^)\s>]*)>?(?:\s+"[^"]*")?\s*\)|^\s{0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s|$)/g;
    for (let m; (m = pattern.exec(line));) {
      const target = m[1] ?? m[2];
      if (!target || /^[a-z][a-z0-9+.-]*:/i.test(target)) continue; // https:, mailto:, ...
      links.push({ target, line: i + 1 });
    }
  });
  return links;
}

// The broken links of the Markdown files under root, as "file:line: target (why)".
function brokenLinks(root) {
  const anchorCache = new Map();
  const anchors = (file) => {
    if (!anchorCache.has(file)) anchorCache.set(file, anchorsOf(fs.readFileSync(file, 'utf8')));
    return anchorCache.get(file);
  };
  const broken = [];
  for (const file of markdownFiles(root)) {
    for (const { target, line } of relativeLinks(fs.readFileSync(file, 'utf8'))) {
      const hash = target.indexOf('#');
      const filePart = decodeURIComponent(hash < 0 ? target : target.slice(0, hash));
      const fragment = hash < 0 ? null : decodeURIComponent(target.slice(hash + 1));
      const dest = filePart === '' ? file
        : filePart.startsWith('/') ? path.join(root, filePart) : path.resolve(path.dirname(file), filePart);
      const where = `${path.relative(root, file)}:${line}: ${target}`;
      if (!fs.existsSync(dest)) {
        broken.push(`${where} (no such file)`);
      } else if (fragment !== null && dest.endsWith('.md') && !anchors(dest).has(fragment)) {
        broken.push(`${where} (no such heading)`);
      }
    }
  }
  return broken;
}

test("headings' anchors are GitHub's", () => {
  const cases = [
    ['## Running at scale', 'running-at-scale'],
    ['### Where fairness by address ends', 'where-fairness-by-address-ends'],
    ["# The REST server and website: operator's guide", 'the-rest-server-and-website-operators-guide'],
    ['## `server/bench.sh` --large, 100,000 builds', 'serverbenchsh---large-100000-builds'],
    ['## LUMIVANE_PROXY_HOPS and [the proxy](x.md)', 'lumivane_proxy_hops-and-the-proxy'],
    ['## Connection limits', 'connection-limits'],
    ['## Connection limits', 'connection-limits-1'],
  ];
  const anchors = anchorsOf(cases.map(([heading]) => heading).join('\n\n'));
  assert.deepStrictEqual([...anchors], cases.map(([, anchor]) => anchor));
});

test('a missing file or heading is reported, links in code and to the web are not', () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'doc-links-'));
  try {
    fs.mkdirSync(path.join(root, 'server'));
    fs.writeFileSync(path.join(root, 'server', 'GUIDE.md'), '# Guide\n\n## The token\n\nBack to [the start](../README.md#lumivane).\n');
    fs.writeFileSync(path.join(root, 'README.md'), [
      '# Lumivane',
      '',
      'See [the token](server/GUIDE.md#the-token), [above](#lumivane),',
      '[the folder](server) and ![a picture](docs/shot.png).',
      'Broken: [a gone heading](server/GUIDE.md#bounds) and [a gone file](server/OLD.md).',
      'Not links: `[a](nowhere.md)`, [the web](https://example.net/x.md#y).',
      '',
      '```',
      '[in code](nowhere.md)',
      '```',
      '',
      '[ref]: server/GONE.md',
      '',
    ].join('\n'));
    assert.deepStrictEqual(brokenLinks(root).sort(), [
      'README.md:12: server/GONE.md (no such file)',
      'README.md:4: docs/shot.png (no such file)',
      'README.md:5: server/GUIDE.md#bounds (no such heading)',
      'README.md:5: server/OLD.md (no such file)',
    ]);
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});

test("the repository's Markdown links all resolve", () => {
  assert.ok(markdownFiles(ROOT).some((f) => f === path.join(ROOT, 'README.md')), 'README.md is among the files read');
  assert.deepStrictEqual(brokenLinks(ROOT), []);
});
