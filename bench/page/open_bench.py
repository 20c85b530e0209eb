"""Velmo opened on a large working copy and its long history, each beside its floor, in the real window.

Builds a repository of 2,000 revisions whose last one holds 20,000 files (100 to a folder), checks
it out and modifies 2,000 of its files, and makes that working copy the last one opened (as the
page stores it) in a HOME kept for the whole run. Then, in turn under one Xvfb and in an order that
changes every round:

  - Velmo spawned on that HOME → its list of changes settled (all 2,000 rows counted in the list's
    header, laid out, and the next frame drawn), timed in the page and placed on the clock of the
    spawn; then, in the same window, a click on the "Historial" tab → the history drawn and the
    next frame, with the moment the `svn_log` answer arrived;
  - the editor floor (build/bench/page/velmo_editor_floor_page: the same shell setting up the
    code editor and drawing one heading) spawned → its first frame, and `svn status --xml` of the
    same working copy run right after: the floor of "changes settled" is their sum;
  - `svn log --xml` of the same history, with the limit the back end passes for the tab, and of
    the whole history.

Prints each round and the medians beside the aims (changes settled ≤ 1.1× its floor; history
drawn ≤ svn log + 100 ms).

    python3 bench/page/open_bench.py [--rounds 7]

Needs build/velmo and build/bench/page/velmo_editor_floor_page (tools/build.sh), Xvfb,
WebKitWebDriver, svn and svnadmin. Not a test: it prints figures beside the aims and passes no
judgement. Rendering is the CPU's (no GPU), and other work on the machine shows in the figures.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
from harness import Velmo, Xvfb  # noqa: E402
from page import reload_page, wait_until  # noqa: E402
from sandbox import Sandbox  # noqa: E402
from browse_bench import CLICK_AND_DRAW, timed_svn  # noqa: E402  (this folder)
from start_bench import FLOOR, VELMO, ScreenWatch, TIMINGS, app_process, end_program, start_once  # noqa: E402

FILES = 20000
MODIFIED = 2000
REVISIONS = 2000
PER_FOLDER = 100
HISTORY_LIMIT = 50  # what the "Historial" tab asks for
AIM_SETTLED_TO_FLOOR = 1.1
AIM_HISTORY_OVER_SVN_MS = 100

# Waits (on DOM changes) until the list's header counts `expected` rows, forces layout and waits
# for the next frame; `already` tells whether the list had settled before the script ran.
SETTLED = r"""
const [expected, done] = arguments;
const settled = () => document.querySelector('.status-group.master .group-label')?.textContent === expected;
const finish = (already) => {
  document.body.getBoundingClientRect();
  const list = document.querySelector('.list-scroll');
  if (list) list.scrollHeight;
  requestAnimationFrame(() => done({ frame: performance.now(), already }));
};
if (settled()) finish(true);
else {
  const observer = new MutationObserver(() => {
    if (!settled()) return;
    observer.disconnect();
    finish(false);
  });
  observer.observe(document.body, { subtree: true, childList: true, characterData: true });
}
"""


def history_dump(path, revisions):
    """A dump of `revisions` revisions, each changing one small file, for svnadmin load."""
    with open(path, "w", encoding="utf-8", newline="\n") as dump:
        dump.write("SVN-fs-dump-format-version: 2\n\n")
        for r in range(1, revisions + 1):
            message = f"Cambio {r}: ajusta la lectura del léame"
            props = (f"K 7\nsvn:log\nV {len(message.encode())}\n{message}\nK 10\nsvn:author\nV 3\nana\n"
                     "K 8\nsvn:date\nV 27\n2024-05-01T10:00:00.000000Z\nPROPS-END\n")
            dump.write(f"Revision-number: {r}\nProp-content-length: {len(props.encode())}\n"
                       f"Content-length: {len(props.encode())}\n\n{props}\n")
            text = f"línea {r}\n"
            action = "add" if r == 1 else "change"
            node_props = "PROPS-END\n" if r == 1 else ""
            head = f"Node-path: historia.txt\nNode-kind: file\nNode-action: {action}\n"
            if node_props:
                head += f"Prop-content-length: {len(node_props)}\n"
            size = len(node_props) + len(text.encode())
            dump.write(f"{head}Text-content-length: {len(text.encode())}\nContent-length: {size}\n\n"
                       f"{node_props}{text}\n")


def make_working_copy(box):
    """The checkout described above: `REVISIONS - 1` revisions of one file, then 20,000 files
    imported in the last one; `MODIFIED` of them changed."""
    repo = box.path("abierto")
    subprocess.run(["svnadmin", "create", repo], check=True)
    dump = box.path("abierto.dump")
    history_dump(dump, REVISIONS - 1)
    with open(dump, "rb") as f:
        subprocess.run(["svnadmin", "load", "-q", repo], stdin=f, check=True)
    seed = box.path("abierto-seed")
    names = [f"vendor/paquete-{n // PER_FOLDER:03}/archivo-{n:05}.php" for n in range(FILES)]
    for rel in names:
        full = os.path.join(seed, rel)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(f"<?php // {rel}\n")
    box.svn("import", "-m", "Proveedores", seed, f"file://{repo}/vendor-import")
    shutil.rmtree(seed)
    wc = box.checkout(f"file://{repo}", "abierto-wc")
    for rel in names[:MODIFIED]:
        with open(os.path.join(wc, "vendor-import", rel), "a") as f:
            f.write("// cambiado\n")
    return wc


def remember_working_copy(home, wc):
    """Starts Velmo once on `home` and opens `wc`, so that later starts open it as the last one."""
    with Velmo(app=VELMO, home=home) as app:
        reload_page(app, {"dorlemix.wc": wc})
        wait_until(app, "return document.querySelector('.status-group.master .group-label')?.textContent "
                        "=== arguments[0]", f"Seleccionar todo ({MODIFIED})", timeout=300, what="the first list")
        pid, _ = app_process(app.driver.pid, VELMO)
    end_program(pid)


def velmo_once(home, display, watch):
    watch.arm()
    with Velmo(app=VELMO, home=home, display=display) as app:
        app.session.set_timeouts(script_ms=600000)
        pid, spawned = app_process(app.driver.pid, VELMO)
        settled = app.session.run_async(SETTLED, f"Seleccionar todo ({MODIFIED})")
        origin = app.session.run(TIMINGS)["origin"]
        wall_minus_boot = time.time() - time.clock_gettime(time.CLOCK_BOOTTIME)
        settled_ms = (origin / 1000 - wall_minus_boot + settled["frame"] / 1000 - spawned) * 1000
        history = app.session.run_async(CLICK_AND_DRAW, "nav.tabs button", "Historial", "svn_log",
                                        "return document.querySelectorAll('.log-list li').length > 0")
        rows = app.session.run("return document.querySelectorAll('.log-list li').length")
    end_program(pid)
    return {"settled": settled_ms, "already": settled["already"], "history": history, "history_rows": rows}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=7)
    options = parser.parse_args()
    for binary in (VELMO, FLOOR):
        if not os.access(binary, os.X_OK):
            sys.exit(f"{binary} is not built (tools/build.sh)")
    box = Sandbox()
    home = tempfile.mkdtemp(prefix="velmo-open-bench-home-")
    xvfb = watch = None
    try:
        started = time.monotonic()
        wc = make_working_copy(box)
        print(f"working copy of {FILES:,} files (+1), {MODIFIED:,} modified, {REVISIONS:,} revisions, ready in "
              f"{time.monotonic() - started:.0f} s")
        remember_working_copy(home, wc)
        print(f"{options.rounds} rounds, load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores at the start,"
              " software rendering (no GPU)")
        xvfb = Xvfb().start()
        watch = ScreenWatch(xvfb.display)
        start_once(FLOOR, xvfb.display, watch, {})  # warms the caches of the shared libraries
        rounds = []
        for n in range(options.rounds):
            one = {}
            steps = ["velmo", "floor", "svn"]
            for step in steps[n % 3:] + steps[:n % 3]:
                if step == "velmo":
                    one.update(velmo_once(home, xvfb.display, watch))
                elif step == "floor":
                    # The screen watch can miss a start's first frame under load: that start is
                    # made again (a few times at most) rather than ending the run.
                    for _ in range(3):
                        one["floor_frame"] = start_once(FLOOR, xvfb.display, watch, {})["frame"]
                        if one["floor_frame"] is not None:
                            break
                    else:
                        sys.exit("the editor floor's first frame was never seen on the screen")
                    one["status"] = timed_svn(box, "status", "--xml", wc)
                else:
                    one["log"] = timed_svn(box, "log", "--xml", "-r", "HEAD:1", "-l", str(HISTORY_LIMIT), wc)
                    one["log_all"] = timed_svn(box, "log", "--xml", wc)
            one["floor"] = one["floor_frame"] + one["status"]
            rounds.append(one)
            h = one["history"]
            print(f"  round {n + 1}: changes settled {one['settled']:6.0f} ms"
                  f"{' (already settled when looked at)' if one['already'] else ''}, floor {one['floor']:6.0f} ms"
                  f" (editor floor {one['floor_frame']:.0f} + svn status {one['status']:.0f}),"
                  f" ratio {one['settled'] / one['floor']:.2f}; history drawn {h['frame']:5.0f} ms"
                  f" (answer {h['answer']:.0f}), svn log {one['log']:.0f} ms ({one['log_all']:.0f} ms all)")
        print(f"load average {os.getloadavg()[0]:.1f} at the end")
    finally:
        if watch:
            watch.stop()
        if xvfb:
            xvfb.stop()
        shutil.rmtree(home, ignore_errors=True)
        box.close()
    med = lambda values: statistics.median(values)  # noqa: E731
    settled, floor = med(r["settled"] for r in rounds), med(r["floor"] for r in rounds)
    ratios = [r["settled"] / r["floor"] for r in rounds]
    print(f"\nspawn → changes settled: Velmo {settled:.0f} ms, floor {floor:.0f} ms (editor floor "
          f"{med(r['floor_frame'] for r in rounds):.0f} + svn status --xml {med(r['status'] for r in rounds):.0f}), medians")
    print(f"  paired ratio: median {med(ratios):.2f} (range {min(ratios):.2f}–{max(ratios):.2f})"
          f"     aim ≤ {AIM_SETTLED_TO_FLOOR}")
    drawn, log = med(r["history"]["frame"] for r in rounds), med(r["log"] for r in rounds)
    print(f"click on \"Historial\" → drawn: {drawn:.0f} ms ({rounds[0]['history_rows']} rows; answer in the page "
          f"{med(r['history']['answer'] for r in rounds):.0f} ms), svn log --xml -l {HISTORY_LIMIT} {log:.0f} ms"
          f" (whole history {med(r['log_all'] for r in rounds):.0f} ms), medians")
    print(f"  drawn − svn log: {drawn - log:+.0f} ms     aim ≤ +{AIM_HISTORY_OVER_SVN_MS} ms")


if __name__ == "__main__":
    main()
