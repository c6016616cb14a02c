// The page's side of the engine's web host: downloads by the browser's fetch, saving the data
// folder to the browser's storage, links in a new tab, and what a live script waits for. The page
// (index.html and app.js) sets Module.goo before the game starts; everything here tolerates its
// absence, so the game also runs under a bare loader.

var LibraryGoo = {
  $GooFetch: {
    next: 1,
    items: {},
  },

  // One GET under the same rules as the desktop's: http or https only (the browser refuses a
  // redirect to any other scheme), a time limit to the answer's start and one to its end, and a
  // body cap counted on the bytes as they arrive (after the browser decoded them).
  goo_fetch_start__deps: ['$GooFetch'],
  goo_fetch_start: function (urlPtr, connectMs, totalMs, maxBytes) {
    var url = UTF8ToString(urlPtr);
    var id = GooFetch.next++;
    var item = {
      done: false,
      networkError: false,
      overCap: false,
      status: 0,
      error: '',
      chunks: [],
      size: 0,
      controller: typeof AbortController !== 'undefined' ? new AbortController() : null,
    };
    GooFetch.items[id] = item;
    var finish = function (networkError, error) {
      if (item.done) return;
      item.done = true;
      item.networkError = networkError;
      item.error = error;
      clearTimeout(item.connectTimer);
      clearTimeout(item.totalTimer);
      if (networkError) {
        item.chunks = [];
        item.size = 0;
      }
    };
    var fail = function (error) {
      finish(true, error);
      if (item.controller) {
        try {
          item.controller.abort();
        } catch (e) {}
      }
    };
    var overCap = function () {
      item.overCap = true;
      fail('');
    };
    item.fail = fail;
    item.connectTimer = setTimeout(function () {
      fail('Connection timed out after ' + connectMs + ' milliseconds');
    }, connectMs);
    item.totalTimer = setTimeout(function () {
      fail('Operation timed out after ' + totalMs + ' milliseconds with ' + item.size + ' bytes received');
    }, totalMs);
    var options = { method: 'GET', redirect: 'follow', credentials: 'omit', cache: 'no-store' };
    if (item.controller) options.signal = item.controller.signal;
    try {
      fetch(url, options)
        .then(function (response) {
          clearTimeout(item.connectTimer);
          if (item.done) return;
          var reached = response.url || url;
          if (!/^https?:/i.test(reached)) {
            fail('redirected to an address that is not http or https');
            return;
          }
          item.status = response.status;
          var announced = Number(response.headers.get('Content-Length'));
          if (announced > maxBytes) {
            overCap();
            return;
          }
          var take = function (bytes) {
            item.size += bytes.length;
            if (item.size > maxBytes) {
              overCap();
              return false;
            }
            item.chunks.push(bytes);
            return true;
          };
          var end = function () {
            finish(false, item.status >= 400 ? 'HTTP/1.1 ' + item.status : '');
          };
          if (!response.body || !response.body.getReader) {
            return response.arrayBuffer().then(function (buffer) {
              if (!item.done && take(new Uint8Array(buffer))) end();
            });
          }
          var reader = response.body.getReader();
          var pump = function () {
            return reader.read().then(function (part) {
              if (item.done) {
                reader.cancel().catch(function () {});
                return;
              }
              if (part.done) {
                end();
                return;
              }
              if (take(part.value)) return pump();
            });
          };
          return pump();
        })
        .catch(function (e) {
          fail(e && e.message ? e.message : String(e));
        });
    } catch (e) {
      fail(e && e.message ? e.message : String(e));
    }
    return id;
  },

  // 0 while it runs, 1 done with an answer (any status), 2 a network error, 3 a body past its cap.
  goo_fetch_poll__deps: ['$GooFetch'],
  goo_fetch_poll: function (id) {
    var item = GooFetch.items[id];
    if (!item) return 2;
    if (!item.done) return 0;
    if (item.overCap) return 3;
    return item.networkError ? 2 : 1;
  },

  goo_fetch_status__deps: ['$GooFetch'],
  goo_fetch_status: function (id) {
    var item = GooFetch.items[id];
    return item ? item.status : 0;
  },

  goo_fetch_size__deps: ['$GooFetch'],
  goo_fetch_size: function (id) {
    var item = GooFetch.items[id];
    return item ? item.size : 0;
  },

  // Copies the body (at most `capacity` bytes) to `ptr` and the error text to `errorPtr`.
  goo_fetch_take__deps: ['$GooFetch'],
  goo_fetch_take: function (id, ptr, capacity, errorPtr, errorBytes) {
    var item = GooFetch.items[id];
    if (!item) return;
    var left = capacity;
    var at = ptr;
    for (var i = 0; i < item.chunks.length && left > 0; ++i) {
      var chunk = item.chunks[i].subarray(0, left);
      HEAPU8.set(chunk, at);
      at += chunk.length;
      left -= chunk.length;
    }
    stringToUTF8(item.error, errorPtr, errorBytes);
  },

  goo_fetch_free__deps: ['$GooFetch'],
  goo_fetch_free: function (id) {
    var item = GooFetch.items[id];
    if (!item) return;
    if (!item.done) item.fail('cancelled');
    delete GooFetch.items[id];
  },

  // Outside links open in a new tab of their own, never with a hold on this page.
  goo_page_open_url: function (urlPtr) {
    var url = UTF8ToString(urlPtr);
    if (!/^https?:\/\//i.test(url)) return 0;
    window.open(url, '_blank', 'noopener,noreferrer');
    return 1;
  },

  // Saves the data folder to the browser's storage when the store changed, and the rest (the
  // log, the analytics files) at most every ten seconds. One save runs at a time; a change during
  // it starts the next as soon as it ends.
  $GooSave: {
    storeStamp: '',
    otherStamp: '',
    lastSave: 0,
    busy: false,
    again: false,
    run: function () {
      if (GooSave.busy) {
        GooSave.again = true;
        return;
      }
      GooSave.busy = true;
      GooSave.lastSave = Date.now();
      var started = performance.now();
      if (Module.goo && Module.goo.onSaveStarted) Module.goo.onSaveStarted();
      FS.syncfs(false, function (error) {
        GooSave.busy = false;
        if (error) console.error('goo: saving the data folder failed: ' + error);
        if (Module.goo && Module.goo.onSaved) Module.goo.onSaved(!error, performance.now() - started);
        if (GooSave.again) {
          GooSave.again = false;
          GooSave.run();
        }
      });
    },
  },
  goo_page_persist__deps: ['$GooSave'],
  goo_page_persist: function (force) {
    var store = '';
    var other = '';
    try {
      var names = FS.readdir('/data');
      for (var i = 0; i < names.length; ++i) {
        var name = names[i];
        if (name === '.' || name === '..') continue;
        var stat = FS.stat('/data/' + name);
        var stamp = name + ':' + stat.mtime.getTime() + ':' + stat.size + ';';
        if (name.indexOf('prefs.sqlite') === 0) store += stamp;
        else other += stamp;
      }
    } catch (e) {
      return;
    }
    var storeChanged = store !== GooSave.storeStamp;
    var otherDue = other !== GooSave.otherStamp && (force || Date.now() - GooSave.lastSave > 10000);
    if (!storeChanged && !otherDue && !force) return;
    GooSave.storeStamp = store;
    GooSave.otherStamp = other;
    GooSave.run();
  },

  // A live script step waits: the page learns where, in its own coordinates (CSS pixels from the
  // page's top left; the game gives shares of its surface from the bottom left), and passes it on to
  // whoever performs the input.
  goo_page_input_wanted: function (kind, x, y, step, pathPtr) {
    var canvas = Module.canvas;
    var wanted = { kind: ['down', 'move', 'up'][kind] || 'down', step: step, path: UTF8ToString(pathPtr) };
    if (canvas) {
      var rect = canvas.getBoundingClientRect();
      wanted.x = rect.left + x * rect.width;
      wanted.y = rect.top + (1 - y) * rect.height;
    }
    if (Module.goo && Module.goo.onInputWanted) Module.goo.onInputWanted(wanted);
  },

  // SDL's audio code calls these library helpers from its inline JavaScript, which names no
  // dependencies; the loop's start pulls them in.
  goo_page_loop_started__deps: ['$autoResumeAudioContext', '$dynCall'],
  goo_page_loop_started: function () {
    if (Module.goo && Module.goo.onLoopStarted) Module.goo.onLoopStarted();
  },

  goo_page_run_ended: function (code) {
    if (Module.goo && Module.goo.onRunEnded) Module.goo.onRunEnded(code);
  },
};

mergeInto(LibraryManager.library, LibraryGoo);
