// The script the Windows shell runs in every document before any script of the page. In the top
// frame only, it defines the one global the page uses, window.__VELMO_IPC__, and keeps everything
// else in its closure. A call travels as the text "<id>:<message>" through
// chrome.webview.postMessage; the shell answers with {id, answer: [ok, value]} and sends progress
// messages as {callback, payload}. No value is ever written into script source.
(() => {
  'use strict';
  if (window !== window.top) return;
  const webview = window.chrome && window.chrome.webview;
  if (!webview || typeof webview.postMessage !== 'function' || window.__VELMO_IPC__) return;
  const pending = new Map();
  const callbacks = new Map();
  let nextCall = 1;
  let nextCallback = 1;
  const deliver = (fn, payload) => {
    try { fn(payload); } catch (error) { setTimeout(() => { throw error; }); }
  };
  webview.addEventListener('message', (event) => {
    const data = event.data;
    if (!data || typeof data !== 'object') return;
    if (typeof data.id === 'number' && Array.isArray(data.answer)) {
      const call = pending.get(data.id);
      if (!call) return;
      pending.delete(data.id);
      const [ok, value] = data.answer;
      if (ok) call.resolve(value); else call.reject(value);
    } else if (typeof data.callback === 'number') {
      const fn = callbacks.get(data.callback);
      if (fn) deliver(fn, data.payload);
    }
  });
  const ipc = Object.freeze({
    invoke(cmd, args) {
      let text;
      try {
        text = JSON.stringify({ kind: 'invoke', cmd: String(cmd), args: args === undefined ? {} : args });
      } catch (error) {
        return Promise.reject(error);
      }
      return new Promise((resolve, reject) => {
        const id = nextCall++;
        pending.set(id, { resolve, reject });
        try {
          webview.postMessage(id + ':' + text);
        } catch (error) {
          pending.delete(id);
          reject(error);
        }
      });
    },
    transformCallback(fn, once) {
      const id = nextCallback++;
      callbacks.set(id, (payload) => {
        if (once) callbacks.delete(id);
        if (typeof fn === 'function') fn(payload);
      });
      return id;
    },
    unregisterCallback(id) {
      callbacks.delete(id);
    },
  });
  Object.defineProperty(window, '__VELMO_IPC__', { value: ipc, enumerable: false, configurable: false, writable: false });
})();
