// Plays the web build in a real browser, as a phone would: Debian's chromium, headless, emulating a
// phone (405 × 720 CSS pixels, pixel ratio 2, touch). Every press, drag and tap is a touch sent
// through the browser's own input; the game's scripts only say where and when (--live-input), and
// check that each touch arrived where it was aimed.
//
//   node tests/web/browser_test.mjs [--page DIR] [--out DIR] [--chromium PATH]
//
// DIR defaults to build/web (scripts/web.sh writes it); screenshots of each step and the page's
// log go to --out (default build/web-test). The browser is found on PATH as chromium, or given by
// --chromium or GOO_CHROMIUM. Exit code 0 when every check passed.
import { chromium } from 'playwright-core';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { contentType, findChromium, quietBrowserArgs, repeatable, requirePage, siteFile } from './page_site.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const options = { page: path.join(root, 'build/web'), out: path.join(root, 'build/web-test'), chromium: process.env.GOO_CHROMIUM };
for (let i = 2; i < process.argv.length; i += 2) {
  const key = process.argv[i].replace(/^--/, '');
  if (!(key in options) || i + 1 >= process.argv.length) {
    console.error('usage: browser_test.mjs [--page DIR] [--out DIR] [--chromium PATH]');
    process.exit(2);
  }
  options[key] = path.resolve(process.argv[i + 1]);
}
options.chromium = findChromium(options.chromium, 'browser test');
requirePage(options.page, 'browser test');
fs.mkdirSync(options.out, { recursive: true });
// What an earlier run left: its screenshots and logs (nothing else in the folder is touched).
for (const name of fs.readdirSync(options.out))
  if (/^\d\d-.*\.png$|^\w+\.log$/.test(name)) fs.rmSync(path.join(options.out, name));

// /tests/shown/PATH is the script PATH with a tap in the screen's corner added at its end: the run
// then waits with its last scene on the screen, for a screenshot of it before the page says thanks.
const shownTail = [{ pointer_down: [4, 4], space: 'screen' }, { pointer_up: true }];
const server = http.createServer((request, response) => {
  let name = decodeURIComponent(new URL(request.url, 'http://page').pathname);
  if (name.startsWith('/tests/shown/')) {
    const file = path.join(root, 'tests', name.slice('/tests/shown/'.length));
    fs.readFile(file, 'utf8', (error, text) => {
      if (error || !file.startsWith(path.join(root, 'tests') + path.sep)) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, { 'Content-Type': 'application/json' });
      response.end(JSON.stringify(JSON.parse(text).concat(shownTail)));
    });
    return;
  }
  const file = siteFile(root, options.page, name);
  if (!file) {
    response.writeHead(404).end();
    return;
  }
  fs.readFile(file, (error, body) => {
    if (error) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': contentType(file), 'Cache-Control': 'no-cache' });
    response.end(body);
  });
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const site = `http://127.0.0.1:${server.address().port}/`;
const launchOptions = {
  executablePath: options.chromium,
  headless: true,
  args: quietBrowserArgs,
};
const browser = await chromium.launch(launchOptions);

const results = [];
let shots = 0;
// GOO_BROWSER_ONLY=TEXT|TEXT runs only the checks whose name holds one of the texts (while mending
// one; the checks after the first play on in the browser profile it leaves, consent given).
const only = (process.env.GOO_BROWSER_ONLY || '').split('|').filter(Boolean);
async function check(name, body) {
  if (only.length && !only.some((text) => name.includes(text))) return;
  const started = Date.now();
  try {
    const note = await body();
    results.push({ name, ok: true });
    console.log(`[browser] PASS ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)${note ? ': ' + note : ''}`);
  } catch (error) {
    results.push({ name, ok: false });
    console.log(`[browser] FAIL ${name}: ${error.message}`);
  }
  // A check that failed half-way leaves its page open, and an open page of the game holds the
  // single-tab lock the next check's page would then be refused.
  for (const page of context.pages()) await page.close();
}

// The promotion site the content names (loopback port 8642) is the promotion check's own: whatever
// else listens on that port on this machine must not hand the other checks ad ids (and with them an
// interstitial over a popup a script taps), so to them the site is down, as on a machine without it.
async function withoutPromotionSite(context) {
  await context.route('http://127.0.0.1:8642/**', (route) => route.abort('connectionrefused'));
  return context;
}

async function phone(ratio = 2, width = 405, height = 720, { promotion = false } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: ratio, isMobile: true, hasTouch: true });
  return promotion ? context : withoutPromotionSite(context);
}

async function shot(page, name) {
  const file = path.join(options.out, `${String(++shots).padStart(2, '0')}-${name}.png`);
  await page.screenshot({ path: file });
  return file;
}

async function open(context, query) {
  const page = await context.newPage();
  page.log = [];
  page.on('console', (m) => page.log.push(m.text()));
  page.on('pageerror', (e) => page.log.push('page error: ' + e.message));
  await page.goto(site + (query ? '?' + query : ''));
  return page;
}

function saveLog(page, name) {
  fs.writeFileSync(path.join(options.out, `${name}.log`), page.log.join('\n') + '\n');
}

const state = (page) =>
  page.evaluate(() => ({
    phase: goo.phase,
    code: goo.exitCode,
    wanted: goo.wanted,
    count: goo.wantedCount || 0,
    saves: goo.saves,
    failure: goo.failure,
  }));

// Waits for the run to end, performing each touch a live script asks for as it asks for it.
// `onTouch(wanted, index)` may add touches of its own before the asked one (a second finger).
async function perform(page, cdp, { onTouch, limitMs = 240000 } = {}) {
  const touches = { 1: null };
  const send = (type) =>
    cdp.send('Input.dispatchTouchEvent', {
      type,
      touchPoints: Object.entries(touches)
        .filter(([, at]) => at)
        .map(([id, at]) => ({ id: Number(id), x: at.x, y: at.y })),
    });
  const finger = {
    async down(id, x, y) {
      touches[id] = { x, y };
      await send('touchStart');
    },
    async move(id, x, y) {
      touches[id] = { x, y };
      await send('touchMove');
    },
    async up(id) {
      touches[id] = null;
      await send('touchEnd');
    },
  };
  const deadline = Date.now() + limitMs;
  let handled = 0;
  for (;;) {
    const s = await state(page);
    if (s.phase === 'ended' || s.phase === 'failed') return s;
    if (Date.now() > deadline) throw new Error(`still running after ${limitMs / 1000} s (phase ${s.phase})`);
    if (s.count <= handled) {
      await new Promise((resolve) => setTimeout(resolve, 2));
      continue;
    }
    handled = s.count;
    const w = s.wanted;
    if (onTouch) await onTouch(w, handled, finger);
    if (w.kind === 'down') await finger.down(1, w.x, w.y);
    else if (w.kind === 'move') await finger.move(1, w.x, w.y);
    else await finger.up(1);
  }
}

const audioState = (page) => page.evaluate(() => (Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'missing'));

const pointer = async (page) => {
  const [x, y, held, touches] = (await page.evaluate(() => Module.ccall('goo_web_pointer', 'string'))).split(' ').map(Number);
  return { x, y, held, touches };
};

const context = await phone(2);
const cdpOf = (page) => context.newCDPSession(page);

await check('consent, menu, level 1 and the next level, played by touch', async () => {
  const page = await open(context, `script=tests/shown/flow/loop.json&live-input&${repeatable}`);
  const cdp = await cdpOf(page);
  let levelTouches = 0;
  let secondFinger = null;
  const sound = {};
  const s = await perform(page, cdp, {
    async onTouch(w, index, finger) {
      if (w.path === 'Canvas/ConsentPopup/Panel/AcceptButton' && w.kind === 'down') {
        await shot(page, 'consent');
        // A browser driven from outside starts sound without a gesture; a phone's keeps it
        // suspended until the first tap, as it is put here.
        sound.before = await page.evaluate(() => Module.SDL2.audioContext.suspend().then(() => Module.SDL2.audioContext.state));
      }
      if (w.path === 'Canvas/MainPanel/PlayButton' && w.kind === 'down') {
        await shot(page, 'menu');
        sound.after = await audioState(page);
      }
      if (w.path === 'Canvas/LevelCompleted/Panel/NextButton' && w.kind === 'down') await shot(page, 'level-completed');
      if (w.path === '' && w.x < 10 && w.kind === 'down') await shot(page, 'level-2');
      if (w.path !== '') return;
      ++levelTouches;
      if (levelTouches === 1) await shot(page, 'level-1');
      // During the first drag a second finger lands far away for one frame: the pointer must stay
      // with the first finger (the script's own check fails the run otherwise) and the drag go on.
      if (levelTouches === 3) {
        await finger.down(2, 40, 80);
        secondFinger = await pointer(page);
      }
      if (levelTouches === 4) await finger.up(2);
      if (levelTouches === 5) await shot(page, 'dragging');
    },
  });
  saveLog(page, 'loop');
  if (s.code !== 0) throw new Error(`the run ended with exit code ${s.code}: ${page.log.filter((l) => l.includes('[error]')).slice(-3).join(' | ')}`);
  // Finger 2 landed at (40, 80) of the page's 405 × 720, near the surface's top left: the pointer
  // must not be there.
  if (!secondFinger || secondFinger.held !== 1 || Math.hypot(secondFinger.x - 40 / 405, secondFinger.y - (1 - 80 / 720)) < 0.05)
    throw new Error(`the second finger took the pointer or broke the drag: ${JSON.stringify(secondFinger)}`);
  if (s.saves < 1) throw new Error('the data folder was never saved');
  // Sound starts with the first tap, not before.
  if (sound.before !== 'suspended' || sound.after !== 'running')
    throw new Error(`the sound was ${sound.before} before the first tap and ${sound.after} after it`);
  await page.close();
  return `${levelTouches} touches in the level, ${s.saves} saves, sound ${sound.before} before the first tap`;
});

await check('the completed level is still counted after a reload, and back is the back key', async () => {
  const page = await open(context, `script=tests/web/after_reload.json&live-input&${repeatable}`);
  let backs = 0;
  const s = await perform(page, await cdpOf(page), {
    limitMs: 60000,
    // At each of the script's two taps the browser's back button is pressed first: once to open
    // the quit popup from the menu, once to close it again.
    async onTouch(w) {
      if (w.kind !== 'down') return;
      if (backs === 0) await shot(page, 'menu-after-reload');
      await page.evaluate(() => history.back());
      await page.waitForTimeout(150);
      if (++backs === 2) await shot(page, 'quit-popup');
    },
  });
  saveLog(page, 'reload');
  await page.close();
  if (s.code !== 0) throw new Error(`${page.log.filter((l) => l.includes('[error]')).slice(-2).join(' | ')}`);
});

await check('a hidden page pauses the game and credits the time away when shown again', async () => {
  const page = await open(context, `script=tests/web/pause_credit.json&live-input&${repeatable}`);
  // Headless, the browser never hides a page itself: the page is told it is hidden, as a phone's
  // browser tells it when another app comes to the front, and shown again 2.5 s later.
  const tell = (state) =>
    page.evaluate((to) => {
      Object.defineProperty(document, 'visibilityState', { value: to, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    }, state);
  const s = await perform(page, await cdpOf(page), {
    limitMs: 60000,
    async onTouch(w) {
      if (w.kind !== 'down') return;
      await tell('hidden');
      await page.waitForTimeout(2500);
      await tell('visible');
    },
  });
  saveLog(page, 'pause');
  await page.close();
  const credit = page.log.map((l) => /TimeManager: (\d+) s away in a pause/.exec(l)).find(Boolean);
  if (s.code !== 0) throw new Error(`the run ended with exit code ${s.code}`);
  if (!credit || Number(credit[1]) < 2) throw new Error(`no time away was credited for the 2.5 s hidden: ${credit ? credit[0] : 'no line'}`);
  return credit[0];
});

await check('a killed browser loses at most its last write', async () => {
  // A profile of its own on disk, so the browser can be killed and started again on it.
  const profile = fs.mkdtempSync(path.join(options.out, 'profile-'));
  const launch = () =>
    chromium.launchPersistentContext(profile, {
      ...launchOptions,
      viewport: { width: 405, height: 720 },
      deviceScaleFactor: 2,
      isMobile: true,
      hasTouch: true,
    });
  try {
    let own = await withoutPromotionSite(await launch());
    const page = await own.newPage();
    page.log = [];
    page.on('console', (m) => page.log.push(m.text()));
    await page.goto(`${site}?script=tests/web/kill_write.json&live-input&${repeatable}`);
    const cdp = await own.newCDPSession(page);
    // The script writes WebProbeSaved and waits for a touch: once a save begun after that request
    // has ended, the write is on disk.
    let s;
    for (const deadline = Date.now() + 60000; ; ) {
      s = await state(page);
      if (s.count > 0) break;
      if (Date.now() > deadline || s.phase === 'ended') throw new Error(`the script did not reach its write (phase ${s.phase})`);
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
    await page.waitForFunction((n) => goo.savedMark >= n && !goo.saving, s.count, { timeout: 10000 }).catch(() => {
      throw new Error('no save of the data folder ended within 10 s of the write');
    });
    const longest = await page.evaluate(() => goo.longestSaveMs);
    // The next write, then the browser dies at once: while saving it, or before.
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ id: 1, x: s.wanted.x, y: s.wanted.y }] });
    // The crash answers nothing; the page's end (or that of the whole browser) says it happened.
    const gone = new Promise((resolve) => {
      page.once('crash', resolve);
      own.once('close', resolve);
    });
    cdp.send('Page.crash').catch(() => {});
    await Promise.race([gone, new Promise((resolve) => setTimeout(resolve, 10000))]);
    await own.close().catch(() => {});
    own = await withoutPromotionSite(await launch());
    const again = await own.newPage();
    again.log = [];
    again.on('console', (m) => again.log.push(m.text()));
    await again.goto(`${site}?script=tests/web/kill_check.json&${repeatable}`);
    const end = await perform(again, await own.newCDPSession(again), { limitMs: 60000 });
    saveLog(again, 'kill');
    await own.close();
    if (end.code !== 0) throw new Error(`a saved write was lost: ${again.log.filter((l) => l.includes('[error]')).slice(-2).join(' | ')}`);
    return `a save takes up to ${longest.toFixed(1)} ms`;
  } finally {
    fs.rmSync(profile, { recursive: true, force: true });
  }
});

await check('the page starts offline from its service worker, and follows a turn of the phone', async () => {
  const page = await open(context, '');
  // The first load installs the worker; the page it controls is the next one.
  await page.evaluate(() => navigator.serviceWorker.ready);
  if (!(await page.evaluate(() => navigator.serviceWorker.controller !== null))) await page.reload();
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
  await context.setOffline(true);
  try {
    await page.reload();
    await page.waitForFunction(() => goo.firstFrameAt !== null || goo.phase === 'failed', null, { timeout: 30000 });
    const s = await state(page);
    if (s.phase !== 'running') throw new Error(`offline, the page ended in phase ${s.phase}: ${s.failure || ''}`);
    await page.waitForTimeout(1500);
    await shot(page, 'offline');
    // Turned on its side, the phone shows the game upright in the middle, still sharp.
    await page.setViewportSize({ width: 720, height: 405 });
    await page.waitForTimeout(500);
    const turned = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      return [c.width, c.height, parseFloat(c.style.width), parseFloat(c.style.height)];
    });
    await shot(page, 'turned');
    await page.setViewportSize({ width: 405, height: 720 });
    if (turned[3] !== 405 || turned[2] !== Math.floor((405 * 720) / 1280) || turned[0] !== turned[2] * 2 || turned[1] !== turned[3] * 2)
      throw new Error(`turned to 720 × 405, the canvas is ${turned[2]} × ${turned[3]} CSS pixels drawn at ${turned[0]} × ${turned[1]}`);
  } finally {
    await context.setOffline(false);
    saveLog(page, 'offline');
    await page.close();
  }
});

await check('a touch lands where it is aimed at pixel ratio 3', async () => {
  const dense = await phone(3, 412, 732);
  const page = await dense.newPage();
  page.log = [];
  page.on('console', (m) => page.log.push(m.text()));
  // The tab a link opens: its address is the first it asks for (this machine may not reach it).
  const opened = [];
  dense.on('request', (r) => {
    if (r.isNavigationRequest() && !r.url().startsWith(site)) opened.push(r.url());
  });
  await page.goto(`${site}?script=tests/web/consent_tap.json&live-input&${repeatable}`);
  await page.waitForFunction(() => goo.phase === 'running', null, { timeout: 30000 });
  const size = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    return [c.width, c.height, parseFloat(c.style.width), parseFloat(c.style.height)];
  });
  const s = await perform(page, await dense.newCDPSession(page), {
    limitMs: 60000,
    async onTouch(w) {
      if (w.kind === 'down') await shot(page, 'ratio-3');
    },
  });
  saveLog(page, 'ratio3');
  await dense.close();
  // The privacy button's link opened in a tab of its own.
  if (opened.length !== 1 || !/^https?:\/\//.test(opened[0]))
    throw new Error(`the privacy policy did not open one new tab with its link: ${JSON.stringify(opened)}`);
  if (s.code !== 0) throw new Error(`the tap missed: ${page.log.filter((l) => l.includes('[error]')).slice(-2).join(' | ')}`);
  if (size[0] !== size[2] * 3 || size[1] !== size[3] * 3)
    throw new Error(`the drawing surface is ${size[0]} × ${size[1]} for ${size[2]} × ${size[3]} CSS pixels: not sharp at ratio 3`);
});

// The promotion site as the content names it (loopback port 8642), answering as a server of another
// origin must: with the header that lets the page read it. It listens on a free port of its own, and
// this check's page has the content's address sent there, so nothing else on this machine's 8642
// can answer instead. `mode` 'huge' makes the remote settings larger than a text file may be.
async function withPromotionSite(mode, script) {
  const folder = path.join(root, 'tools/promo_server/sample');
  const promo = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://promo').pathname);
    const file = path.join(folder, name);
    const headers = { 'Access-Control-Allow-Origin': '*', 'Content-Type': 'text/plain' };
    if (mode === 'huge' && name.includes('appsremotesettings')) {
      response.writeHead(200, headers).end('{"unityAdsGP": "' + 'a'.repeat(2 << 20) + '"}');
      return;
    }
    fs.readFile(file, (error, body) => {
      if (error || !file.startsWith(folder + path.sep)) response.writeHead(404, headers).end();
      else response.writeHead(200, headers).end(body);
    });
  });
  await new Promise((resolve) => promo.listen(0, '127.0.0.1', resolve));
  const fresh = await phone(2, 405, 720, { promotion: true });
  await fresh.route('http://127.0.0.1:8642/**', (route) =>
    route.continue({ url: route.request().url().replace(':8642/', `:${promo.address().port}/`) }),
  );
  try {
    const page = await fresh.newPage();
    page.log = [];
    page.on('console', (m) => page.log.push(m.text()));
    await page.goto(`${site}?script=tests/web/${script}.json&${repeatable}`);
    const s = await perform(page, await fresh.newCDPSession(page), { limitMs: 60000 });
    saveLog(page, script);
    return { code: s.code, log: page.log };
  } finally {
    await fresh.close();
    await new Promise((resolve) => promo.close(resolve));
  }
}

await check('the promotion client downloads through the browser, with its size cap', async () => {
  const plain = await withPromotionSite('plain', 'promo_fetch');
  if (plain.code !== 0)
    throw new Error(`the ad ids from the remote settings were not stored: ${plain.log.filter((l) => l.includes('[error]')).slice(-2).join(' | ')}`);
  const huge = await withPromotionSite('huge', 'promo_refused');
  if (huge.code !== 0 || !huge.log.some((l) => l.includes('larger than the 1048576 bytes')))
    throw new Error(`a remote settings file past the cap was not refused with its reason (exit ${huge.code})`);
});

await check('a browser without WebGL or without WebAssembly is told which', async () => {
  // Each is taken away before the page's own code runs, as a browser without it would be.
  for (const [remove, word] of [
    [() => (HTMLCanvasElement.prototype.getContext = () => null), 'WebGL'],
    [() => delete window.WebAssembly, 'WebAssembly'],
  ]) {
    const lacking = await browser.newContext();
    await lacking.addInitScript(remove);
    const page = await lacking.newPage();
    await page.goto(site);
    await page.waitForFunction(() => goo.phase === 'failed' || goo.phase === 'running', null, { timeout: 30000 });
    const text = await page.evaluate(() => (goo.phase === 'failed' ? document.getElementById('message-text').textContent : ''));
    await shot(page, 'no-' + word.toLowerCase());
    await lacking.close();
    if (!text.includes(word)) throw new Error(`without ${word} the page said "${text}"`);
  }
});

await browser.close();
server.close();
const failed = results.filter((r) => !r.ok).length;
console.log(`[browser] ${results.length - failed} passed, ${failed} failed; screenshots and logs in ${options.out}`);
process.exit(failed === 0 ? 0 : 1);
