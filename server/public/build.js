// The shared-build page: /build.html?id=N reads build N from the API and shows
// its record. Every value is escaped before it reaches the page.
(function (root) {
  'use strict';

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

  // reply: the API's { data: { id, attributes } } for one build.
  function renderBuild(reply) {
    const item = reply && reply.data;
    if (!item || typeof item !== 'object' || !item.attributes) return '<p class="note">This build does not exist.</p>';
    const a = item.attributes;
    let record = null;
    try {
      record = JSON.parse(a.buildinfo);
    } catch (e) {
      record = null;
    }
    const out = [];
    out.push(`<h1>${escapeHtml(a.character)} <span class="id">#${escapeHtml(item.id)}</span></h1>`);
    if (a.verified) out.push('<p class="badge">Verified</p>');
    if (a.CNtitle) out.push(`<h2>${escapeHtml(a.CNtitle)}</h2>`);
    if (a.CNinfo) out.push(`<p class="info">${escapeHtml(a.CNinfo)}</p>`);
    if (!record || typeof record !== 'object' || Array.isArray(record)) {
      out.push('<p class="note">The record of this build cannot be read.</p>');
      return out.join('\n');
    }
    out.push('<table><tbody>');
    for (const [key, value] of Object.entries(record))
      out.push(`<tr><th>${escapeHtml(key)}</th><td>${escapeHtml(typeof value === 'object' ? JSON.stringify(value) : value)}</td></tr>`);
    out.push('</tbody></table>');
    return out.join('\n');
  }

  async function show(doc, fetchFn) {
    const target = doc.getElementById('build');
    const id = buildIdFrom(doc.location.search);
    if (id === null) {
      target.innerHTML = '<p class="note">No build was named.</p>';
      return;
    }
    try {
      const response = await fetchFn(`/api/dbuilds/${id}`);
      target.innerHTML = response.ok ? renderBuild(await response.json()) : '<p class="note">This build does not exist.</p>';
    } catch (e) {
      target.innerHTML = '<p class="note">The server cannot be reached.</p>';
    }
  }

  if (typeof module !== 'undefined' && module.exports) module.exports = { escapeHtml, buildIdFrom, renderBuild };
  else show(root.document, root.fetch.bind(root));
})(typeof window !== 'undefined' ? window : globalThis);
