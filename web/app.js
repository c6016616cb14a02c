// Loads the game into the page: checks what the browser must have, fits the canvas to the screen,
// downloads the code and the content with a progress bar, mounts the browser's storage as the
// data folder, and starts the game with the page's own command line.
'use strict';

(function () {
  // The game's screens are laid out for 720 × 1280: the canvas keeps that shape and the rest of
  // the screen stays black.
  var GAME_ASPECT = 720 / 1280;
  // Query parameters the page passes on to the game, for tests and benchmarks: a script (a file of
  // this site) and the options that make its run repeatable. Everything else is ignored.
  var FLAGS = { seed: /^\d{1,10}$/, 'frame-dt': /^\d*\.?\d+(\/\d*\.?\d+)?$/, scene: /^\d{1,3}$/, frames: /^\d{1,9}$/ };
  // 'headless' is there for bench/web_bench.mjs only: the game then draws nothing, as its native
  // headless runs do, so the two builds' frames can be set side by side. A player never needs it.
  var SWITCHES = ['dev', 'live-input', 'trace-timing', 'headless'];

  var canvas = document.getElementById('canvas');
  var loading = document.getElementById('loading');
  var progressBar = document.getElementById('progress');
  var statusText = document.getElementById('status');
  var message = document.getElementById('message');
  var messageText = document.getElementById('message-text');
  var messageButton = document.getElementById('message-button');

  // What a test or a curious player can look at: how far the page got and what the game said.
  var goo = (window.goo = {
    phase: 'loading',
    exitCode: null,
    wanted: null,
    saves: 0,
    saving: false,
    saveMark: 0,
    savedMark: -1,
    longestSaveMs: 0,
    startedAt: performance.now(),
    firstFrameAt: null,
    log: [],
  });

  function show(text, button) {
    loading.hidden = true;
    messageText.textContent = text;
    messageButton.hidden = !button;
    message.hidden = false;
  }
  messageButton.addEventListener('click', function () {
    location.reload();
  });

  function fail(text) {
    goo.phase = 'failed';
    goo.failure = text;
    show(text, false);
  }

  function hasWebAssembly() {
    try {
      if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') return false;
      return WebAssembly.validate(new Uint8Array([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]));
    } catch (e) {
      return false;
    }
  }

  function hasWebGL() {
    // A canvas of its own: the game's canvas must get its context from the game.
    try {
      var probe = document.createElement('canvas');
      return !!(window.WebGLRenderingContext && (probe.getContext('webgl') || probe.getContext('experimental-webgl')));
    } catch (e) {
      return false;
    }
  }

  // The largest rectangle of the game's shape that fits the screen, in whole CSS pixels. The game
  // makes its drawing surface that size times the device's pixel ratio, so it stays sharp; it
  // reads the size again after every resize and rotation, after this has set it.
  function layout() {
    var width = window.innerWidth;
    var height = window.innerHeight;
    var w = width;
    var h = Math.floor(w / GAME_ASPECT);
    if (h > height) {
      h = height;
      w = Math.floor(h * GAME_ASPECT);
    }
    canvas.style.width = Math.max(1, w) + 'px';
    canvas.style.height = Math.max(1, h) + 'px';
  }

  // A download with its progress; the sizes are the server's (compressed) or, without them, the
  // bytes so far.
  var downloads = {};
  function updateProgress() {
    var done = 0;
    var total = 0;
    Object.keys(downloads).forEach(function (name) {
      done += downloads[name].done;
      total += Math.max(downloads[name].total, downloads[name].done);
    });
    var share = total > 0 ? done / total : 0;
    progressBar.style.width = Math.round(Math.min(1, share) * 100) + '%';
    statusText.textContent = 'Loading… ' + (done / 1048576).toFixed(1) + ' MB';
  }
  function download(url) {
    downloads[url] = { done: 0, total: 0 };
    return fetch(url).then(function (response) {
      if (!response.ok) throw new Error(url + ': HTTP ' + response.status);
      downloads[url].total = Number(response.headers.get('Content-Length')) || 0;
      if (!response.body || !response.body.getReader) return response.arrayBuffer();
      var reader = response.body.getReader();
      var parts = [];
      var size = 0;
      var pump = function () {
        return reader.read().then(function (part) {
          if (part.done) {
            var bytes = new Uint8Array(size);
            var at = 0;
            parts.forEach(function (p) {
              bytes.set(p, at);
              at += p.length;
            });
            return bytes.buffer;
          }
          parts.push(part.value);
          size += part.value.length;
          downloads[url].done = size;
          updateProgress();
          return pump();
        });
      };
      return pump();
    });
  }

  // The parameters are for tests and benchmarks on this machine: a page from anywhere else takes
  // none, so a link cannot play a script (which may write the store) on a player's progress.
  var LOCAL = /^(127\.0\.0\.1|localhost|\[::1\])$/.test(location.hostname);

  function commandLine(search) {
    var args = ['--content', '/content', '--data-dir', '/data'];
    if (!LOCAL) return args;
    var query = new URLSearchParams(search);
    Object.keys(FLAGS).forEach(function (name) {
      var value = query.get(name);
      if (value !== null && FLAGS[name].test(value)) args.push('--' + name, value);
    });
    SWITCHES.forEach(function (name) {
      if (query.has(name)) args.push('--' + name);
    });
    return args;
  }

  // A script must come from this site, by a path below it.
  function scriptUrl(search) {
    var path = new URLSearchParams(search).get('script');
    if (!path || !LOCAL) return null;
    if (!/^[A-Za-z0-9_.\-/]+$/.test(path) || path.indexOf('..') >= 0 || path.charAt(0) === '/') {
      console.error('goo: the script "' + path + '" is not a path of this site; it is ignored');
      return null;
    }
    return new URL(path, location.href).href;
  }

  function unlockSound() {
    // Browsers start sound only from a tap, a click or a key; the game does not wait for it.
    var sdl = window.Module && window.Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state === 'suspended') sdl.audioContext.resume();
  }
  ['touchend', 'pointerup', 'click', 'keydown'].forEach(function (type) {
    window.addEventListener(type, unlockSound, { capture: true, passive: true });
  });

  // The browser's back button is the phone's back key: the page keeps one entry of its own on the
  // history, and each press that takes it away gives it to the game and puts it back.
  function trapBack() {
    history.pushState({ goo: true }, '');
  }
  window.addEventListener('popstate', function () {
    if (window.Module && window.Module._goo_web_back && goo.phase === 'running') window.Module._goo_web_back();
    trapBack();
  });

  function saveNow() {
    if (window.Module && window.Module._goo_web_save_now && goo.phase === 'running') window.Module._goo_web_save_now();
  }
  document.addEventListener('visibilitychange', function () {
    var hidden = document.visibilityState === 'hidden';
    if (hidden) saveNow();
    if (window.Module && window.Module._goo_web_visibility && goo.phase === 'running') window.Module._goo_web_visibility(hidden ? 1 : 0);
  });
  window.addEventListener('pagehide', saveNow);

  canvas.addEventListener('webglcontextlost', function (event) {
    event.preventDefault();
    show('The graphics were lost (the browser took them back). Your progress is saved.', true);
  });
  canvas.addEventListener('contextmenu', function (event) {
    event.preventDefault();
  });

  function start() {
    if (!hasWebAssembly()) {
      fail('This browser cannot run the game: it has no WebAssembly. A current Chrome, Firefox, Safari or Edge has it.');
      return;
    }
    if (!hasWebGL()) {
      fail('This browser cannot draw the game: WebGL is missing or switched off. Switch on hardware acceleration, or try another browser.');
      return;
    }
    layout();
    window.addEventListener('resize', layout);
    window.addEventListener('orientationchange', layout);

    var args = commandLine(location.search);
    var script = scriptUrl(location.search);
    var scriptText = script
      ? fetch(script, { cache: 'no-store' }).then(function (r) {
          if (!r.ok) throw new Error(script + ': HTTP ' + r.status);
          return r.text();
        })
      : Promise.resolve(null);

    Promise.all([download('goo.wasm'), download('goo.data'), scriptText])
      .then(function (parts) {
        statusText.textContent = 'Starting…';
        progressBar.style.width = '100%';
        var wasm = parts[0];
        var data = parts[1];
        var scriptBody = parts[2];
        var Module = (window.Module = {
          canvas: canvas,
          wasmBinary: wasm,
          getPreloadedPackage: function () {
            return data;
          },
          print: function (text) {
            console.log(text);
          },
          printErr: function (text) {
            goo.log.push(text);
            if (goo.log.length > 400) goo.log.shift();
            console.warn(text);
          },
          preRun: [
            function () {
              var FS = Module.FS;
              FS.mkdir('/data');
              FS.mount(Module.IDBFS, {}, '/data');
              Module.addRunDependency('goo-data');
              FS.syncfs(true, function (error) {
                if (error) console.error('goo: the saved progress could not be read (' + error + '); playing without it');
                Module.removeRunDependency('goo-data');
              });
              if (scriptBody !== null) {
                FS.writeFile('/tmp/script.json', scriptBody);
                args.push('--script', '/tmp/script.json');
              }
            },
          ],
          onRuntimeInitialized: function () {
            loading.hidden = true;
            goo.phase = 'starting';
            var code = Module.callMain(args);
            if (goo.phase === 'starting') {
              // The run ended before its first frame (a bad option, content that cannot load).
              goo.phase = 'ended';
              goo.exitCode = code;
              show('The game could not start (exit code ' + code + '). The browser console says why.', true);
            }
          },
          onAbort: function (what) {
            fail('The game stopped on an error (' + what + '). Reload the page to play on; your progress is saved.');
          },
          goo: {
            onLoopStarted: function () {
              goo.phase = 'running';
              trapBack();
              requestAnimationFrame(function () {
                goo.firstFrameAt = performance.now();
              });
            },
            onRunEnded: function (code) {
              goo.phase = 'ended';
              goo.exitCode = code;
              show(
                code === 0 ? 'Thanks for playing!' : 'The game stopped (exit code ' + code + '). The browser console says why.',
                true
              );
            },
            onInputWanted: function (wanted) {
              goo.wanted = wanted;
              goo.wantedCount = (goo.wantedCount || 0) + 1;
            },
            // Which live request the page had seen when a save began and when the last one ended:
            // a test knows from it that what a script wrote before its request is on disk.
            onSaveStarted: function () {
              goo.saving = true;
              goo.saveMark = goo.wantedCount || 0;
            },
            onSaved: function (ok, ms) {
              goo.saving = false;
              if (ok) goo.savedMark = goo.saveMark;
              goo.saves++;
              goo.longestSaveMs = Math.max(goo.longestSaveMs, ms);
            },
          },
        });
        var code = document.createElement('script');
        code.src = 'goo.js';
        code.onerror = function () {
          fail('The game\'s code could not be loaded. Check the connection and reload.');
        };
        document.body.appendChild(code);
      })
      .catch(function (error) {
        fail('The game could not be downloaded (' + error.message + '). Check the connection and reload.');
      });
  }

  if ('serviceWorker' in navigator && window.isSecureContext) {
    window.addEventListener('load', function () {
      navigator.serviceWorker.register('sw.js').catch(function (error) {
        console.warn('goo: no offline copy (' + error + ')');
      });
    });
  }

  // Two pages of the game would each keep their own copy of the progress and overwrite the
  // other's: a second one says so and does not start.
  if (navigator.locks && navigator.locks.request) {
    navigator.locks.request('goo-game', { ifAvailable: true }, function (lock) {
      if (!lock) {
        goo.phase = 'refused';
        show('The game is already open in another tab or window of this browser. Play it there, or close it and reload this page.', true);
        return;
      }
      start();
      // Held for as long as this page lives.
      return new Promise(function () {});
    });
  } else {
    start();
  }
})();
