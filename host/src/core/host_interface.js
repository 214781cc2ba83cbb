// The page side of the host interface: defines window.glsmHost over the web channel.
//
// The host injects this script into each of its pages before the page's own scripts, inside one
// function scope together with the web channel's client library (qwebchannel.js), and calls the
// function below with the window's label, whether fetch() needs the XMLHttpRequest path on this
// engine, and the library's QWebChannel constructor. Nothing but window.glsmHost becomes global.
//
// A call gets a fresh id and waits in `calls` until the host answers that id; calls made before
// the channel is connected wait in `whenReady` and go out in order once it is. There is no time
// limit on an answer: a command may wait for the user (a file dialog) for as long as it takes. Only
// a channel transport that never appears (five seconds after the script ran) ends the waiting: the
// calls made so far and every later one are refused with a text, instead of waiting forever.
(function installHostInterface(hostLabel, fetchShim, QWebChannel) {
  if (window.glsmHost) return;

  var bridge = null;
  var unavailable = '';
  var whenReady = [];
  var calls = new Map();
  var nextCallId = 1;
  var eventHandlers = new Map();
  var dropHandlers = new Set();
  var closeHandlers = new Set();

  function withBridge(fn) {
    if (bridge) fn(bridge);
    else whenReady.push(fn);
  }

  function errorText(error) {
    if (typeof error === 'string') return error;
    if (error && typeof error.message === 'string') return error.message;
    return String(error);
  }

  function connect(attempt) {
    if (typeof qt === 'undefined' || !qt.webChannelTransport) {
      // The transport is normally there at document creation; wait a little if it is not.
      if (attempt < 500) setTimeout(function () { connect(attempt + 1); }, 10);
      else giveUp('The host channel is not available: the call cannot reach the host.');
      return;
    }
    new QWebChannel(qt.webChannelTransport, function (channel) {
      var b = channel.objects.glsmBridge;
      b.answered.connect(function (id, ok, payload) {
        var call = calls.get(id);
        if (!call) return;
        calls.delete(id);
        if (!ok) { call.reject(payload); return; }
        var value;
        try { value = JSON.parse(payload); } catch (e) { call.reject(errorText(e)); return; }
        call.resolve(value);
      });
      b.hostEvent.connect(function (name, payloadJson) {
        var handlers = eventHandlers.get(name);
        if (!handlers || handlers.size === 0) return;
        var payload = null;
        try { payload = JSON.parse(payloadJson); } catch (e) { payload = null; }
        Array.from(handlers).forEach(function (handler) {
          try { handler({ event: name, payload: payload }); } catch (e) { setTimeout(function () { throw e; }, 0); }
        });
      });
      b.fileDropped.connect(function (pathsJson) {
        var paths = [];
        try { paths = JSON.parse(pathsJson); } catch (e) { paths = []; }
        Array.from(dropHandlers).forEach(function (handler) {
          try { handler({ kind: 'drop', paths: paths.slice() }); } catch (e) { setTimeout(function () { throw e; }, 0); }
        });
      });
      bridge = b;
      var queued = whenReady.splice(0, whenReady.length);
      queued.forEach(function (fn) { fn(b); });
    });
  }

  function giveUp(text) {
    unavailable = text;
    whenReady.length = 0;
    var waiting = Array.from(calls.values());
    calls.clear();
    waiting.forEach(function (call) { call.reject(text); });
  }

  function invoke(command, args) {
    return new Promise(function (resolve, reject) {
      if (unavailable) {
        reject(unavailable);
        return;
      }
      var json;
      try {
        json = JSON.stringify(args === undefined ? {} : args);
      } catch (e) {
        reject(errorText(e));
        return;
      }
      if (json === undefined) json = '{}';
      var id = nextCallId++;
      calls.set(id, { resolve: resolve, reject: reject });
      withBridge(function (b) { b.invoke(id, String(command), json); });
    });
  }

  function addHandler(set, handler) {
    if (typeof handler !== 'function') return Promise.reject('handler must be a function');
    set.add(handler);
    return Promise.resolve(function unlisten() { set.delete(handler); });
  }

  function listen(event, handler) {
    var name = String(event);
    if (!eventHandlers.has(name)) eventHandlers.set(name, new Set());
    return addHandler(eventHandlers.get(name), handler);
  }

  var currentWindow = Object.freeze({
    label: hostLabel,
    onCloseRequested: function (handler) { return addHandler(closeHandlers, handler); },
    onFileDrop: function (handler) { return addHandler(dropHandlers, handler); },
  });

  Object.defineProperty(window, 'glsmHost', {
    value: Object.freeze({ invoke: invoke, listen: listen, currentWindow: currentWindow }),
    writable: false,
    configurable: false,
    enumerable: false,
  });

  // A dropped file is taken by the host; the page must never navigate to it.
  window.addEventListener('dragover', function (e) { e.preventDefault(); });
  window.addEventListener('drop', function (e) { e.preventDefault(); });

  if (fetchShim && typeof window.fetch === 'function') {
    // This engine refuses fetch() on the app's own scheme while XMLHttpRequest works: same-origin
    // GET and HEAD requests go through XMLHttpRequest and come back as a standard Response.
    var nativeFetch = window.fetch;
    var abortError = function () { return new DOMException('The user aborted a request.', 'AbortError'); };
    var shim = function fetch(input, init) {
      var isRequest = typeof Request === 'function' && input instanceof Request;
      var url;
      try {
        url = new URL(isRequest ? input.url : String(input), document.baseURI);
      } catch (e) {
        return nativeFetch.apply(this, arguments);
      }
      var method = String((init && init.method) || (isRequest ? input.method : 'GET')).toUpperCase();
      if (url.protocol !== location.protocol || url.host !== location.host || (method !== 'GET' && method !== 'HEAD')) {
        return nativeFetch.apply(this, arguments);
      }
      var signal = (init && init.signal) || (isRequest ? input.signal : null);
      var headers = new Headers((init && init.headers) || (isRequest ? input.headers : undefined));
      return new Promise(function (resolve, reject) {
        if (signal && signal.aborted) { reject(abortError()); return; }
        var xhr = new XMLHttpRequest();
        xhr.open(method, url.href, true);
        xhr.responseType = 'arraybuffer';
        headers.forEach(function (value, key) { xhr.setRequestHeader(key, value); });
        var onAbort = function () { xhr.abort(); };
        if (signal) signal.addEventListener('abort', onAbort);
        var done = function () { if (signal) signal.removeEventListener('abort', onAbort); };
        xhr.onload = function () {
          done();
          if (!xhr.status) { reject(new TypeError('Failed to fetch')); return; }
          var responseHeaders = new Headers();
          xhr.getAllResponseHeaders().trim().split(/[\r\n]+/).forEach(function (line) {
            var colon = line.indexOf(':');
            if (colon > 0) {
              try { responseHeaders.append(line.slice(0, colon).trim(), line.slice(colon + 1).trim()); } catch (e) { /* skip */ }
            }
          });
          var status = xhr.status;
          var noBody = method === 'HEAD' || status === 204 || status === 205 || status === 304;
          resolve(new Response(noBody ? null : xhr.response, {
            status: status, statusText: xhr.statusText, headers: responseHeaders,
          }));
        };
        xhr.onerror = function () { done(); reject(new TypeError('Failed to fetch')); };
        xhr.onabort = function () { done(); reject(abortError()); };
        xhr.send();
      });
    };
    window.fetch = shim;
  }

  connect(0);
});
