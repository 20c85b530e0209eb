"""The Changes view with thousands of modified files, measured in the real window.

Starts the real app under Xvfb (tests/e2e/harness.py) on a working copy of 20,000 files, first with
5,000 of them modified and then with all 20,000, and prints what the page itself measures
(performance.now and requestAnimationFrame, through WebDriver's scripts):

  - refresh: F5, then from the status answer to the list drawn (laid out) and to the next frame;
  - "Seleccionar todo" pressed (all ticked) and pressed again (all cleared), to laid out and next
    frame, five times each;
  - one tick of one row, five times;
  - one keystroke in the commit box (real key events, one at a time): median and worst;
  - a scroll from top to bottom, one page per frame (more for long lists: at most 200 frames):
    time, frames, longest frame, frames whose rows were not drawn yet;
  - rows in the document, and the web process's resident memory;
  - at the largest size, the window (GTK) process's resident memory after 1 and after 20 more
    refreshes (F5, each awaited to its frame).

    python3 bench/page/changes_bench.py [--sizes 5000,20000] [--refreshes 20]

Needs build/velmo (tools/build.sh) and Xvfb, WebKitWebDriver, svn and svnadmin. Not a test: it
prints figures beside the aims and passes no judgement.
"""

import argparse
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
from harness import Velmo  # noqa: E402
from page import reload_page, wait_until  # noqa: E402
from sandbox import Sandbox  # noqa: E402
from start_bench import app_process  # noqa: E402  (this folder)

PER_FOLDER = 100
REPEATS = 5  # each click is measured this many times

# Page-side helpers: wait (on DOM changes) until a condition holds, force layout, then wait for the
# next frame; every time is taken with performance.now() in the page.
HELPERS = r"""
window.__bench = {
  settle(condition) {
    return new Promise((resolve) => {
      const finish = () => {
        document.body.getBoundingClientRect();
        const list = document.querySelector('.list-scroll');
        if (list) list.scrollHeight;
        const laidOut = performance.now();
        requestAnimationFrame(() => resolve({ laidOut, frame: performance.now() }));
      };
      if (condition()) return finish();
      const observer = new MutationObserver(() => {
        if (!condition()) return;
        observer.disconnect();
        finish();
      });
      observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
    });
  },
  text(css) {
    const e = document.querySelector(css);
    return e ? e.textContent : null;
  },
  button(text) {
    return [...document.querySelectorAll('button')].some((b) => b.textContent === text);
  },
};
"""

REFRESH = r"""
const [expected, done] = [arguments[0], arguments[arguments.length - 1]];
// window.__VELMO_IPC__ is frozen; the web view's message channel below it notes when the answers
// to svn_status and svn_info arrive, before the page reads them.
const channel = window.webkit.messageHandlers.ipc;
const answered = {};
channel.postMessage = function (text) {
  const name = JSON.parse(text).cmd;
  const answer = Object.getPrototypeOf(channel).postMessage.call(this, text);
  if (name !== 'svn_status' && name !== 'svn_info') return answer;
  return answer.then((value) => { answered[name] = performance.now(); return value; });
};
const pressed = performance.now();
window.dispatchEvent(new KeyboardEvent('keydown', { key: 'F5', bubbles: true, cancelable: true }));
__bench.settle(() => __bench.text('.status-group.master .group-label') === expected).then(({ laidOut, frame }) => {
  delete channel.postMessage;
  const answer = Math.max(answered.svn_status, answered.svn_info);
  done({ svn: answer - pressed, drawn: laidOut - answer, frame: frame - answer });
});
"""

CLICK = r"""
const [css, expected, done] = [arguments[0], arguments[1], arguments[arguments.length - 1]];
const target = document.querySelector(css);
const start = performance.now();
target.click();
__bench.settle(() => __bench.button(expected)).then(({ laidOut, frame }) => done({ drawn: laidOut - start, frame: frame - start }));
"""

KEY_WATCH = r"""
window.__keys = [];
let down = null;
window.addEventListener('keydown', () => { down = performance.now(); }, true);
window.addEventListener('input', () => {
  const start = down;
  // React's own update runs in the microtask it queued from its handler, before this one.
  queueMicrotask(() => {
    document.body.getBoundingClientRect();
    const handled = performance.now();
    requestAnimationFrame(() => window.__keys.push({ handled: handled - start, frame: performance.now() - start }));
  });
});
"""

SCROLL = r"""
const done = arguments[arguments.length - 1];
const list = document.querySelector('.list-scroll');
const rows = list.querySelector('.status-list');
const end = list.scrollHeight - list.clientHeight;
// One page per frame, or more for a long list, so that the scroll takes at most 200 frames.
const step = Math.max(list.clientHeight, Math.ceil(end / 200));
// A frame counts as drawn when some drawn row covers the top and some the bottom of the visible band
// (looked at 8 px inside it: the list's own 6 px padding shows at the very top and bottom).
const covered = () => {
  const box = list.getBoundingClientRect();
  const at = (y) => [...rows.children].some((li) => {
    const r = li.getBoundingClientRect();
    return r.top <= y && r.bottom >= y;
  });
  return at(box.top + 8) && at(box.bottom - 8);
};
let frames = 0, blank = 0, longest = 0, last = null;
const blankAt = [];
const start = performance.now();
const tick = (now) => {
  if (last !== null) longest = Math.max(longest, now - last);
  last = now;
  frames++;
  if (!covered()) { blank++; blankAt.push(frames); }
  if (list.scrollTop >= end - 1) {
    done({ total: now - start, frames, step, blank, blankAt, longest, rows: rows.children.length });
    return;
  }
  list.scrollTop = Math.min(end, list.scrollTop + step);
  requestAnimationFrame(tick);
};
list.scrollTop = 0;
requestAnimationFrame(tick);
"""


# F5 once more, awaited until both answers have arrived and the next frame has been drawn.
REFRESH_AGAIN = r"""
const done = arguments[arguments.length - 1];
const channel = window.webkit.messageHandlers.ipc;
const waiting = new Set(['svn_status', 'svn_info']);
channel.postMessage = function (text) {
  const name = JSON.parse(text).cmd;
  const answer = Object.getPrototypeOf(channel).postMessage.call(this, text);
  return answer.then((value) => {
    waiting.delete(name);
    if (waiting.size === 0) {
      delete channel.postMessage;
      setTimeout(() => requestAnimationFrame(() => done(true)), 0);
    }
    return value;
  });
};
window.dispatchEvent(new KeyboardEvent('keydown', { key: 'F5', bubbles: true, cancelable: true }));
"""


IDLE_FRAMES = r"""
const done = arguments[arguments.length - 1];
const times = [];
const tick = (now) => {
  times.push(now);
  if (times.length < 31) requestAnimationFrame(tick);
  else done(times.slice(1).map((t, i) => t - times[i]).sort((a, b) => a - b)[15]);
};
requestAnimationFrame(tick);
"""


def web_process_rss_mb(root_pid):
    """Resident memory of the web processes below `root_pid` (the driver started the app)."""
    children = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(name))
        except OSError:
            continue
    total, todo = 0, [root_pid]
    while todo:
        pid = todo.pop()
        todo.extend(children.get(pid, []))
        try:
            with open(f"/proc/{pid}/status") as f:
                status = dict(line.split(":", 1) for line in f if ":" in line)
        except OSError:
            continue
        if status.get("Name", "").strip().startswith("WebKitWebProces"):
            total += int(status["VmRSS"].split()[0])
    return total / 1024


def window_process_rss_mb(driver_pid, binary):
    """Resident memory of the app's own (GTK) process, the one the driver started."""
    pid, _ = app_process(driver_pid, binary)
    with open(f"/proc/{pid}/status") as f:
        status = dict(line.split(":", 1) for line in f if ":" in line)
    return int(status["VmRSS"].split()[0]) / 1024


def refresh_memory(app, count):
    """The window process's resident memory after one refresh and after `count` in all."""
    s = app.session
    after = {}
    for n in range(1, count + 1):
        s.run_async(REFRESH_AGAIN)
        if n in (1, count):
            time.sleep(1)  # let the answers' last buffers go
            after[n] = window_process_rss_mb(app.driver.pid, app.app)
    return after


def make_working_copy(box, count):
    """A checkout of a repository of `count` files, 100 to a folder."""
    files = {f"vendor/paquete-{n // PER_FOLDER:03}/archivo-{n:05}.php": f"<?php // {n}\n" for n in range(count)}
    repo = box.create_repo("grande", files)
    return box.checkout("file://" + repo, "grande-wc"), sorted(files)


def modify(wc, files):
    for rel in files:
        with open(os.path.join(wc, rel), "a") as f:
            f.write("// cambiado\n")


def measure(app, wc, modified, extra_name):
    s = app.session
    # One more (unversioned) file, so that F5 gives a list that differs from the one on screen.
    with open(os.path.join(wc, extra_name), "w") as f:
        f.write("nuevo\n")
    total = modified + 1
    s.run(HELPERS)
    refresh = s.run_async(REFRESH, f"Seleccionar todo ({total})")
    rows = s.run("return document.querySelectorAll('.status-list li').length")
    select_all, clear_all, one_tick = [], [], []
    for _ in range(REPEATS):
        select_all.append(s.run_async(CLICK, ".status-group.master input", f"Commit ({total})"))
        clear_all.append(s.run_async(CLICK, ".status-group.master input", "Commit (0)"))
    for _ in range(REPEATS):
        one_tick.append(s.run_async(CLICK, ".status-list li:not(.status-group) input", "Commit (1)"))
        s.run_async(CLICK, ".status-list li:not(.status-group) input", "Commit (0)")
    s.run(KEY_WATCH)
    box = s.find(".commit-panel textarea")
    for ch in "Arreglos del proveedor":
        box.type(ch)
        time.sleep(0.05)
    wait_until(app, "return window.__keys.length === arguments[0]", len("Arreglos del proveedor"), what="the keys")
    keys = s.run("return window.__keys")
    idle = s.run_async(IDLE_FRAMES)
    scroll = s.run_async(SCROLL)
    return {
        "modified": modified,
        "refresh": refresh,
        "rows": rows,
        "select_all": select_all,
        "clear_all": clear_all,
        "one_tick": one_tick,
        "keys": keys,
        "scroll": scroll,
        "idle": idle,
        "rss": web_process_rss_mb(app.driver.pid),
    }


def spread(runs, key):
    values = [run[key] for run in runs]
    return f"median {statistics.median(values):6.1f} ms, worst {max(values):6.1f} ms"


def report(r):
    sc = r["scroll"]
    print(f"\n{r['modified']:,} modified files (+1 unversioned), {r['rows']} rows in the document")
    print(f"  refresh (F5): svn answered after {r['refresh']['svn']:.0f} ms")
    print(f"    answer → list drawn          {r['refresh']['drawn']:6.1f} ms"
          f"        to next frame {r['refresh']['frame']:6.1f} ms     aim ≤ 300 ms")
    rows = [("\"Seleccionar todo\" (all on)", "select_all", "     aim ≤ 100 ms"),
            ("\"Seleccionar todo\" (all off)", "clear_all", ""),
            ("one tick", "one_tick", ""),
            ("keystroke in the commit box", "keys", "     aim ≤ 16 ms")]
    for title, key, aim in rows:
        runs = r[key]
        done = "handled" if key == "keys" else "drawn"
        print(f"  {title:29} {spread(runs, done)}   to next frame {spread(runs, 'frame')}{aim}")
    print(f"  scroll top → bottom          {sc['total']:.0f} ms, {sc['frames']} frames of {sc['step']} px, longest frame "
          f"{sc['longest']:.1f} ms, {sc['blank']} frames not yet drawn {sc['blankAt']}, {sc['rows']} rows in the document at the end")
    print(f"  a frame with nothing to do     median {r['idle']:.1f} ms (this display's pace)")
    print(f"  web process resident memory {r['rss']:.0f} MB")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--sizes", default="5000,20000", help="modified files, comma-separated, growing")
    parser.add_argument("--refreshes", type=int, default=20, help="refreshes for the window process's memory")
    options = parser.parse_args()
    sizes = sorted(int(n) for n in options.sizes.split(","))
    box = Sandbox()
    try:
        started = time.monotonic()
        wc, files = make_working_copy(box, sizes[-1])
        print(f"working copy of {len(files):,} files ready in {time.monotonic() - started:.0f} s: {wc}")
        with Velmo() as app:
            app.session.set_timeouts(script_ms=600000)
            done = 0
            for size in sizes:
                modify(wc, files[done:size])
                done = size
                reload_page(app, {"dorlemix.wc": wc})
                wait_until(app, "return document.querySelector('.status-group.master .group-label')?.textContent "
                                "=== arguments[0]", f"Seleccionar todo ({size})", timeout=300,
                           what=f"the list of {size} files")
                report(measure(app, wc, size, f"nuevo-{size}.txt"))
                os.remove(os.path.join(wc, f"nuevo-{size}.txt"))
            if options.refreshes > 1:
                after = refresh_memory(app, options.refreshes)
                first, last = after[1], after[options.refreshes]
                print(f"\nwindow (GTK) process resident memory at {sizes[-1]:,} modified files: {first:.0f} MB after 1 "
                      f"refresh, {last:.0f} MB after {options.refreshes} ({(last / first - 1) * 100:+.1f} %)"
                      f"     aim within 10 %")
    finally:
        box.close()


if __name__ == "__main__":
    main()
