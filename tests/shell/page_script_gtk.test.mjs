// The GTK page script (src/shell/gtk/gtk_page_script.js) under Node's test runner, against a
// stand-in webkit.messageHandlers.ipc whose postMessage answers with a promise, as WebKitGTK's
// does: what the page posts, and how the shell's answers and progress events reach it. Run by
// ctest (Shell.GtkPageScript): node --test <this file>.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import vm from 'node:vm';

// Joined as the build joins them (src/shell/CMakeLists.txt): the shared part, then the shell's.
const read = (file) => readFileSync(new URL(`../../src/shell/${file}`, import.meta.url), 'utf8');
const source = `(() => {\n'use strict';\n${read('page_script_ipc.js')}${read('gtk/gtk_page_script.js')}})();\n`;

// A window whose message handler records each posted text with the promise's settle functions,
// so the test plays the shell and answers in any order.
function page({ handler = true } = {}) {
  const posted = [];
  const ipcHandler = {
    postMessage(text) {
      return new Promise((resolve, reject) => posted.push({ message: JSON.parse(text), resolve, reject }));
    },
  };
  const timers = [];
  // The app's scheme as the shell serves a large answer: each path's body once, then a failed load.
  const served = new Map();
  const fetched = [];
  const fetch = (path) => {
    fetched.push(path);
    if (!served.has(path)) return Promise.reject(new TypeError('Load failed'));
    const body = served.get(path);
    served.delete(path);
    return Promise.resolve(body === 404 ? { ok: false, status: 404 } : { ok: true, status: 200, json: () => Promise.resolve(JSON.parse(body)) });
  };
  const window = { setTimeout: (fn) => timers.push(fn), fetch };
  if (handler) window.webkit = { messageHandlers: { ipc: ipcHandler } };
  window.window = window;
  vm.createContext(window);
  vm.runInContext(source, window);
  return { window, ipc: window.__VELMO_IPC__, posted, timers, served, fetched, run: (code) => vm.runInContext(code, window) };
}

// Values made in the page's realm, as plain values of this one (strict deepEqual compares prototypes).
const plain = (value) => JSON.parse(JSON.stringify(value));
const settled = (promise) => promise.then((value) => ({ ok: value }), (error) => ({ error }));
const turn = () => new Promise((resolve) => setImmediate(resolve));

test('each call is posted as an invoke message and settled by its own answer, in any order', async () => {
  const p = page();
  const a = p.ipc.invoke('svn_status', { path: '/wc' });
  const b = p.ipc.invoke('plugin:app|version');
  assert.deepEqual(p.posted.map((call) => call.message), [
    { kind: 'invoke', cmd: 'svn_status', args: { path: '/wc' } },
    { kind: 'invoke', cmd: 'plugin:app|version', args: {} },
  ]);
  p.posted[1].resolve(JSON.stringify([true, '0.5.4']));
  p.posted[0].resolve(JSON.stringify([true, []]));
  assert.deepEqual(plain(await Promise.all([a, b])), [[], '0.5.4']);
});

test('a rejection reaches the caller with the shell\'s value, and arguments that cannot be sent reject at once', async () => {
  const p = page();
  const refused = settled(p.ipc.invoke('plugin:process|exit', {}));
  p.posted[0].resolve(JSON.stringify([false, 'Command plugin:process|exit not allowed']));
  assert.deepEqual(await refused, { error: 'Command plugin:process|exit not allowed' });
  const cyclic = p.run('const o = {}; o.self = o; o');
  const unsendable = await settled(p.ipc.invoke('svn_status', cyclic));
  assert.equal(unsendable.error.name, 'TypeError');
  assert.equal(p.posted.length, 1);
});

test('progress events reach their callbacks; a once callback and an unregistered one get nothing more', async () => {
  const p = page();
  const seen = [];
  const every = p.ipc.transformCallback((payload) => seen.push(['every', payload]), false);
  const once = p.ipc.transformCallback((payload) => seen.push(['once', payload]), true);
  // One events request is outstanding at a time, however many callbacks there are.
  assert.deepEqual(p.posted.map((call) => call.message), [{ kind: 'events' }]);
  p.posted[0].resolve(JSON.stringify([[once, 'a'], [every, 1], [once, 'b'], [999, 'nobody']]));
  await turn();
  assert.deepEqual(seen, [['once', 'a'], ['every', 1]]);
  assert.deepEqual(p.posted[1].message, { kind: 'events' });
  p.ipc.unregisterCallback(every);
  assert.deepEqual(p.posted[2].message, { kind: 'unregister', id: every });
  p.posted[1].resolve(JSON.stringify([[every, 2]]));
  await turn();
  assert.deepEqual(seen, [['once', 'a'], ['every', 1]]);
  // With no callback left, no further events request is made.
  assert.equal(p.posted.length, 3);
});

test('a callback that throws does not stop the others; its error is rethrown from a timer', async () => {
  const p = page();
  const seen = [];
  const bad = p.ipc.transformCallback(() => { throw new Error('boom'); }, false);
  const good = p.ipc.transformCallback((payload) => seen.push(payload), false);
  p.posted[0].resolve(JSON.stringify([[bad, 1], [good, 2]]));
  await turn();
  assert.deepEqual(seen, [2]);
  assert.equal(p.timers.length, 1);
  assert.throws(() => p.timers[0](), /boom/);
});

test('the global cannot be replaced, and without the message handler there is none', () => {
  const p = page();
  const first = p.ipc;
  p.run('try { window.__VELMO_IPC__ = {}; } catch (e) {} try { delete window.__VELMO_IPC__; } catch (e) {}');
  assert.equal(p.window.__VELMO_IPC__, first);
  assert.ok(Object.isFrozen(first));
  assert.equal(page({ handler: false }).window.__VELMO_IPC__, undefined);
});

test('a large answer named by the reply is fetched from the app\'s scheme and settles the call as the reply would', async () => {
  const p = page();
  const text = `"citado" \\ tab\taquí ñandú €\n`.repeat(1000);
  const read = p.ipc.invoke('read_file', { path: '/wc/grande.txt', detect: true });
  const refused = settled(p.ipc.invoke('svn_cat', { target: '/wc/otro.txt' }));
  p.served.set('/.velmo-answer/7', JSON.stringify({ kind: 'text', encoding: 'utf-8', text }));
  p.served.set('/.velmo-answer/8', JSON.stringify('No se pudo leer /wc/otro.txt'));
  p.posted[0].resolve(JSON.stringify([true, null, 7]));
  p.posted[1].resolve(JSON.stringify([false, null, 8]));
  assert.deepEqual(plain(await read), { kind: 'text', encoding: 'utf-8', text });
  assert.deepEqual(await refused, { error: 'No se pudo leer /wc/otro.txt' });
  assert.deepEqual(p.fetched, ['/.velmo-answer/7', '/.velmo-answer/8']);
});

test('a large answer that cannot be fetched rejects its call with a text', async () => {
  const p = page();
  const gone = settled(p.ipc.invoke('svn_cat', { target: '/wc/a.txt' }));
  const missing = settled(p.ipc.invoke('svn_cat', { target: '/wc/b.txt' }));
  p.served.set('/.velmo-answer/2', 404);
  p.posted[0].resolve(JSON.stringify([true, null, 1]));
  p.posted[1].resolve(JSON.stringify([true, null, 2]));
  assert.deepEqual(await gone, { error: 'Load failed' });
  assert.deepEqual(await missing, { error: 'the answer could not be read (404)' });
});
