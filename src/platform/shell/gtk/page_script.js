// The script the GTK shell runs in the main frame before any script of the page. It defines the
// one global the page uses, window.__VELMO_IPC__, and keeps everything else in its closure. Calls,
// answers and progress messages travel as JSON texts through the web view's message handler
// (webkit.messageHandlers.ipc, whose postMessage answers with a promise); no value is ever
// written into script source. Compiled in as gtk/page_script.hpp; tests/shell/page_script_gtk.test.mjs
// runs it under Node.
(() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.ipc;
  if (!channel || window.__VELMO_IPC__) return;
  const post = (message) => channel.postMessage(JSON.stringify(message));
  const callbacks = new Map();
  let nextCallback = 1;
  let waiting = false;
  const deliver = (fn, payload) => {
    try { fn(payload); } catch (error) { setTimeout(() => { throw error; }); }
  };
  const waitForEvents = () => {
    if (waiting || callbacks.size === 0) return;
    waiting = true;
    post({ kind: 'events' }).then((text) => {
      waiting = false;
      for (const [id, payload] of JSON.parse(text)) {
        const fn = callbacks.get(id);
        if (fn) deliver(fn, payload);
      }
      waitForEvents();
    }, () => { waiting = false; });
  };
  const ipc = Object.freeze({
    invoke(cmd, args) {
      let text;
      try {
        text = JSON.stringify({ kind: 'invoke', cmd: String(cmd), args: args === undefined ? {} : args });
      } catch (error) {
        return Promise.reject(error);
      }
      return channel.postMessage(text).then((answer) => {
        const [ok, value] = JSON.parse(answer);
        if (ok) return value;
        throw value;
      });
    },
    transformCallback(fn, once) {
      const id = nextCallback++;
      callbacks.set(id, (payload) => {
        if (once) callbacks.delete(id);
        if (typeof fn === 'function') fn(payload);
      });
      waitForEvents();
      return id;
    },
    unregisterCallback(id) {
      callbacks.delete(id);
      post({ kind: 'unregister', id }).catch(() => {});
    },
  });
  Object.defineProperty(window, '__VELMO_IPC__', { value: ipc, enumerable: false, configurable: false, writable: false });
})();
