// The Windows page script (src/shell/win/win_page_script.js) under Node's test runner,
// against a stand-in chrome.webview: what the page posts, and how the shell's answers and
// progress messages reach it. Run by tools/test.d/41-windows-shell.sh: node --test <this file>.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import vm from 'node:vm';

// Joined as the build joins them (src/shell/CMakeLists.txt): the shared part, then the shell's.
const read = (file) => readFileSync(new URL(`../../src/shell/${file}`, import.meta.url), 'utf8');
const source = `(() => {\n'use strict';\n${read('page_script_ipc.js')}${read('win/win_page_script.js')}})();\n`;

// A window whose chrome.webview records the posted texts and lets the test play the shell.
function page({ top = true } = {}) {
  const listeners = [];
  const posted = [];
  const webview = {
    postMessage(text) { posted.push(text); },
    addEventListener(type, fn) { if (type === 'message') listeners.push(fn); },
  };
  // Timers are only recorded: a callback's error is rethrown from one, outside the message loop.
  const timers = [];
  const window = { chrome: { webview }, setTimeout: (fn) => timers.push(fn) };
  window.window = window;
  window.top = top ? window : {};
  vm.createContext(window);
  vm.runInContext(source, window);
  const send = (data) => { for (const fn of listeners) fn({ data }); };
  const calls = () => posted.map((text) => {
    const colon = text.indexOf(':');
    return { id: Number(text.slice(0, colon)), message: JSON.parse(text.slice(colon + 1)) };
  });
  return { window, ipc: window.__VELMO_IPC__, posted, timers, calls, send, run: (code) => vm.runInContext(code, window) };
}

const settled = (promise) => promise.then((value) => ({ ok: value }), (error) => ({ error }));

test('each call is posted as "<id>:<message>" and settled by its own answer, in any order', async () => {
  const p = page();
  const a = p.ipc.invoke('svn_status', { path: 'C:\\wc' });
  const b = p.ipc.invoke('plugin:app|version');
  const c = p.ipc.invoke('svn_info', { path: 'C:\\wc' });
  const calls = p.calls();
  assert.deepEqual(calls.map((call) => call.message), [
    { kind: 'invoke', cmd: 'svn_status', args: { path: 'C:\\wc' } },
    { kind: 'invoke', cmd: 'plugin:app|version', args: {} },
    { kind: 'invoke', cmd: 'svn_info', args: { path: 'C:\\wc' } },
  ]);
  assert.equal(new Set(calls.map((call) => call.id)).size, 3);
  p.send({ id: calls[2].id, answer: [true, { url: 'file:///r' }] });
  p.send({ id: calls[0].id, answer: [true, []] });
  p.send({ id: calls[1].id, answer: [true, '0.5.4'] });
  p.send({ id: calls[1].id, answer: [true, 'a second answer changes nothing'] });
  assert.deepEqual(await Promise.all([a, b, c]), [[], '0.5.4', { url: 'file:///r' }]);
});

test('a rejection reaches the caller with the shell\'s value', async () => {
  const p = page();
  const call = settled(p.ipc.invoke('plugin:process|exit', {}));
  p.send({ id: p.calls()[0].id, answer: [false, 'Command plugin:process|exit not allowed'] });
  assert.deepEqual(await call, { error: 'Command plugin:process|exit not allowed' });
});

test('arguments that cannot be sent reject without posting anything', async () => {
  const p = page();
  const cyclic = {};
  cyclic.self = cyclic;
  assert.equal((await settled(p.ipc.invoke('svn_log', cyclic))).error.name, 'TypeError');
  assert.equal((await settled(p.ipc.invoke('svn_log', { n: 1n }))).error.name, 'TypeError');
  assert.deepEqual(p.posted, []);
});

test('messages that are not answers or progress of ours change nothing', async () => {
  const p = page();
  const call = p.ipc.invoke('svn_check');
  for (const data of [null, 'text', 7, { id: 'x', answer: [true, 1] }, { id: 999, answer: [true, 1] }, { callback: 'x' }])
    p.send(data);
  p.send({ id: p.calls()[0].id, answer: [true, '1.14.2'] });
  assert.equal(await call, '1.14.2');
});

test('progress reaches the callback until it is unregistered', () => {
  const p = page();
  const got = [];
  const id = p.ipc.transformCallback((message) => got.push(message));
  const other = p.ipc.transformCallback(() => got.push('other'));
  assert.notEqual(id, other);
  p.send({ callback: id, payload: { index: 0, message: { chunkLength: 10 } } });
  p.send({ callback: id, payload: { index: 1, end: true } });
  p.ipc.unregisterCallback(id);
  p.send({ callback: id, payload: { index: 2, message: 'late' } });
  assert.deepEqual(got, [{ index: 0, message: { chunkLength: 10 } }, { index: 1, end: true }]);
});

test('a callback made for one message is dropped after it', () => {
  const p = page();
  const got = [];
  const id = p.ipc.transformCallback((message) => got.push(message), true);
  p.send({ callback: id, payload: 'first' });
  p.send({ callback: id, payload: 'second' });
  assert.deepEqual(got, ['first']);
});

test('a callback that throws does not stop the messages after it', () => {
  const p = page();
  const got = [];
  const id = p.ipc.transformCallback((message) => {
    got.push(message);
    if (message === 'boom') throw new Error('boom');
  });
  p.send({ callback: id, payload: 'boom' });
  p.send({ callback: id, payload: 'after' });
  assert.deepEqual(got, ['boom', 'after']);
  assert.equal(p.timers.length, 1);
  assert.throws(() => p.timers[0](), { message: 'boom' });
});

test('the global cannot be replaced, changed or removed', () => {
  const p = page();
  const ipc = p.window.__VELMO_IPC__;
  const typeError = { name: 'TypeError' };  // the page's own TypeError, of another realm
  assert.throws(() => p.run('"use strict"; window.__VELMO_IPC__ = { invoke() {} };'), typeError);
  assert.throws(() => p.run('Object.defineProperty(window, "__VELMO_IPC__", { value: 1 });'), typeError);
  assert.equal(p.run('delete window.__VELMO_IPC__'), false);
  assert.throws(() => p.run('"use strict"; window.__VELMO_IPC__.invoke = () => 1;'), typeError);
  assert.equal(Object.keys(p.window).includes('__VELMO_IPC__'), false);
  p.run(source);  // the script once more, as a second document-created run would
  assert.equal(p.window.__VELMO_IPC__, ipc);
});

test('a child frame gets no global', () => {
  assert.equal(page({ top: false }).window.__VELMO_IPC__, undefined);
});
