// The Windows shell's part of the script it runs in every document before any script of the page
// (joined with ../page_script_ipc.js, which defines window.__VELMO_IPC__), in the top frame only.
// A call travels as the text "<id>:<message>" through chrome.webview.postMessage; the shell
// answers with {id, answer: [ok, value]} and sends progress messages as {callback, payload}. No
// value is ever written into script source.
(() => {
  if (window !== window.top) return;
  const webview = window.chrome && window.chrome.webview;
  if (!webview || typeof webview.postMessage !== 'function' || window.__VELMO_IPC__) return;
  const pending = new Map();
  let nextCall = 1;
  const shared = defineVelmoIpc({
    send: (text) => new Promise((resolve, reject) => {
      const id = nextCall++;
      pending.set(id, { resolve, reject });
      try {
        webview.postMessage(id + ':' + text);
      } catch (error) {
        pending.delete(id);
        reject(error);
      }
    }),
  });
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
      shared.deliver(data.callback, data.payload);
    }
  });
})();
