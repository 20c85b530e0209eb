"""The repository browser and blame with long answers, measured in the real window.

Starts the real app under Xvfb (tests/e2e/harness.py) on a working copy of a repository holding a
folder of 5,000 files and a file of 10,000 lines, and measures in the page (performance.now and
requestAnimationFrame, through WebDriver's scripts), each round beside the svn command the back end
runs for it, timed in the same round:

  - a click on the folder's row → its listing drawn (laid out) and the next frame, and when the
    `svn_list` answer arrived; beside `svn list --xml` of the folder;
  - a click on the file's "Blame" tab → its lines drawn and the next frame, and when the
    `svn_blame` answer arrived; beside `svn blame --xml` of the file;
  - a scroll of each list from top to bottom, one page per frame: the longest frame.

    python3 bench/page/browse_bench.py [--rounds 7] [--entries 5000] [--lines 10000]

Needs build/velmo (tools/build.sh) and Xvfb, WebKitWebDriver, svn and svnadmin. Not a test: it
prints figures beside the aims and passes no judgement.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
from harness import Velmo  # noqa: E402
from page import reload_page, wait_until  # noqa: E402
from sandbox import Sandbox  # noqa: E402

# Clicks `target` (found by text among `css`), notes when the answer to `command` arrives through the
# web view's message channel, then waits (on DOM changes) until `drawn` holds, forces layout and
# waits for the next frame.
CLICK_AND_DRAW = r"""
const [css, text, command, drawnScript, done] = arguments;
const drawn = new Function(drawnScript);
const channel = window.webkit.messageHandlers.ipc;
let answered = null;
channel.postMessage = function (message) {
  const name = JSON.parse(message).cmd;
  const answer = Object.getPrototypeOf(channel).postMessage.call(this, message);
  if (name !== command) return answer;
  return answer.then((value) => { answered = performance.now(); return value; });
};
const target = [...document.querySelectorAll(css)].find((e) => e.textContent === text);
const finish = () => {
  document.body.getBoundingClientRect();
  const laidOut = performance.now();
  requestAnimationFrame(() => {
    delete channel.postMessage;
    done({ answer: answered - start, drawn: laidOut - start, frame: performance.now() - start });
  });
};
const start = performance.now();
target.click();
if (drawn()) finish();
else {
  const observer = new MutationObserver(() => {
    if (!drawn()) return;
    observer.disconnect();
    finish();
  });
  observer.observe(document.body, { subtree: true, childList: true, characterData: true });
}
"""

# Scrolls the windowed list inside `scope` from top to bottom, one page per frame (at most 200
# frames), and gives the longest frame and the rows in the document at the end.
SCROLL = r"""
const [scope, done] = arguments;
// A build that draws every row scrolls the list or the dialog's body itself.
const list = document.querySelector(scope + ' .list-scroll') || document.querySelector(scope + ' .repo-list') ||
  document.querySelector(scope + ' .modal-body');
const end = list.scrollHeight - list.clientHeight;
const step = Math.max(list.clientHeight, Math.ceil(end / 200));
let frames = 0, longest = 0, last = null;
const tick = (now) => {
  if (last !== null) longest = Math.max(longest, now - last);
  last = now;
  frames++;
  if (list.scrollTop >= end - 1) return done({ frames, longest, rows: list.querySelectorAll('li, .blame-row').length });
  list.scrollTop = Math.min(end, list.scrollTop + step);
  requestAnimationFrame(tick);
};
list.scrollTop = 0;
requestAnimationFrame(tick);
"""


def make_repository(box, entries, lines):
    files = {f"trunk/grande/archivo-{n:05}.php": f"<?php // {n}\n" for n in range(entries)}
    files["trunk/largo.txt"] = "".join(f"línea {n} del archivo largo\n" for n in range(lines))
    repo = box.create_repo("browse", files)
    url = "file://" + repo
    return url, box.checkout(url + "/trunk", "browse-wc", "--depth", "files")


def timed_svn(box, *args):
    env = dict(os.environ, HOME=box.root, LC_ALL="C.UTF-8")
    start = time.monotonic()
    subprocess.run(["svn", "--config-dir", box.config, "--non-interactive", *args], env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return (time.monotonic() - start) * 1000


def choose_tab(app, label):
    app.session.run("[...document.querySelectorAll('nav.tabs button')].find(b => b.textContent.startsWith(arguments[0])).click()",
                    label)


def round_trip(app, box, url, entries):
    s = app.session
    wait_until(app, "return [...document.querySelectorAll('.repo-list .path')].some(e => e.textContent === 'grande')",
               what="the trunk listing")
    listing = s.run_async(CLICK_AND_DRAW, ".repo-list .path", "grande", "svn_list",
                          "return !!document.querySelector('.repo-list .path') && "
                          "document.querySelector('.repo-list .path').textContent === 'archivo-00000.php'")
    listing["svn"] = timed_svn(box, "list", "--xml", url + "/trunk/grande")
    listing["scroll"] = s.run_async(SCROLL, ".repo-browser")
    s.run("[...document.querySelectorAll('.breadcrumb button')].find(b => b.textContent === 'trunk').click()")
    wait_until(app, "return [...document.querySelectorAll('.repo-list .path')].some(e => e.textContent === 'largo.txt')",
               what="the trunk listing again")
    s.run("[...document.querySelectorAll('.repo-list .path')].find(e => e.textContent === 'largo.txt').click()")
    wait_until(app, "return [...document.querySelectorAll('.modal .tabs button')].some(b => b.textContent === 'Blame')",
               what="the file dialog")
    blame = s.run_async(CLICK_AND_DRAW, ".modal .tabs button", "Blame", "svn_blame",
                        "return document.querySelectorAll('.blame-row').length > 0")
    blame["svn"] = timed_svn(box, "blame", "--xml", url + "/trunk/largo.txt")
    blame["scroll"] = s.run_async(SCROLL, ".modal")
    s.run("[...document.querySelectorAll('.modal button')].find(b => b.textContent === 'Cerrar').click()")
    return listing, blame


def report(title, runs, aim):
    med = lambda key: statistics.median(run[key] for run in runs)  # noqa: E731
    svn = med("svn")
    frame = med("frame")
    print(f"\n{title} ({len(runs)} rounds, medians)")
    print(f"  svn alone {svn:7.0f} ms   answer in the page {med('answer'):7.0f} ms   drawn {med('drawn'):7.0f} ms"
          f"   next frame {frame:7.0f} ms")
    print(f"  click → drawn − svn alone: {frame - svn:+.0f} ms     aim ≤ +{aim} ms")
    longest = max(run["scroll"]["longest"] for run in runs)
    rows = max(run["scroll"]["rows"] for run in runs)
    print(f"  scroll top → bottom: longest frame {longest:.1f} ms, at most {rows} rows in the document")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--entries", type=int, default=5000)
    parser.add_argument("--lines", type=int, default=10000)
    options = parser.parse_args()
    box = Sandbox()
    try:
        url, wc = make_repository(box, options.entries, options.lines)
        with Velmo() as app:
            app.session.set_timeouts(script_ms=600000)
            reload_page(app, {"dorlemix.wc": wc})
            choose_tab(app, "Repositorio")
            listings, blames = [], []
            for _ in range(options.rounds):
                listing, blame = round_trip(app, box, url, options.entries)
                listings.append(listing)
                blames.append(blame)
                app.session.run("[...document.querySelectorAll('.breadcrumb button')].find(b => b.textContent === 'trunk').click()")
        report(f"folder of {options.entries:,} entries", listings, 100)
        report(f"blame of {options.lines:,} lines", blames, 100)
    finally:
        box.close()


if __name__ == "__main__":
    main()
