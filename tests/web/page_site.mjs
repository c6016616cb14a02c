// What the browser test and the web benchmark share: finding the browser and the built page, the
// way a site serves the page and the play scripts beside it, and the browser's flags.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

// The browser given (by flag or GOO_CHROMIUM), else chromium on PATH; `who` names the caller in
// the message when there is none.
export function findChromium(given, who) {
  if (given) return given;
  try {
    return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  } catch {
    console.error(`${who}: no chromium on PATH (scripts/setup.sh --web installs it); give --chromium PATH`);
    process.exit(1);
  }
}

export function requirePage(page, who) {
  if (!fs.existsSync(path.join(page, 'index.html'))) {
    console.error(`${who}: no page in ${page}; build it with scripts/web.sh`);
    process.exit(1);
  }
}

export const pageTypes = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};
export const contentType = (file) => pageTypes[path.extname(file)] || 'application/octet-stream';

// The file a request names: the page at /, the play scripts at /tests/ (a site's own files, as the
// page requires of a script); null for anything outside the two.
export function siteFile(root, page, name) {
  const base = name.startsWith('/tests/') ? root : page;
  const file = path.join(base, name === '/' ? 'index.html' : name);
  return file.startsWith(base + path.sep) && !name.includes('..') ? file : null;
}

// The seed and frame time of the headless runs, so a script plays here as it plays there.
export const repeatable = 'seed=5489&frame-dt=1/60';

// Without these the browser reaches for outside services this machine may not reach.
export const quietBrowserArgs = [
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--disable-quic',
];
