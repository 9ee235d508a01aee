// Debian's chromium, headless, driven over its DevTools pipe (fds 3 and 4,
// one JSON message per NUL-ended chunk): pages load as a player's browser
// loads them, with no package beyond the browser. Null (the test skipped,
// saying why) where chromium is not installed, except in CI, where dev.sh
// installs it and its absence is a fault.
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { until } = require('./until');

function findChromium() {
  for (const dir of (process.env.PATH || '').split(path.delimiter))
    for (const name of ['chromium', 'chromium-browser']) {
      const file = path.join(dir, name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch (e) {
        // not here
      }
    }
  return null;
}

async function openBrowser(t) {
  const exe = findChromium();
  if (!exe) {
    assert.notStrictEqual(process.env.CI, 'true', 'chromium is not installed (dev.sh installs it)');
    t.skip('chromium is not installed (dev.sh installs it)');
    return null;
  }
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-chromium-'));
  const child = spawn(exe, ['--headless=new', '--remote-debugging-pipe', '--no-sandbox', '--disable-gpu', '--no-first-run',
    '--no-default-browser-check', '--disable-extensions', '--disable-background-networking', `--user-data-dir=${profile}`, 'about:blank'],
  { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'], detached: true });
  let stderr = '';
  child.stderr.on('data', (chunk) => (stderr = (stderr + chunk).slice(-4000)));
  const exited = new Promise((resolve) => child.on('exit', resolve));
  // Its helpers (renderers, the zygote) are of its process group: they go
  // with it, and write no more into the profile as it is removed.
  t.after(async () => {
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch (e) {
      // gone already
    }
    await exited;
    await until(() => {
      try {
        process.kill(-child.pid, 0);
        return false;
      } catch (e) {
        return true;
      }
    }, 10000);
    fs.rmSync(profile, { recursive: true, force: true, maxRetries: 5 });
  });

  let nextId = 1;
  const pending = new Map();
  const listeners = new Set();
  let buffer = '';
  child.stdio[4].on('data', (chunk) => {
    buffer += chunk;
    let end;
    while ((end = buffer.indexOf('\0')) >= 0) {
      const message = JSON.parse(buffer.slice(0, end));
      buffer = buffer.slice(end + 1);
      if (message.id && pending.has(message.id)) {
        const { resolve, reject, method } = pending.get(message.id);
        pending.delete(message.id);
        if (message.error) reject(new Error(`${method}: ${message.error.message}`));
        else resolve(message.result);
      } else for (const listener of listeners) listener(message);
    }
  });
  exited.then((code) => {
    for (const { reject } of pending.values()) reject(new Error(`chromium ended (${code}): ${stderr}`));
    pending.clear();
  });
  const send = (method, params = {}, sessionId) =>
    new Promise((resolve, reject) => {
      const id = nextId++;
      pending.set(id, { resolve, reject, method });
      child.stdio[3].write(`${JSON.stringify({ id, method, params, ...(sessionId ? { sessionId } : {}) })}\0`);
    });
  const once = (method, sessionId) =>
    new Promise((resolve) => {
      const listener = (message) => {
        if (message.method === method && message.sessionId === sessionId) {
          listeners.delete(listener);
          resolve(message.params);
        }
      };
      listeners.add(listener);
    });

  // A tab of its own, at a width and language: { evaluate, load, click, screenshot }.
  async function page({ width, height, language }) {
    const { browserContextId } = await send('Target.createBrowserContext');
    const { targetId } = await send('Target.createTarget', { url: 'about:blank', browserContextId });
    const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
    const call = (method, params) => send(method, params, sessionId);
    // What the page's console and scripts complain of (a script the
    // site's policy refused, an exception), for the test to read.
    const complaints = [];
    listeners.add((message) => {
      if (message.sessionId !== sessionId) return;
      if (message.method === 'Runtime.exceptionThrown') complaints.push(JSON.stringify(message.params.exceptionDetails));
      // The browser's own ask for an icon the site has none of aside.
      const { entry } = message.params;
      if (message.method === 'Log.entryAdded' && entry.level === 'error' && !/\/favicon\.ico$/.test(entry.url || ''))
        complaints.push(`${entry.text} ${entry.url || ''}`);
      if (message.method === 'Runtime.consoleAPICalled' && message.params.type === 'error') complaints.push(JSON.stringify(message.params.args));
    });
    await call('Page.enable');
    await call('Runtime.enable');
    await call('Log.enable');
    await call('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: width < 600 });
    await call('Emulation.setFocusEmulationEnabled', { enabled: true });
    const { userAgent } = await send('Browser.getVersion');
    await call('Network.setUserAgentOverride', { userAgent, acceptLanguage: language });
    await call('Emulation.setLocaleOverride', { locale: language.split(',')[0] });
    const evaluate = async (expression) => {
      const { result, exceptionDetails } = await call('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true, userGesture: true });
      if (exceptionDetails) throw new Error(`${expression}: ${JSON.stringify(exceptionDetails.exception || exceptionDetails)}`);
      return result.value;
    };
    return {
      browserContextId,
      complaints,
      evaluate,
      async load(url, ready) {
        const loaded = once('Page.loadEventFired', sessionId);
        await call('Page.navigate', { url });
        await loaded;
        assert.ok(await until(() => evaluate(ready), 20000), `${url}: the page never showed ${ready}`);
      },
      // A press of the mouse at the middle of the element, as a player's.
      async click(selector) {
        const box = await evaluate(`(() => { const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 2 }; })()`);
        for (const type of ['mousePressed', 'mouseReleased'])
          await call('Input.dispatchMouseEvent', { type, x: box.x, y: box.y, button: 'left', clickCount: 1 });
      },
      async screenshot(file) {
        const { data } = await call('Page.captureScreenshot', { format: 'png', captureBeyondViewport: true,
          clip: { x: 0, y: 0, width, height: Math.max(height, await evaluate('document.documentElement.scrollHeight')), scale: 1 } });
        fs.writeFileSync(file, Buffer.from(data, 'base64'));
      },
    };
  }
  return { send, page };
}

module.exports = { openBrowser, findChromium };
