// The shell's IPC object, the same in every page: invoke(command, args, options) returns a
// promise of the shell's answer that rejects with the shell's error text, and a registry that
// turns page functions into numeric callback ids the shell calls with event payloads.
(function () {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__TOVIMAR_IPC__')) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.tovimar;
  var callbacks = new Map();
  var nextCallback = 1;
  // The shell hands this document a token that only the top frame's page can hold; every
  // message carries it, so that no other frame can speak for the page.
  var token = null;
  var waiting = [];

  function adoptToken(value) {
    if (token !== null || typeof value !== 'string' || value === '') return false;
    token = value;
    waiting.splice(0).forEach(function (go) {
      go();
    });
    return true;
  }

  function tokenReady() {
    if (token !== null) return Promise.resolve();
    return new Promise(function (resolve) {
      waiting.push(resolve);
    });
  }

  function transformCallback(fn, once) {
    if (typeof fn !== 'function') throw new TypeError('callback must be a function');
    var id = nextCallback++;
    callbacks.set(id, { fn: fn, once: once === true });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  // One event for the page's listeners that hear it, as [callback id, listener id] pairs: the
  // payload arrives once as JSON text and is parsed once, however many listeners there are.
  // A failing callback does not keep the others from theirs; its error is reported as usual.
  function deliver(listeners, event, payloadText) {
    var payload = JSON.parse(payloadText);
    var delivered = 0;
    listeners.forEach(function (pair) {
      var entry = callbacks.get(pair[0]);
      if (!entry) return;
      if (entry.once) callbacks.delete(pair[0]);
      delivered++;
      try {
        entry.fn({ event: event, id: pair[1], payload: payload });
      } catch (error) {
        queueMicrotask(function () {
          throw error;
        });
      }
    });
    return delivered;
  }

  // The shell refuses messages nested deeper than this many levels (the message itself is the
  // first). The page refuses them before posting too: serialising a value nested tens of
  // thousands deep ends the page's own web process.
  var MAX_DEPTH = 128;

  function nestedTooDeep(value) {
    var deepest = new Map();  // object -> deepest level it was reached at
    var pending = [[value, 1]];
    while (pending.length > 0) {
      var next = pending.pop();
      var item = next[0];
      var level = next[1];
      if (item === null || typeof item !== 'object') continue;
      if (level > MAX_DEPTH) return true;
      if ((deepest.get(item) || 0) >= level) continue;
      deepest.set(item, level);
      var keys = Object.keys(item);
      for (var i = 0; i < keys.length; i++) pending.push([item[keys[i]], level + 1]);
    }
    return false;
  }

  function invoke(command, args, options) {
    if (!channel) return Promise.reject('The desktop shell is not reachable from this page');
    var message = {
      cmd: String(command),
      args: args === undefined || args === null ? {} : args,
      options: options === undefined || options === null ? {} : options,
    };
    if (nestedTooDeep(message)) {
      return Promise.reject('invalid IPC message: nested deeper than ' + MAX_DEPTH + ' levels');
    }
    return tokenReady()
      .then(function () {
        message.token = token;
        return channel.postMessage(message);
      })
      .then(
      function (answer) {
        // Answers travel as JSON text so that objects keep the shell's key order.
        return typeof answer === 'string' ? JSON.parse(answer) : null;
      },
      function (error) {
        throw error && typeof error.message === 'string' ? error.message : String(error);
      },
    );
  }

  Object.defineProperty(window, '__TOVIMAR_IPC__', {
    value: Object.freeze({
      invoke: invoke,
      transformCallback: transformCallback,
      unregisterCallback: unregisterCallback,
      deliver: deliver,
      adoptToken: adoptToken,
    }),
    writable: false,
    enumerable: false,
    configurable: false,
  });
})();
