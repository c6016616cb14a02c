// The offline copy: every file of the page is kept in a cache named after this build, so the game
// starts without a network after its first load. A new build has a new name (scripts/web.sh writes
// it below), installs beside the old copy and replaces it once no page uses the old one.
'use strict';

var BUILD = '@BUILD@';
var CACHE = 'goo-' + BUILD;
var FILES = [
  './',
  'index.html',
  'app.js',
  'goo.js',
  'goo.wasm',
  'goo.data',
  'manifest.webmanifest',
  'icons/icon-192.png',
  'icons/icon-512.png',
  'icons/maskable-512.png',
];

self.addEventListener('install', function (event) {
  event.waitUntil(
    caches.open(CACHE).then(function (cache) {
      // Fetched afresh: a copy from the browser's HTTP cache could belong to another build.
      return cache.addAll(
        FILES.map(function (file) {
          return new Request(file, { cache: 'reload' });
        })
      );
    })
  );
});

self.addEventListener('activate', function (event) {
  event.waitUntil(
    caches.keys().then(function (names) {
      return Promise.all(
        names
          .filter(function (name) {
            return name.indexOf('goo-') === 0 && name !== CACHE;
          })
          .map(function (name) {
            return caches.delete(name);
          })
      );
    })
  );
});

// Only this site's own files are answered from the cache; everything else (the promotion server,
// outside links) goes to the network as if there were no worker. A page opened with a query (a
// test's script) is the same page.
self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET') return;
  var url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  var key = request.mode === 'navigate' ? 'index.html' : request;
  event.respondWith(
    caches.open(CACHE).then(function (cache) {
      return cache.match(key, { ignoreSearch: request.mode === 'navigate' }).then(function (hit) {
        return hit || fetch(request);
      });
    })
  );
});
