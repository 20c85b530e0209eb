"""A large text file shown in the real window, beside svn cat of the same file.

Starts the real app under Xvfb (tests/e2e/harness.py) on a working copy of a repository holding one
text file of --mb megabytes (non-ASCII letters, quotes, backslashes and tabs on every line) and, in
interleaved rounds, measures in the page (performance.now and requestAnimationFrame, through
WebDriver's scripts) a click on the file's row in the repository browser → the "Contenido" tab's
editor showing its first line, and the next frame; when the reply of the web view's message
channel reached the page (for a large answer it only names it), and how long the page script's
fetch of the answer's JSON from the app's scheme took, read into its value. Beside it,
timed in the same round: `svn cat` of the file's URL. Prints the medians and the paired ratio
beside the aim (click → shown ≤ 1.5× `svn cat`), and the web process's resident memory after the
last round beside the file's size.

    python3 bench/page/large_file_bench.py [--rounds 5] [--mb 30]

Needs build/velmo (tools/build.sh) and Xvfb, WebKitWebDriver, svn and svnadmin. Not a test: it
prints figures beside the aims and passes no judgement.
"""

import argparse
import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
from browse_bench import CLICK_AND_DRAW, choose_tab, timed_svn  # noqa: E402
from harness import Velmo  # noqa: E402
from page import reload_page, wait_until  # noqa: E402
from sandbox import Sandbox  # noqa: E402

AIM = 1.5
FIRST_LINE = "0 lorem ipsum"


def make_repository(box, megabytes):
    line = ' dolor sit amet "citado" \\ tab\taquí ñandú €\n'
    count = megabytes * 1_000_000 // (len(line.encode()) + 14)
    text = "".join(f"{n} lorem ipsum{line}" for n in range(count))
    repo = box.create_repo("large", {"trunk/grande.txt": text})
    url = "file://" + repo
    return url, box.checkout(url + "/trunk", "large-wc", "--depth", "files")


def web_process_memory_mb():
    """Resident memory of the largest WebKitWebProcess, in MB."""
    largest = 0
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/comm") as f:
                if f.read().strip() != "WebKitWebProces":
                    continue
            with open(f"/proc/{pid}/status") as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        largest = max(largest, int(line.split()[1]) // 1024)
        except OSError:
            continue
    return largest


# The GTK shell's reply only names a large answer; the page script then fetches its JSON from
# velmo://localhost/.velmo-answer/N. This times that fetch, from its start to the body read as JSON.
TIME_THE_FETCH = r"""
if (!window.__benchFetch) {
  const original = window.fetch;
  window.__benchFetch = { ms: null };
  window.fetch = function (url) {
    const start = performance.now();
    const answer = original.apply(this, arguments);
    if (!String(url).startsWith('/.velmo-answer/')) return answer;
    return answer.then((response) => {
      const json = response.json.bind(response);
      response.json = () => json().then((value) => { window.__benchFetch.ms = performance.now() - start; return value; });
      return response;
    });
  };
}
window.__benchFetch.ms = null;
"""


def round_trip(app, box, url):
    s = app.session
    wait_until(app, "return [...document.querySelectorAll('.repo-list .path')].some(e => e.textContent === 'grande.txt')",
               what="the trunk listing")
    s.run(TIME_THE_FETCH)
    shown = s.run_async(CLICK_AND_DRAW, ".repo-list .path", "grande.txt", "svn_cat",
                        "const line = document.querySelector('.modal .monaco-editor .view-line');"
                        f"return !!line && line.textContent.replace(/\\s/g, ' ').startsWith({FIRST_LINE!r});")
    shown["fetch"] = s.run("return window.__benchFetch.ms") or 0
    shown["svn"] = timed_svn(box, "cat", url + "/trunk/grande.txt")
    s.run("[...document.querySelectorAll('.modal button')].find(b => b.textContent === 'Cerrar').click()")
    return shown


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--mb", type=int, default=30)
    options = parser.parse_args()
    box = Sandbox()
    try:
        url, wc = make_repository(box, options.mb)
        with Velmo() as app:
            app.session.set_timeouts(script_ms=600000)
            reload_page(app, {"dorlemix.wc": wc})
            choose_tab(app, "Repositorio")
            runs = [round_trip(app, box, url) for _ in range(options.rounds)]
            memory = web_process_memory_mb()
        med = lambda key: statistics.median(run[key] for run in runs)  # noqa: E731
        print(f"a {options.mb} MB text file shown ({len(runs)} rounds, medians, load average {os.getloadavg()[0]:.1f})")
        print(f"  svn cat alone {med('svn'):7.0f} ms   reply in the page {med('answer'):7.0f} ms"
              f"   its JSON fetched and read in {med('fetch'):7.0f} ms   editor shows it {med('drawn'):7.0f} ms"
              f"   next frame {med('frame'):7.0f} ms")
        ratio = statistics.median(run["frame"] / run["svn"] for run in runs)
        print(f"  click → shown / svn cat, paired: {ratio:.2f}     aim ≤ {AIM}")
        print(f"  web process resident memory after the last round: {memory} MB (the file: {options.mb} MB)")
    finally:
        box.close()


if __name__ == "__main__":
    main()
