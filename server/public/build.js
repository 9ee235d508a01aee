// The shared-build page: /build.html?id=N reads build N from the API and shows
// it as the app shows a set-up, in the app's own names and labels (tables.js,
// written from the app's tables), with a button that copies the record for
// the app's "Paste Build". Every value is escaped before it reaches the page.
(function (root) {
  'use strict';

  const LANGS = ['en', 'zh', 'ja'];

  function escapeHtml(value) {
    return String(value)
      .replace(/&/g, '&amp;')
      .replace(/</g, '&lt;')
      .replace(/>/g, '&gt;')
      .replace(/"/g, '&quot;')
      .replace(/'/g, '&#39;');
  }

  // Build ids are whole numbers; anything else is not asked for.
  function buildIdFrom(search) {
    const id = new URLSearchParams(search).get('id');
    return id !== null && /^[0-9]{1,12}$/.test(id) ? id : null;
  }

  // The first of the browser's languages the app has tables for; English otherwise.
  function languageOf(languages) {
    for (const tag of languages || []) {
      const primary = String(tag).toLowerCase().split('-')[0];
      if (LANGS.includes(primary)) return primary;
    }
    return 'en';
  }

  // Looks a key up as the app does: the language's table, then English, then the key itself.
  function translator(tables, lang) {
    const own = (tables.langs && tables.langs[lang]) || {};
    const en = (tables.langs && tables.langs.en) || {};
    const has = (table, key) => Object.prototype.hasOwnProperty.call(table, key);
    return (key) => (has(own, key) ? own[key] : has(en, key) ? en[key] : key);
  }

  // A number as the app prints it: whole numbers plainly, a real one with at
  // least one decimal (100.0, 5.8).
  function numberText(value, integer) {
    if (typeof value !== 'number') return String(value);
    if (integer || !Number.isInteger(value)) return String(value);
    return value.toFixed(1);
  }

  function valueText(value) {
    if (value === null) return 'null';
    if (typeof value === 'object') return JSON.stringify(value);
    if (typeof value === 'number') return String(value);
    return String(value);
  }

  // A translated text with %1, %2… filled in one pass (a value holding "%2"
  // stays as it is).
  function filled(text, args) {
    return text.replace(/%([1-9])/g, (whole, n) => (Number(n) <= args.length ? args[Number(n) - 1] : whole));
  }

  // Why the app would refuse a record, as the app says it, or null: the
  // first value (in the app's order of the record's keys) of a kind its
  // field cannot hold, a name it does not know, a value none of its controls
  // could have set (tables.rules, written from the controls themselves) or a
  // piece with more sub stats on than its editor allows. written: the
  // record's text.
  function refusalOf(record, written, tables, tr) {
    const t = tables || {};
    const own = (table, key) => !!table && Object.prototype.hasOwnProperty.call(table, key);
    const kinds = t.kinds || {};
    const rules = t.rules || {};
    // A setting's name as the app's messages give it: a key's text without its colon.
    const nameOf = (parts) =>
      (parts || []).map((p) => (p.k !== undefined ? tr(p.k).replace(/[:：\s]+$/u, '') : p.t !== undefined ? p.t : '')).join('');
    const keyName = (key) => (own(t.recordNames, key) ? nameOf(t.recordNames[key]) : `"${key}"`);
    // A value as the record wrote it, cut short as the app cuts it.
    const shown = (key, v) => {
      const text = typeof v === 'number' ? numberText(v, kinds[key] !== 'real') : JSON.stringify(v);
      return text.length > 60 ? `${text.slice(0, 57)}...` : text;
    };
    // The rule's own refusal (the app's message and its bounds as the app
    // writes them), after the setting's name and the value.
    const refused = (said, args) => (said ? filled(tr(said.text), [...args, ...said.args]) : null);
    const ruleProblem = (rule, v, args) => {
      if (rule.kind === 'values') return Number.isInteger(v) && rule.values.includes(v) ? null : refused(rule.refusal, args);
      if (rule.kind === 'range') return v >= rule.min && v <= rule.max ? null : refused(rule.refusal, args);
      if (rule.kind === 'decimal') {
        if (v < rule.min) return refused(rule.refusal, args);
        if (Number(v.toFixed(rule.decimals)) !== v) return refused(rule.tooPrecise, args);
      }
      return null;
    };
    // JSON.parse reads 80.0 as 80: a whole-number field written with a
    // point or an exponent is found in the record's own text.
    const writtenAsReal = (key) => new RegExp(`"${key}"\\s*:\\s*-?[0-9]+(?:\\.[0-9]*|[eE])`).test(written);

    if (own(record, 'character') && record.character !== null) {
      const c = record.character;
      if (typeof c !== 'string') return filled(tr('%1 must be a text, not %2'), [nameOf([{ k: 'Character' }]), shown('character', c)]);
      if (t.characters && !own(t.characters, c)) return filled(tr('The character %1 is not one this calculator knows'), [shown('character', c)]);
    }
    const on = {};
    for (const key of Object.keys(kinds)) {
      if (key === 'character' || !own(record, key) || record[key] === null) continue;
      const v = record[key];
      const args = [keyName(key), shown(key, v)];
      const kind = kinds[key];
      if (kind === 'bool' && typeof v !== 'boolean') return filled(tr('%1 must be on or off (true or false), not %2'), args);
      if (kind === 'int' && (!Number.isInteger(v) || writtenAsReal(key)))
        return filled(tr('%1 must be a whole number, not %2'), typeof v === 'number' ? [args[0], numberText(v, false)] : args);
      if (kind === 'real' && typeof v !== 'number') return filled(tr('%1 must be a number, not %2'), args);
      if (kind === 'text' && typeof v !== 'string') return filled(tr('%1 must be a text, not %2'), args);
      if (key === 'weapon' && t.weapons && !own(t.weapons, v)) return filled(tr('The weapon %1 is not one this calculator knows'), [args[1]]);
      if ((key === 'artifactAselect' || key === 'artifactBselect') && t.sets && !own(t.sets, v))
        return filled(tr('The artifact set %1 is not one this calculator knows'), [args[1]]);
      if (own(rules, key)) {
        const why = ruleProblem(rules[key], v, args);
        if (why !== null) return why;
      }
      const piece = /^stat([1-9])[A-Za-z]+On$/.exec(key);
      const pieces = t.pieces || [];
      if (piece && v === true && t.subStatsOnAtMost !== undefined && pieces[piece[1] - 1]) {
        on[piece[1]] = (on[piece[1]] || 0) + 1;
        if (on[piece[1]] > t.subStatsOnAtMost)
          return filled(tr('%1 has %2 sub stats switched on: at most %3 are possible'),
            [nameOf([pieces[piece[1] - 1].name]), String(on[piece[1]]), String(t.subStatsOnAtMost)]);
      }
    }
    return null;
  }

  // A page for one reply of /api/dbuilds/N. tables: tables.js; lang: en, zh or ja.
  function renderBuild(reply, tables, lang) {
    const t = tables || {};
    const tr = translator(t, lang || 'en');
    const e = (key) => escapeHtml(tr(key));
    const item = reply && reply.data;
    if (!item || typeof item !== 'object' || !item.attributes) return `<p class="note">${e('This build does not exist.')}</p>`;
    const a = item.attributes;
    let record = null;
    try {
      record = JSON.parse(a.buildinfo);
    } catch (err) {
      record = null;
    }
    const readable = record !== null && typeof record === 'object' && !Array.isArray(record);
    const used = new Set();
    const has = (key) => readable && Object.prototype.hasOwnProperty.call(record, key);
    const take = (key) => {
      used.add(key);
      return record[key];
    };
    // A name from one of the tables, or the value as it stands when the
    // tables do not know it.
    const named = (table, value) => {
      const entry = table && typeof value === 'string' && Object.prototype.hasOwnProperty.call(table, value) ? table[value] : null;
      return escapeHtml(entry ? tr(entry.k) : valueText(value));
    };
    const label = (parts, own) =>
      (parts || [])
        .map((p) => {
          if (p.k !== undefined) return e(p.k);
          if (p.t !== undefined) return escapeHtml(p.t);
          if (p.f === undefined) return '';
          const v = readable ? record[p.f] : undefined;
          if (p.v) return escapeHtml(Object.prototype.hasOwnProperty.call(p.v, String(v)) ? p.v[String(v)] : '?');
          return escapeHtml(number(p.f, v));
        })
        .join('');
    const row = (text) => `<li>${text}</li>`;
    const kinds = t.kinds || {};
    const number = (key, v) => numberText(v, kinds[key] !== 'real');

    const out = [];
    const character = has('character') ? take('character') : a.character;
    out.push(`<h1>${named(t.characters, character)} <span class="id">#${escapeHtml(item.id)}</span></h1>`);
    const marks = [];
    if (a.verified) marks.push(`<span class="badge">${e('Verified')}</span>`);
    if (a.official) marks.push(`<span class="badge official">${e('Official')}</span>`);
    if (marks.length) out.push(`<p class="marks">${marks.join(' ')}</p>`);
    if (a.CNtitle) out.push(`<h2>${escapeHtml(a.CNtitle)}</h2>`);
    if (a.CNinfo) out.push(`<p class="info">${escapeHtml(a.CNinfo)}</p>`);
    // Copy build still copies a record the app will refuse as it stands: the
    // player reads first that the app will not take it.
    const refusal = readable ? refusalOf(record, a.buildinfo, t, tr) : null;
    if (refusal !== null) out.push(`<p class="note refused" id="refused">${escapeHtml(filled(tr('The app will refuse this build: %1'), [refusal]))}</p>`);
    // Only a record the app can read is worth its "Paste Build".
    if (readable) {
      const hint = escapeHtml(tr('Then press %1 in the app.')).replace('%1', `<b>${e('Paste Build')}</b>`);
      out.push(`<div class="copy"><button type="button" id="copy-build">${e('Copy build')}</button> <span class="hint">${hint}</span>` +
        `<p id="copy-status" class="note" role="status"></p></div>`);
    }
    if (!readable) {
      out.push(`<p class="note">${e("The rest of this build's record cannot be read.")}</p>`);
      return out.join('\n');
    }

    const section = (title, body) => (body.length ? `<section><h3>${title}</h3><ul>${body.join('')}</ul></section>` : '');
    const cardRows = (sliders) =>
      (sliders || []).filter((s) => has(s.key)).map((s) => row(`${label(s.label)}: ${escapeHtml(number(s.key, take(s.key)))}`));

    const titles = t.titles || {};
    const titleOf = (key, fallback) => (titles[key] ? e(titles[key].k) : e(fallback));
    const cards = [];
    cards.push(section(titleOf('character', 'Character'), cardRows(t.characterCard)));

    const weaponRows = [];
    if (has('weapon')) weaponRows.push(row(`<b>${named(t.weapons, take('weapon'))}</b>`));
    weaponRows.push(...cardRows(t.weaponCard));
    cards.push(section(titleOf('weapon', 'Weapon'), weaponRows));

    const artifactRows = [];
    for (const slot of ['artifactAselect', 'artifactBselect']) if (has(slot)) artifactRows.push(row(`<b>${named(t.sets, take(slot))}</b>`));
    cards.push(section(titleOf('artifact', 'Artifact'), artifactRows));
    if (cards.some(Boolean)) out.push(`<div class="cards">${cards.join('')}</div>`);

    const pieceLabels = t.pieceLabels || {};
    const pieces = [];
    (t.pieces || []).forEach((piece, index) => {
      const n = index + 1;
      const facts = [];
      if (has(piece.star)) facts.push(`${pieceLabels.star ? e(pieceLabels.star.k) : 'Star'}: ${escapeHtml(number(piece.star, take(piece.star)))}`);
      if (has(piece.level)) facts.push(`${pieceLabels.level ? e(pieceLabels.level.k) : 'Lv'}: ${escapeHtml(number(piece.level, take(piece.level)))}`);
      let main = piece.fixed ? e(piece.fixed.k) : '';
      if (piece.category && has(piece.category)) {
        const code = take(piece.category);
        const stat = piece.mainStats && Object.prototype.hasOwnProperty.call(piece.mainStats, String(code)) ? piece.mainStats[String(code)] : null;
        main = stat ? e(stat.k) + (stat.percent ? '%' : '') : escapeHtml(valueText(code));
      }
      const subs = [];
      for (const sub of t.subStats || []) {
        const on = `stat${n}${sub.name}On`;
        const amount = `stat${n}${sub.name}`;
        if (has(on)) used.add(on);
        if (has(amount)) used.add(amount);
        if (record[on] === true && has(amount))
          subs.push(`<li>${e(sub.label.k)} <span class="num">${escapeHtml(numberText(record[amount], sub.integer))}${sub.percent ? '%' : ''}</span></li>`);
      }
      if (!facts.length && !subs.length && !(piece.category && has(piece.category))) return;
      pieces.push(`<div class="piece"><h4>${e(piece.name.k)} ${main ? `<span class="main">${main}</span>` : ''}</h4>` +
        `<p class="facts">${facts.join(' · ')}</p>${subs.length ? `<ul>${subs.join('')}</ul>` : ''}</div>`);
    });
    if (pieces.length) out.push(`<section class="pieces">${pieces.join('')}</section>`);

    // The tiles: a switch shows when it is on, and a value beside switches
    // when one of the switches just before it is on (Bennet's burst level
    // with his burst or his first constellation); a tile's values without
    // switches (the enemy) always show, a line each.
    for (const tile of t.tiles || []) {
      for (const group of tile.groups || []) for (const c of group.controls || []) used.add(c.key);
      if (tile.character && character !== tile.character) continue;
      const rows = [];
      let heading = null;
      for (const group of tile.groups || []) {
        if (group.heading) {
          heading = label(group.heading);
          continue;
        }
        const present = group.controls.filter((c) => has(c.key));
        const switched = present.some((c) => c.kind === 'flag');
        const parts = [];
        let runOn = !switched;
        let afterValue = false;
        for (const c of present) {
          if (c.kind === 'flag') {
            if (afterValue) runOn = false;
            afterValue = false;
            if (record[c.key] !== true) continue;
            runOn = true;
            parts.push(`<span class="chip">${label(c.label, c.key)}</span>`);
            continue;
          }
          afterValue = true;
          if (!runOn) continue;
          const v = record[c.key];
          const shown = c.items && Object.prototype.hasOwnProperty.call(c.items, String(v)) ? label(c.items[String(v)]) : null;
          const text = label(c.label, c.key);
          if (shown !== null) parts.push(`${text}${shown}`);
          else if (c.label.some((p) => p.f === c.key)) parts.push(text);
          else parts.push(`${text} ${escapeHtml(number(c.key, v))}`);
        }
        if (!parts.length) continue;
        if (heading !== null) {
          rows.push(`<li class="sub">${heading}</li>`);
          heading = null;
        }
        if (switched) rows.push(row(parts.join(' · ')));
        else rows.push(...parts.map(row));
      }
      out.push(section(e(tile.title.k), rows));
    }

    // Keys the tables do not know, shown as they stand.
    const rest = Object.keys(record).filter((k) => !used.has(k) && k !== 'character');
    for (const k of rest) used.add(k);
    out.push(section(e('Other values'), rest.map((k) => row(`${escapeHtml(k)}: ${escapeHtml(valueText(record[k]))}`))));
    return out.filter(Boolean).join('\n');
  }

  // Puts text on the clipboard: the Clipboard API, else the selection's copy.
  async function copyText(doc, text) {
    const nav = doc.defaultView && doc.defaultView.navigator;
    if (nav && nav.clipboard && nav.clipboard.writeText) {
      try {
        await nav.clipboard.writeText(text);
        return true;
      } catch (err) {
        // refused: try the older way
      }
    }
    const area = doc.createElement('textarea');
    area.value = text;
    area.setAttribute('readonly', '');
    area.className = 'offscreen';
    doc.body.appendChild(area);
    area.select();
    let done = false;
    try {
      done = doc.execCommand('copy');
    } catch (err) {
      done = false;
    }
    area.remove();
    return done;
  }

  // A server that cannot answer now is asked again: after its Retry-After
  // (seconds, or a date) kept within 1 s to a minute, or without one after a
  // pause that doubles from 2 s to 30 s. Whole seconds, for the countdown.
  function retryDelay(retryAfter, attempt, now) {
    const text = retryAfter === null || retryAfter === undefined ? '' : String(retryAfter).trim();
    let seconds = null;
    if (/^[0-9]+$/.test(text)) seconds = Number(text);
    else if (/^[A-Z][a-z]{2}, [0-9]{2} [A-Z][a-z]{2} [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} GMT$/.test(text)) {
      const at = Date.parse(text);
      if (!Number.isNaN(at)) seconds = Math.ceil((at - now) / 1000);
    }
    if (seconds === null) return Math.min(30, 2 * 2 ** Math.min(attempt, 4));
    return Math.min(60, Math.max(1, seconds));
  }

  // A reply that has not come whole within this is a server that cannot answer now.
  const ANSWER_BOUND_MS = 10000;

  // One ask of /api/dbuilds/N: { kind: 'build', reply }, 'missing' (no such
  // build; an id no build can have is refused 400), 'refused' (any other
  // 4xx), or 'busy' / 'unreachable' with the server's Retry-After, to ask again.
  async function askBuild(fetchFn, id) {
    const controller = typeof AbortController === 'function' ? new AbortController() : null;
    let late = false;
    const timer = setTimeout(() => {
      late = true;
      if (controller) controller.abort();
    }, ANSWER_BOUND_MS);
    try {
      const response = await fetchFn(`/api/dbuilds/${id}`, controller ? { signal: controller.signal } : {});
      const status = response.status;
      if (status === 404 || status === 400) return { kind: 'missing' };
      if (status === 408 || status === 425 || status === 429 || status >= 500)
        return { kind: 'busy', retryAfter: response.headers.get('Retry-After') };
      if (!response.ok) return { kind: 'refused' };
      // A 200 cut short or not the API's JSON (a proxy's page) is no answer yet.
      try {
        return { kind: 'build', reply: await response.json() };
      } catch (err) {
        return { kind: 'busy', retryAfter: null };
      }
    } catch (err) {
      return { kind: late ? 'busy' : 'unreachable', retryAfter: null };
    } finally {
      clearTimeout(timer);
    }
  }

  async function show(doc, fetchFn, tables, languages, sleep) {
    const lang = languageOf(languages);
    const tr = translator(tables || {}, lang);
    const pause = sleep || ((ms) => new Promise((resolve) => setTimeout(resolve, ms)));
    doc.documentElement.lang = lang;
    doc.title = `Lumivane · ${tr('Shared build')}`;
    const target = doc.getElementById('build');
    const note = (key) => `<p class="note">${escapeHtml(tr(key))}</p>`;
    const id = buildIdFrom(doc.location.search);
    if (id === null) {
      target.innerHTML = note('No build was named.');
      return;
    }
    target.innerHTML = `<p class="note" id="loading">${escapeHtml(tr('Loading…'))}</p>`;
    let reply;
    for (let attempt = 0; ; attempt++) {
      const answer = await askBuild(fetchFn, id);
      if (answer.kind === 'build') {
        reply = answer.reply;
        break;
      }
      if (answer.kind === 'missing') {
        target.innerHTML = note('This build does not exist.');
        return;
      }
      if (answer.kind === 'refused') {
        target.innerHTML = note('The server would not show this build.');
        return;
      }
      // The link is good: say why the build is not shown yet, and count down.
      const why = answer.kind === 'busy'
        ? note('The server is busy right now; the build will show as soon as it answers.')
        : note('The server cannot be reached right now; the build will show as soon as it answers.');
      target.innerHTML = `<div class="waiting" role="status">${why}<p class="note" id="retry"></p></div>`;
      const when = doc.getElementById('retry');
      for (let left = retryDelay(answer.retryAfter, attempt, Date.now()); left > 0; left--) {
        when.textContent = tr('Trying again in %1 s…').replace('%1', String(left));
        await pause(1000);
      }
      when.textContent = tr('Trying again…');
    }
    target.innerHTML = renderBuild(reply, tables, lang);
    const button = doc.getElementById('copy-build');
    if (!button) return;
    const text = reply.data.attributes.buildinfo;
    const status = doc.getElementById('copy-status');
    button.addEventListener('click', async () => {
      status.textContent = '';
      const old = doc.getElementById('copy-by-hand');
      if (old) old.remove();
      if (await copyText(doc, text)) {
        status.textContent = tr('The build is on your clipboard.');
        return;
      }
      status.textContent = tr('The build could not be copied. Select the text below and copy it.');
      const area = doc.createElement('textarea');
      area.id = 'copy-by-hand';
      area.readOnly = true;
      area.value = text;
      status.after(area);
      area.select();
    });
  }

  if (typeof module !== 'undefined' && module.exports) module.exports = { escapeHtml, buildIdFrom, renderBuild, languageOf, translator, retryDelay, show, refusalOf };
  else show(root.document, root.fetch.bind(root), root.LumivaneTables, root.navigator.languages || [root.navigator.language]);
})(typeof window !== 'undefined' ? window : globalThis);
