// The GTK shell's part of the script it runs in the main frame before any script of the page
// (joined with ../page_script_ipc.js, which defines window.__VELMO_IPC__). Calls, answers and
// progress messages travel as JSON texts through the web view's message handler
// (webkit.messageHandlers.ipc, whose postMessage answers with a promise), a large answer's JSON
// fetched from velmo://localhost/.velmo-answer/N; no value is ever written into script source.
// Compiled in as gtk/gtk_page_script.hpp; tests/shell/page_script_gtk.test.mjs runs it under Node.
(() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.ipc;
  if (!channel || window.__VELMO_IPC__) return;
  const post = (message) => channel.postMessage(JSON.stringify(message));
  // A large answer (a file's text) is not carried by the reply, which would copy it into a string
  // of each process: the reply names it, and its bytes are fetched from the app's own scheme.
  const fetchAnswer = (path) => window.fetch(path);
  const settle = (ok, value) => {
    if (ok) return value;
    throw value;
  };
  let waiting = false;
  // Progress messages are fetched by one long-standing "events" post while any callback is registered.
  const waitForEvents = () => {
    if (waiting || !shared.hasCallbacks()) return;
    waiting = true;
    post({ kind: 'events' }).then((text) => {
      waiting = false;
      for (const [id, payload] of JSON.parse(text)) shared.deliver(id, payload);
      waitForEvents();
    }, () => { waiting = false; });
  };
  const shared = defineVelmoIpc({
    send: (text) => channel.postMessage(text).then((answer) => {
      const [ok, value, fetched] = JSON.parse(answer);
      if (fetched === undefined) return settle(ok, value);
      return fetchAnswer(`/.velmo-answer/${fetched}`)
        .then((response) => {
          if (!response.ok) throw new Error(`the answer could not be read (${response.status})`);
          // Read as JSON straight from the bytes: no intermediate string of the whole text.
          return response.json();
        })
        .then((fetchedValue) => settle(ok, fetchedValue), (error) => settle(false, String(error && error.message)));
    }),
    callbackAdded: waitForEvents,
    callbackRemoved: (id) => { post({ kind: 'unregister', id }).catch(() => {}); },
  });
})();
