// What both shells' page scripts share: the one global the page uses, window.__VELMO_IPC__, made
// over a shell's own way of carrying a call. `send` gets the call's JSON text and answers with the
// promise of its result; `callbackAdded` and `callbackRemoved(id)` tell the shell when progress
// callbacks come and go. The build (src/shell/CMakeLists.txt), like the Node tests, puts
// this file and the shell's part (gtk/ or win/win_page_script.js) into one strict closure, so nothing
// here becomes a global of the page.
function defineVelmoIpc({ send, callbackAdded = () => {}, callbackRemoved = () => {} }) {
  const callbacks = new Map();
  let nextCallback = 1;
  const ipc = Object.freeze({
    invoke(cmd, args) {
      let text;
      try {
        text = JSON.stringify({ kind: 'invoke', cmd: String(cmd), args: args === undefined ? {} : args });
      } catch (error) {
        return Promise.reject(error);
      }
      return send(text);
    },
    transformCallback(fn, once) {
      const id = nextCallback++;
      callbacks.set(id, (payload) => {
        if (once) callbacks.delete(id);
        if (typeof fn === 'function') fn(payload);
      });
      callbackAdded();
      return id;
    },
    unregisterCallback(id) {
      callbacks.delete(id);
      callbackRemoved(id);
    },
  });
  Object.defineProperty(window, '__VELMO_IPC__', { value: ipc, enumerable: false, configurable: false, writable: false });
  return {
    // A progress message to its callback, if it is still registered; an error the callback throws
    // is rethrown from a timer, outside the shell's message loop.
    deliver(id, payload) {
      const fn = callbacks.get(id);
      if (!fn) return;
      try { fn(payload); } catch (error) { setTimeout(() => { throw error; }); }
    },
    hasCallbacks: () => callbacks.size > 0,
  };
}
