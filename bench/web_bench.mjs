// Figures of the web build: what the page downloads, how long it takes to start, what its frames
// cost beside the native build's, and how much memory it holds. A benchmark, not a test: it passes
// no judgement beyond printing each figure beside its goal.
//
//   node bench/web_bench.mjs [--page DIR] [--goo FILE] [--out DIR] [--chromium PATH]
//                            [--runs N] [--frame-runs N] [--native-runs N] [--levels A-B]
//                            [--only download,start,frames,memory,profile] [--from FILE]
//                            [--chromium-arg FLAG]... [--fresh-browser 0|1]
//
// --page     the built page (default build/web, written by scripts/web.sh)
// --goo      the native executable the frames are set beside (default build/release/src/goo)
// --out      where result.json and result.md go (default build/web-bench)
// --runs     start-up runs of each kind (default 5); --frame-runs browser runs of each level in
//            each mode (default 1); --native-runs native runs of each level (default 3)
// --levels   which levels to play, e.g. 1-20 (default) or 3-3
// --only     a comma list of the parts to run (default all)
// --from     measure nothing: write the report again from an earlier result.json
// --chromium-arg   one more flag for the browser, as often as needed (to try what a figure depends on)
// --fresh-browser 0|1  a new browser for each level's runs (default 1): in one browser that has already
//                  played many pages the frames come out slower (README, "Web build performance")
//
// bench/web_bench.sh builds what this needs and runs it.
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { contentType, findChromium, quietBrowserArgs, repeatable, requirePage, siteFile } from '../tests/web/page_site.mjs';
import zlib from 'node:zlib';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..');
// The browser test's driver, installed from tests/web/package-lock.json: one lock file for both.
const { chromium } = createRequire(path.join(root, 'tests/web/package.json'))('playwright-core');

const options = {
  page: path.join(root, 'build/web'),
  goo: path.join(root, 'build/release/src/goo'),
  out: path.join(root, 'build/web-bench'),
  chromium: process.env.GOO_CHROMIUM || '',
  runs: '5',
  'frame-runs': '1',
  'native-runs': '3',
  levels: '1-20',
  only: 'download,start,frames,memory,profile',
  from: '',
  'chromium-arg': [],
  'fresh-browser': '1',
};
for (let i = 2; i < process.argv.length; i += 2) {
  const key = process.argv[i].replace(/^--/, '');
  if (!(key in options) || i + 1 >= process.argv.length) {
    console.error('usage: web_bench.mjs [--page DIR] [--goo FILE] [--out DIR] [--chromium PATH] [--runs N] [--frame-runs N] [--native-runs N] [--levels A-B] [--only LIST] [--from FILE] [--chromium-arg FLAG]... [--fresh-browser 0|1]');
    process.exit(2);
  }
  if (key === 'chromium-arg') options[key].push(process.argv[i + 1]);
  else options[key] = ['page', 'goo', 'out', 'chromium', 'from'].includes(key) ? path.resolve(process.argv[i + 1]) : process.argv[i + 1];
}
const parts = new Set(options.only.split(','));
const runs = Number(options.runs);
const frameRuns = Number(options['frame-runs']);
const nativeRuns = Number(options['native-runs']);
const [firstLevel, lastLevel] = options.levels.split('-').map(Number);
options.chromium = findChromium(options.chromium, 'web bench');
requirePage(options.page, 'web bench');
fs.mkdirSync(options.out, { recursive: true });

const say = (text) => console.log(`[web-bench] ${text}`);
const median = (values) => {
  const v = [...values].sort((a, b) => a - b);
  if (!v.length) return NaN;
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
};
const max = (values) => (values.length ? Math.max(...values) : NaN);
const fixed = (v, digits = 1) => (Number.isFinite(v) ? v.toFixed(digits) : '–');
const mb = (bytes) => (bytes / 1e6).toFixed(2);
const result = {
  when: new Date().toISOString(),
  machine: {
    cpus: os.cpus().length,
    model: os.cpus()[0]?.model,
    // The cores this process (and so the browser and the native runs) may use.
    affinity: (() => {
      try {
        return execFileSync('taskset', ['-pc', String(process.pid)], { encoding: 'utf8' }).trim().replace(/.*: /, '');
      } catch {
        return 'unknown';
      }
    })(),
    memoryGiB: +(os.totalmem() / 2 ** 30).toFixed(1),
    chromium: '',
    webgl: '',
  },
  goals: { downloadCompressedMB: 8, startMs: 2000, frameRatio: 2, memoryMB: 150 },
  settings: { runs, frameRuns, nativeRuns, chromiumArgs: options['chromium-arg'].join(' '), freshBrowser: options['fresh-browser'] === '1' },
};
if (options.from) {
  Object.assign(result, JSON.parse(fs.readFileSync(options.from, 'utf8')));
  parts.clear();
}

// ---- the page's files ----------------------------------------------------------------------------

// Everything the page loads, as the offline copy lists it, and the worker itself.
const pageFiles = [
  'index.html',
  'app.js',
  'sw.js',
  'manifest.webmanifest',
  'goo.js',
  'goo.wasm',
  'goo.data',
  ...fs
    .readdirSync(path.join(options.page, 'icons'))
    .sort()
    .map((n) => 'icons/' + n),
];

if (parts.has('download')) {
  say('download: compressing the page\'s files');
  const rows = pageFiles.map((name) => {
    const body = fs.readFileSync(path.join(options.page, name));
    return {
      name,
      raw: body.length,
      gzip9: zlib.gzipSync(body, { level: 9 }).length,
      // zlib's brotli is Google's library, the one the brotli tool is built on, at its highest setting.
      brotli11: zlib.brotliCompressSync(body, {
        params: {
          [zlib.constants.BROTLI_PARAM_QUALITY]: 11,
          [zlib.constants.BROTLI_PARAM_LGWIN]: 24,
          [zlib.constants.BROTLI_PARAM_SIZE_HINT]: body.length,
        },
      }).length,
    };
  });
  const total = rows.reduce((t, r) => ({ raw: t.raw + r.raw, gzip9: t.gzip9 + r.gzip9, brotli11: t.brotli11 + r.brotli11 }), { raw: 0, gzip9: 0, brotli11: 0 });
  result.download = { files: rows, total };
}

// ---- the server ----------------------------------------------------------------------------------

// The page at /, the play scripts at /tests/, scripts made here at /made/. Cross-origin isolation
// only buys the page a 5 µs clock (100 µs without), which the game's frame times need; nothing the
// page loads comes from elsewhere, so it changes nothing else.
const madeScripts = {};
const served = {};
const server = http.createServer((request, response) => {
  const name = decodeURIComponent(new URL(request.url, 'http://page').pathname);
  const headers = (file) => ({
    'Content-Type': contentType(file),
    'Cache-Control': 'no-cache',
    'Cross-Origin-Opener-Policy': 'same-origin',
    'Cross-Origin-Embedder-Policy': 'require-corp',
  });
  const send = (file, body) => {
    const key = name === '/' ? 'index.html' : name.slice(1);
    served[key] = (served[key] || 0) + body.length;
    response.writeHead(200, headers(file));
    response.end(body);
  };
  if (name.startsWith('/made/') && madeScripts[name.slice(6)]) {
    send(name, madeScripts[name.slice(6)]);
    return;
  }
  const file = siteFile(root, options.page, name);
  if (!file) {
    response.writeHead(404).end();
    return;
  }
  fs.readFile(file, (error, body) => (error ? response.writeHead(404).end() : send(file, body)));
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const site = `http://127.0.0.1:${server.address().port}/`;

const launchOptions = {
  executablePath: options.chromium,
  headless: true,
  args: [
    ...quietBrowserArgs,
    // performance.memory in bytes rather than rounded to coarse buckets.
    '--enable-precise-memory-info',
    ...options['chromium-arg'],
  ],
};
let browser = await chromium.launch(launchOptions);
result.machine.chromium = browser.version();

// Watches the page from its first script on, without touching the game: every animation frame's
// interval (a frame later than 25 ms missed a 60 Hz vsync), the first animation frame after the
// game's first frame (by then that frame was handed to the compositor), and the peak WebAssembly
// memory and JS heap, read every 30 animation frames and once more when asked.
const watcher = () => {
  const b = (window.__bench = { frames: 0, late: 0, last: null, shownAt: null, wasmPeak: 0, jsPeak: 0 });
  b.sample = () => {
    const heap = window.Module && window.Module.HEAP8;
    if (heap) b.wasmPeak = Math.max(b.wasmPeak, heap.length);
    if (performance.memory) b.jsPeak = Math.max(b.jsPeak, performance.memory.usedJSHeapSize);
  };
  const loop = () => {
    const now = performance.now();
    if (b.last !== null) {
      ++b.frames;
      if (now - b.last > 25) ++b.late;
    }
    b.last = now;
    if (b.shownAt === null && window.goo && goo.firstFrameAt !== null && now > goo.firstFrameAt) b.shownAt = now;
    if (b.frames % 30 === 0) b.sample();
    requestAnimationFrame(loop);
  };
  requestAnimationFrame(loop);
};

function phone(ratio = 2) {
  return browser.newContext({ viewport: { width: 405, height: 720 }, deviceScaleFactor: ratio, isMobile: true, hasTouch: true });
}

async function open(context, query) {
  const page = await context.newPage();
  page.lines = [];
  page.on('console', (m) => page.lines.push(m.text()));
  page.on('pageerror', (e) => page.lines.push('page error: ' + e.message));
  await page.addInitScript(watcher);
  await page.goto(site + (query ? '?' + query : ''));
  return page;
}

async function waitFor(page, test, arg, limitMs) {
  await page.waitForFunction(test, arg, { timeout: limitMs, polling: 50 });
}

// The game's --trace-timing lines, as bench/startup_bench.cpp reads them.
function parseTrace(lines) {
  const t = { marks: {}, scenes: [], frames: null, clockMarkMs: null };
  for (const line of lines) {
    let m;
    if ((m = /timing: clock mark at monotonic (\d+) us/.exec(line))) t.clockMarkMs = Number(m[1]) / 1000;
    else if ((m = /timing: scene (-?\d+) "([^"]*)" swapped in ([\d.]+) ms \(read ([\d.]+), old scene freed ([\d.]+), built ([\d.]+)\) at ([\d.]+) ms/.exec(line)))
      t.scenes.push({ index: Number(m[1]), name: m[2], swapMs: +m[3], readMs: +m[4], freeMs: +m[5], buildMs: +m[6], swappedAt: +m[7], firstFrameAt: null });
    else if ((m = /timing: scene (-?\d+) "([^"]*)" first frame at ([\d.]+) ms \(the frame took ([\d.]+) ms, ([\d.]+) of it/.exec(line))) {
      const s = [...t.scenes].reverse().find((x) => x.index === Number(m[1]) && x.firstFrameAt === null);
      if (s) Object.assign(s, { firstFrameAt: +m[3], frameMs: +m[4], frameSwapMs: +m[5] });
    } else if ((m = /timing: frames (\d+) \(play\), median ([\d.]+) ms, p99 ([\d.]+) ms, worst ([\d.]+) ms at frame (\d+)/.exec(line)))
      t.frames = { frames: +m[1], median: +m[2], p99: +m[3], worst: +m[4], worstAt: +m[5] };
    else if ((m = /timing: (.+) at ([\d.]+) ms$/.exec(line)) && !/peak RSS/.test(line)) t.marks[m[1]] = +m[2];
  }
  return t;
}

// ---- start ---------------------------------------------------------------------------------------

// One start of the page at `query`, up to the menu's first frame. Times are ms from the navigation's
// start: the game's clock is the page's performance.now(), so its trace lines are placed on the
// same line by adding the clock mark.
async function startOnce(context, query, { untilMenuOf = 1, keepOpen = null } = {}) {
  const page = await open(context, query);
  await waitFor(page, () => window.__bench.shownAt !== null || (window.goo && (goo.phase === 'failed' || goo.phase === 'ended')), null, 120000);
  // The menu's first frame is told at the end of the frame after it; a splash path takes seconds.
  for (const deadline = Date.now() + 60000; ; ) {
    const t = parseTrace(page.lines);
    if (t.scenes.some((s) => s.index === untilMenuOf && s.firstFrameAt !== null)) break;
    if (Date.now() > deadline) throw new Error(`no first frame of scene ${untilMenuOf}: ${page.lines.filter((l) => /error/.test(l)).slice(-3).join(' | ')}`);
    await page.waitForTimeout(20);
  }
  const page_ = await page.evaluate(() => {
    const res = {};
    for (const e of performance.getEntriesByType('resource')) {
      const name = new URL(e.name).pathname.replace(/^\//, '');
      res[name] = { start: e.startTime, end: e.responseEnd, transfer: e.transferSize, body: e.encodedBodySize, worker: e.workerStart > 0 };
    }
    const nav = performance.getEntriesByType('navigation')[0];
    return {
      startedAt: goo.startedAt,
      firstFrameAt: goo.firstFrameAt,
      shownAt: window.__bench.shownAt,
      controlled: navigator.serviceWorker ? navigator.serviceWorker.controller !== null : false,
      navEnd: nav ? nav.responseEnd : null,
      navWorker: nav ? nav.workerStart > 0 : false,
      resources: res,
    };
  });
  const t = parseTrace(page.lines);
  if (keepOpen) await keepOpen(page);
  await page.close();
  const at = (ms) => (t.clockMarkMs === null || ms === undefined || ms === null ? null : t.clockMarkMs + ms);
  const menu = t.scenes.find((s) => s.index === untilMenuOf);
  // The launch path's deliberate waits taken out, as bench/startup_bench.cpp does natively: up to
  // the first scene's first frame, then for each scene to the menu its swap and its first frame.
  let withoutWaits = at(t.scenes[0].firstFrameAt);
  for (let i = 1; i < t.scenes.length && t.scenes[i - 1] !== menu; ++i)
    withoutWaits += t.scenes[i].swapMs + Math.max(0, t.scenes[i].frameMs - t.scenes[i].frameSwapMs);
  const r = page_.resources;
  return {
    controlled: page_.controlled && page_.navWorker,
    html: page_.navEnd,
    appStarted: page_.startedAt,
    wasmLoaded: r['goo.wasm']?.end,
    dataLoaded: r['goo.data']?.end,
    codeLoaded: r['goo.js']?.end,
    clockMark: t.clockMarkMs,
    storeReady: at(t.marks['store and log ready']),
    windowReady: at(t.marks['window ready']),
    audioReady: at(t.marks['audio ready']),
    engineReady: at(t.marks['engine ready']),
    firstSceneSwap: t.scenes[0].swapMs,
    firstSceneRead: t.scenes[0].readMs,
    firstSceneBuilt: at(t.scenes[0].swappedAt),
    menuFrameMs: menu.frameMs,
    menuFrameEnd: at(menu.firstFrameAt),
    shownAt: page_.shownAt,
    withoutWaits,
    wallToMenu: at(menu.firstFrameAt),
    resources: r,
  };
}

// The stages of a start, each the median over the runs.
const stageNames = [
  ['html', 'index.html received'],
  ['appStarted', 'app.js running'],
  ['wasmLoaded', 'goo.wasm received'],
  ['dataLoaded', 'goo.data received'],
  ['codeLoaded', 'goo.js received'],
  ['clockMark', 'module compiled and instantiated (the game\'s clock mark)'],
  ['storeReady', 'store and log ready'],
  ['windowReady', 'window (WebGL canvas) ready'],
  ['audioReady', 'audio ready'],
  ['engineReady', 'engine ready'],
  ['firstSceneBuilt', 'first scene read and built'],
  ['menuFrameEnd', 'end of the menu\'s first frame (the launch path: waits included)'],
  ['shownAt', 'the animation frame after the first scene\'s first frame (that frame handed on)'],
];
const summarise = (list) => {
  const out = { runs: list.length };
  for (const [key] of stageNames) out[key] = median(list.map((x) => x[key]).filter((v) => v !== null && v !== undefined));
  for (const key of ['withoutWaits', 'wallToMenu', 'menuFrameMs', 'firstSceneSwap', 'firstSceneRead'])
    out[key] = median(list.map((x) => x[key]));
  out.menuFrameEndMax = max(list.map((x) => x.menuFrameEnd));
  out.controlled = list.filter((x) => x.controlled).length;
  return out;
};

if (parts.has('start')) {
  result.start = {};
  // Cold: a fresh browser profile each time, so nothing is cached and no worker is installed.
  for (const [kind, query, untilMenuOf] of [
    ['menu', 'scene=1&trace-timing', 1],
    ['launch', 'trace-timing&script=made/to_menu.json', 1],
  ]) {
    if (kind === 'launch') {
      // The first launch as a player makes it: consent asked and accepted by the script, the splash,
      // the loading scene, the menu; then the run ends.
      const loop = JSON.parse(fs.readFileSync(path.join(root, 'tests/flow/loop.json'), 'utf8'));
      const upTo = loop.findIndex((s) => s.until && s.until.scene === 1);
      madeScripts['to_menu.json'] = Buffer.from(JSON.stringify([...loop.slice(0, upTo + 1), { frames: 2 }, { quit: true }]));
    }
    const cold = [];
    for (let i = 0; i < runs; ++i) {
      const context = await phone();
      cold.push(await startOnce(context, query, { untilMenuOf }));
      await context.close();
    }
    // Warm: one profile; its first load installs the offline copy, and every later start is
    // served by the worker (checked for each run).
    // The launch path's later starts are a returning player's: consent was given on the first.
    const warm = [];
    const context = await phone();
    await startOnce(context, query, { untilMenuOf, keepOpen: async (page) => page.evaluate(() => navigator.serviceWorker.ready) });
    const again = query.replace(/&?script=[^&]*/, '');
    for (let i = 0; i < runs; ++i) warm.push(await startOnce(context, again, { untilMenuOf }));
    await context.close();
    result.start[kind] = { query, cold: summarise(cold), warm: summarise(warm), coldRuns: cold, warmRuns: warm };
    say(`start (${kind}): cold ${fixed(result.start[kind].cold.menuFrameEnd, 0)} ms, warm ${fixed(result.start[kind].warm.menuFrameEnd, 0)} ms to the menu's first frame (medians of ${runs})`);
  }
}

// What a first visit really transfers: the page, then the worker's install, which fetches every
// file again past the HTTP cache.
if (parts.has('download')) {
  for (const k of Object.keys(served)) delete served[k];
  const context = await phone();
  const page = await open(context, 'scene=1&frames=1');
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForTimeout(500);
  result.download.firstVisit = { ...served };
  result.download.firstVisitTotal = Object.values(served).reduce((a, b) => a + b, 0);
  result.machine.webgl = await page.evaluate(() => {
    const gl = document.createElement('canvas').getContext('webgl');
    const info = gl && gl.getExtension('WEBGL_debug_renderer_info');
    return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : gl ? gl.getParameter(gl.RENDERER) : 'none';
  });
  await context.close();
  const d = result.download;
  say(`download: ${mb(d.total.raw)} MB raw, ${mb(d.total.gzip9)} MB gzip -9, ${mb(d.total.brotli11)} MB brotli; a first visit transfers ${mb(d.firstVisitTotal)} MB uncompressed`);
}

// ---- frames --------------------------------------------------------------------------------------

function nativeLevel(n) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'goo-bench-'));
  try {
    // The level starts with the 28 balls a good pass brings, the stock its solution is made for.
    const stock = path.join(data, 'stock.json');
    fs.writeFileSync(stock, JSON.stringify([{ store_set: 'TotalBlackGoo', value: 28 }, { store_set: `LevelLoadedFirstTime${n + 1}`, value: 1 }]));
    spawnSync(options.goo, ['--headless', '--scene', '1', '--script', stock, '--data-dir', data], { encoding: 'utf8' });
    const run = spawnSync(options.goo, ['--headless', '--scene', String(n + 1), '--script', path.join(root, `tests/levels/level${n}.json`), '--trace-timing', '--data-dir', data], { encoding: 'utf8' });
    const t = parseTrace((run.stdout + run.stderr).split('\n'));
    if (run.status !== 0 || !t.frames) throw new Error(`native level ${n} ended with ${run.status}: ${run.stderr.split('\n').filter((l) => /error/.test(l)).slice(-2).join(' | ')}`);
    return t.frames;
  } finally {
    fs.rmSync(data, { recursive: true, force: true });
  }
}

async function pageRun(query, limitMs, body) {
  const context = await phone();
  try {
    const page = await open(context, query);
    const started = Date.now();
    if (body) await body(page, context);
    await waitFor(page, () => window.goo && (goo.phase === 'ended' || goo.phase === 'failed'), null, limitMs);
    const s = await page.evaluate(() => {
      window.__bench.sample();
      return { phase: goo.phase, code: goo.exitCode, failure: goo.failure, late: window.__bench.late, vsyncs: window.__bench.frames, wasmPeak: window.__bench.wasmPeak, jsPeak: window.__bench.jsPeak, firstFrameAt: goo.firstFrameAt, endAt: performance.now() };
    });
    s.wallSeconds = (Date.now() - started) / 1000;
    s.trace = parseTrace(page.lines);
    s.lines = page.lines;
    await page.close();
    // A script that did not reach its end still timed the frames it played; the report says so.
    if (s.code !== 0) {
      s.error = `ended with ${s.code} (${s.phase}) ${s.failure || ''} ${page.lines.filter((l) => /error/.test(l)).slice(-2).join(' | ')}`.trim();
      say(`${query}: ${s.error}`);
    }
    if (!s.trace.frames) throw new Error(`${query}: no frame times (${s.error || 'no timing line'})`);
    return s;
  } finally {
    await context.close();
  }
}

if (parts.has('frames')) {
  result.frames = [];
  for (let n = firstLevel; n <= lastLevel; ++n) {
    if (options['fresh-browser'] === '1') {
      await browser.close();
      browser = await chromium.launch(launchOptions);
    }
    const native = [];
    for (let i = 0; i < nativeRuns; ++i) native.push(nativeLevel(n));
    const row = { level: n, native: { frames: native[0].frames, median: median(native.map((f) => f.median)), p99: median(native.map((f) => f.p99)), worst: max(native.map((f) => f.worst)) } };
    for (const [mode, extra] of [
      ['drawn', ''],
      ['headless', '&headless'],
    ]) {
      const list = [];
      for (let i = 0; i < frameRuns; ++i)
        list.push(await pageRun(`${repeatable}&scene=${n + 1}&script=tests/levels/level${n}.json&trace-timing${extra}`, 600000));
      const f = list.map((s) => s.trace.frames);
      row[mode] = {
        frames: f[0].frames,
        median: median(f.map((x) => x.median)),
        p99: median(f.map((x) => x.p99)),
        worst: max(f.map((x) => x.worst)),
        worstAt: f.reduce((a, b) => (b.worst > a.worst ? b : a)).worstAt,
        // Animation frames later than 25 ms while the level played: the page missed a 60 Hz vsync.
        late: max(list.map((s) => s.late)),
        vsyncs: max(list.map((s) => s.vsyncs)),
        wasmPeak: max(list.map((s) => s.wasmPeak)),
        jsPeak: max(list.map((s) => s.jsPeak)),
        failed: list.filter((s) => s.error).map((s) => s.error),
      };
    }
    row.ratioDrawn = row.drawn.median / row.native.median;
    row.ratioHeadless = row.headless.median / row.native.median;
    result.frames.push(row);
    say(
      `level ${n}: median native ${fixed(row.native.median, 3)}, page headless ${fixed(row.headless.median, 3)} (${fixed(row.ratioHeadless, 2)}×), page drawn ${fixed(row.drawn.median, 3)} ms (${fixed(row.ratioDrawn, 1)}×); worst ${fixed(row.native.worst, 3)} / ${fixed(row.headless.worst, 3)} / ${fixed(row.drawn.worst, 3)} ms`
    );
  }
}

// ---- memory --------------------------------------------------------------------------------------

// The whole loop as the browser test plays it: the script's every touch is sent through the
// browser's own input (tests/web/browser_test.mjs does the same, with checks of its own).
async function performTouches(page, context) {
  const cdp = await context.newCDPSession(page);
  let handled = 0;
  let touching = null;
  const send = (type) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: touching ? [{ id: 1, x: touching.x, y: touching.y }] : [] });
  for (const deadline = Date.now() + 300000; Date.now() < deadline; ) {
    const s = await page.evaluate(() => ({ phase: goo.phase, count: goo.wantedCount || 0, wanted: goo.wanted }));
    if (s.phase === 'ended' || s.phase === 'failed') return;
    if (s.count <= handled) {
      await new Promise((resolve) => setTimeout(resolve, 2));
      continue;
    }
    handled = s.count;
    const w = s.wanted;
    if (w.kind === 'up') {
      touching = null;
      await send('touchEnd');
    } else {
      touching = { x: w.x, y: w.y };
      await send(w.kind === 'down' ? 'touchStart' : 'touchMove');
    }
  }
}

// What the system counts for the browser's processes: the page's renderer (the one with the largest
// peak: the others are spares) with its peak resident set over its whole life (VmHWM, which counts
// the browser's shared code too) and its own resident pages now, and the GPU process's resident set.
async function processMemory() {
  const cdp = await browser.newBrowserCDPSession();
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  await cdp.detach();
  const read = (pid, field) => {
    try {
      const m = new RegExp(field + ':\\s+(\\d+) kB').exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
      return m ? Number(m[1]) * 1024 : 0;
    } catch {
      return 0;
    }
  };
  const renderers = processInfo.filter((p) => p.type === 'renderer');
  const page = renderers.sort((a, b) => read(b.id, 'VmHWM') - read(a.id, 'VmHWM'))[0];
  return {
    rendererPeak: page ? read(page.id, 'VmHWM') : NaN,
    // Resident pages of its own (not the browser's code and files, which every process maps).
    rendererAnon: page ? read(page.id, 'RssAnon') : NaN,
    gpuNow: max(processInfo.filter((p) => p.type === 'GPU').map((p) => read(p.id, 'VmRSS'))),
  };
}

if (parts.has('memory')) {
  let processes = null;
  const s = await pageRun(`script=tests/flow/loop.json&live-input&${repeatable}&trace-timing`, 600000, async (page, context) => {
    await performTouches(page, context);
    processes = await processMemory();
  });
  result.memory = { loop: { completed: !s.error, wasmPeak: s.wasmPeak, jsPeak: s.jsPeak, total: s.wasmPeak + s.jsPeak, seconds: s.wallSeconds, ...processes } };
  if (result.frames) {
    const all = result.frames.flatMap((r) => [r.drawn, r.headless]);
    result.memory.levels = { wasmPeak: max(all.map((x) => x.wasmPeak)), jsPeak: max(all.map((x) => x.jsPeak)) };
  }
  say(`memory (the loop): WebAssembly memory ${mb(s.wasmPeak)} MB, JS heap ${mb(s.jsPeak)} MB at their peaks`);
}

// ---- profile -------------------------------------------------------------------------------------

// Where a page's main thread spends its time: a sampling profile through the DevTools protocol,
// self time summed by function (all WebAssembly as one entry: the build carries no names).
async function profileWindow(page, context, ms) {
  const cdp = await context.newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
  await cdp.send('Profiler.start');
  await page.waitForTimeout(ms);
  const { profile } = await cdp.send('Profiler.stop');
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const self = new Map();
  const deltas = profile.timeDeltas;
  for (let i = 0; i < profile.samples.length; ++i) {
    const node = byId.get(profile.samples[i]);
    const f = node.callFrame;
    const wasm = f.url.includes('wasm') || /^(wasm-function|\$)/.test(f.functionName);
    const key = wasm ? '(WebAssembly: the game, SDL, Box2D)' : f.functionName ? `${f.functionName} (${path.basename(f.url) || 'native'})` : f.url ? `(anonymous, ${path.basename(f.url)})` : '(program)';
    self.set(key, (self.get(key) || 0) + (deltas[i + 1] || 0) / 1000);
  }
  const total = [...self.values()].reduce((a, b) => a + b, 0);
  return [...self.entries()].sort((a, b) => b[1] - a[1]).slice(0, 14).map(([name, t]) => ({ name, ms: +t.toFixed(1), share: +((100 * t) / total).toFixed(1) }));
}

// The same across the browser's processes: a Chrome trace of a few seconds, each thread's busy
// time (its top-level tasks) and the events that explain it, per animation frame.
const tracedEvents = [
  ['CrRendererMain', 'FireAnimationFrame', "the page's animation frame callbacks (the game's frame)"],
  ['CrRendererMain', 'GLES2::ReadPixels', 'reading the WebGL canvas back for the compositor'],
  ['CrRendererMain', 'GLES2Implementation::CheckFramebufferStatus', 'framebuffer checks (a round trip to the GPU process each)'],
  ['CrGpuMain', 'WebGL', "the GPU process running the page's WebGL commands (SwiftShader)"],
  ['VizCompositorThread', 'DirectRenderer::DrawFrame', 'the compositor drawing the page (software)'],
];
async function traceWindow(page, ms) {
  await browser.startTracing(page, { categories: ['devtools.timeline', 'toplevel', 'gpu', 'cc', 'viz', 'blink', 'v8'] });
  await page.waitForTimeout(ms);
  const events = JSON.parse(await browser.stopTracing()).traceEvents;
  const names = {};
  for (const e of events) if (e.ph === 'M' && e.name === 'thread_name') names[e.pid + ':' + e.tid] = e.args.name;
  const busy = {};
  const named = {};
  let frames = 0;
  for (const e of events) {
    const thread = names[e.pid + ':' + e.tid] || '';
    if (e.ph === 'X' && e.name === 'ProxyMain::BeginMainFrame') ++frames;
    if (e.ph !== 'X' || !e.dur) continue;
    if (e.name === 'ThreadControllerImpl::RunTask') busy[thread] = (busy[thread] || 0) + e.dur / 1000;
    for (const [t, n] of tracedEvents) if (thread === t && e.name === n) named[n] = (named[n] || 0) + e.dur / 1000;
  }
  frames = Math.max(frames, 1);
  const per = (v) => +(v / frames).toFixed(3);
  return {
    frames,
    busyPerFrame: Object.fromEntries(['CrRendererMain', 'CrGpuMain', 'VizCompositorThread', 'Compositor'].map((t) => [t, per(busy[t] || 0)])),
    eventsPerFrame: tracedEvents.map(([t, n, what]) => ({ thread: t, name: n, what, ms: per(named[n] || 0) })),
  };
}

if (parts.has('profile')) {
  result.profile = {};
  // The drawn replay draws into a fixed 720 × 1280 surface and scales it onto the canvas; a
  // player's page (no frame time given) draws straight onto the canvas. Without the fixed frame
  // time the play drifts from the script's, which these few seconds of frames do not mind.
  for (const [mode, query] of [
    ['drawn', repeatable],
    ['drawn, no fixed surface (as a player\'s page)', 'seed=5489'],
    ['headless', repeatable + '&headless'],
  ]) {
    const context = await phone();
    const page = await open(context, `${query}&scene=18&script=tests/levels/level17.json&trace-timing`);
    await waitFor(page, () => window.goo && goo.phase === 'running', null, 60000);
    await page.waitForTimeout(4000);
    const functions = await profileWindow(page, context, 10000);
    const trace = await traceWindow(page, 3000);
    result.profile[mode] = { functions, trace };
    await context.close();
  }
  say('profile: level 17 playing, drawn and headless: 10 s sampled, then 3 s traced');
}

await browser.close();
server.close();

// ---- report --------------------------------------------------------------------------------------

const md = [];
md.push(`# Web build figures`, '', `${result.when}; ${result.machine.model}, ${result.machine.cpus} cores (this run on cores ${result.machine.affinity}), ${result.machine.memoryGiB} GiB; ${result.machine.chromium || 'chromium'} headless${result.machine.webgl ? ', WebGL by ' + result.machine.webgl : ''}${result.settings.chromiumArgs ? '; browser flags added: ' + result.settings.chromiumArgs : ''}${result.settings.freshBrowser ? '; a new browser for each level' : ''}`, '');
if (result.download) {
  const d = result.download;
  md.push('## Download', '', '| file | raw bytes | gzip -9 | brotli 11 |', '| --- | --- | --- | --- |');
  for (const r of d.files) md.push(`| ${r.name} | ${r.raw} | ${r.gzip9} | ${r.brotli11} |`);
  md.push(`| **all** | **${d.total.raw}** (${mb(d.total.raw)} MB) | **${d.total.gzip9}** (${mb(d.total.gzip9)} MB) | **${d.total.brotli11}** (${mb(d.total.brotli11)} MB) |`, '');
  md.push(`Goal ≤ ${result.goals.downloadCompressedMB} MB compressed. A first visit transferred ${d.firstVisitTotal} bytes from the loopback server (no compression): ${Object.entries(d.firstVisit).map(([k, v]) => `${k} ${v}`).join(', ')}.`, '');
}
if (result.start) {
  md.push('## Start (ms from the navigation\'s start, medians)', '');
  for (const [kind, s] of Object.entries(result.start)) {
    md.push(`### ${kind === 'menu' ? 'Straight to the menu (`?' + s.query + '`)' : 'The launch path, waits taken out (`?' + s.query + '`, consent accepted by the script when asked)'}`, '');
    md.push(`| stage | cold (${s.cold.runs} runs) | warm (${s.warm.runs} runs, ${s.warm.controlled} served by the worker) |`, '| --- | --- | --- |');
    for (const [key, label] of stageNames) md.push(`| ${label} | ${fixed(s.cold[key])} | ${fixed(s.warm[key])} |`);
    md.push(`| the first scene's swap (its read) | ${fixed(s.cold.firstSceneSwap)} (${fixed(s.cold.firstSceneRead)}) | ${fixed(s.warm.firstSceneSwap)} (${fixed(s.warm.firstSceneRead)}) |`);
    md.push(`| the menu's first frame took | ${fixed(s.cold.menuFrameMs)} | ${fixed(s.warm.menuFrameMs)} |`);
    if (kind === 'launch') md.push(`| **to the menu's first frame, waits taken out** | **${fixed(s.cold.withoutWaits)}** | **${fixed(s.warm.withoutWaits)}** |`);
    else md.push(`| **to the end of the menu's first frame** (slowest run) | **${fixed(s.cold.menuFrameEnd)}** (${fixed(s.cold.menuFrameEndMax)}) | **${fixed(s.warm.menuFrameEnd)}** (${fixed(s.warm.menuFrameEndMax)}) |`);
    md.push('');
  }
  md.push(`Goal ≤ ${result.goals.startMs} ms.`, '');
}
if (result.frames) {
  md.push('## Frames (ms; levels by their solution scripts, seed 5489, 1/60 s)', '');
  md.push(`Native headless: median of ${result.settings.nativeRuns} runs' medians, worst of their worst. Page: ${result.settings.frameRuns} run(s) a mode, headless (\`&headless\`: nothing drawn, as native) and drawn (WebGL); the frame count is the page's too unless it says otherwise (the same play); "late" counts animation frames more than 25 ms apart (a missed 60 Hz vsync).`, '');
  md.push('| level | frames | native median | native worst | page headless median | × native | page headless worst (at frame) | page drawn median | × native | page drawn p99 | page drawn worst (at frame) | late vsyncs drawn |', '| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |');
  for (const r of result.frames)
    md.push(`| ${r.level}${(r.drawn.failed || []).length || (r.headless.failed || []).length ? ' (script did not complete in the page)' : ''} | ${r.native.frames}${r.drawn.frames !== r.native.frames || r.headless.frames !== r.native.frames ? ` (page ${r.headless.frames} / ${r.drawn.frames})` : ''} | ${fixed(r.native.median, 3)} | ${fixed(r.native.worst, 3)} | ${fixed(r.headless.median, 3)} | ${fixed(r.ratioHeadless, 2)} | ${fixed(r.headless.worst, 3)} (${r.headless.worstAt}) | ${fixed(r.drawn.median, 3)} | ${fixed(r.ratioDrawn, 1)} | ${fixed(r.drawn.p99, 3)} | ${fixed(r.drawn.worst, 3)} (${r.drawn.worstAt}) | ${r.drawn.late} of ${r.drawn.vsyncs} |`);
  const rh = result.frames.map((r) => r.ratioHeadless);
  const rd = result.frames.map((r) => r.ratioDrawn);
  md.push('', `Ratios to native: headless page ${fixed(Math.min(...rh), 2)}–${fixed(Math.max(...rh), 2)} (median ${fixed(median(rh), 2)}), drawn page ${fixed(Math.min(...rd), 1)}–${fixed(Math.max(...rd), 1)} (median ${fixed(median(rd), 1)}). Goal ≤ ${result.goals.frameRatio}×.`, '');
}
if (result.memory) {
  const m = result.memory;
  md.push('## Memory (peaks, MB = 10^6 bytes)', '', '| run | WebAssembly memory | JS heap used | sum |', '| --- | --- | --- | --- |');
  md.push(`| the loop (tests/flow/loop.json by touch) | ${mb(m.loop.wasmPeak)} | ${mb(m.loop.jsPeak)} | ${mb(m.loop.total)} |`);
  if (m.levels) md.push(`| any of the levels' runs | ${mb(m.levels.wasmPeak)} | ${mb(m.levels.jsPeak)} | |`);
  md.push('', `Goal ≤ ${result.goals.memoryMB} MB. What the system counted at the loop's end: the page's renderer process peaked at ${mb(m.loop.rendererPeak)} MB resident (VmHWM: the page, Blink, V8 and the WebAssembly memory together, with the browser's shared code), ${mb(m.loop.rendererAnon)} MB of it its own pages (RssAnon) at the end; the GPU process (WebGL by SwiftShader, the compositor) held ${mb(m.loop.gpuNow)} MB.`, '');
}
if (result.profile) {
  md.push('## Where a drawn frame goes: level 17 playing', '');
  for (const [mode, p] of Object.entries(result.profile)) {
    md.push(`### ${mode}: the main thread's self time, 10 s sampled`, '', '| function | ms | share |', '| --- | --- | --- |');
    for (const r of p.functions) md.push(`| ${r.name} | ${r.ms} | ${r.share} % |`);
    md.push('', `### ${mode}: 3 s traced (${p.trace.frames} frames), ms per frame`, '', '| thread | busy |', '| --- | --- |');
    for (const [t, v] of Object.entries(p.trace.busyPerFrame)) md.push(`| ${t} | ${v} |`);
    md.push('', '| thread | event | what | ms |', '| --- | --- | --- | --- |');
    for (const e of p.trace.eventsPerFrame) md.push(`| ${e.thread} | ${e.name} | ${e.what} | ${e.ms} |`);
    md.push('');
  }
}
fs.writeFileSync(path.join(options.out, 'result.json'), JSON.stringify(result, null, 1) + '\n');
fs.writeFileSync(path.join(options.out, 'result.md'), md.join('\n') + '\n');
console.log('\n' + md.join('\n'));
say(`written to ${path.join(options.out, 'result.json')} and result.md`);
