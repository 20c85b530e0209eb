"""Velmo's start beside the editor floor and a blank page in the same shell, in the real window.

Starts build/velmo, build/bench/page/velmo_editor_floor_page (Velmo's own shell and start-up
serving a page that sets up the code editor with the same parts as Velmo's page and draws one
heading) and build/bench/page/velmo_blank_page (the same shell serving a one-heading page with no
script) in turn under one Xvfb, each through WebKitWebDriver as
the end-to-end tests do, each under a fresh temporary HOME, and times spawn → first content on the
screen: the moment the X server's copy of the screen first shows drawn text, polled every few
milliseconds. The page's own timings (navigation, resource and paint entries, and the marks
"velmo:script", when the script began to run, and "velmo:start", just before the first command is
sent) split Velmo's time into segments. Prints each pair, the paired ratio beside the aim, the
median segments and the size of the script the first paint needs. Velmo / editor floor is what
the app's own first view adds to the start every page with the editor pays; editor floor / blank
what the editor's loading and set-up cost.

    python3 bench/page/start_bench.py [--rounds 7] [--env NAME=VALUE ...]

--env sets a variable for both programs alike (WEBKIT_DISABLE_COMPOSITING_MODE=1, say, to time
another rendering path).

Needs build/velmo and the two pages' programs (tools/build.sh), Xvfb, WebKitWebDriver
and libX11. Not a test: it prints figures beside the aims and passes no judgement. Other work on
the machine shows in the figures; run it on a quiet machine.
"""

import argparse
import ctypes
import ctypes.util
import os
import re
import signal
import statistics
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
from harness import Velmo, Xvfb  # noqa: E402

VELMO = os.path.join(REPO, "build", "velmo")
BLANK = os.path.join(REPO, "build", "bench", "page", "velmo_blank_page")
FLOOR = os.path.join(REPO, "build", "bench", "page", "velmo_editor_floor_page")
DIST = os.path.join(REPO, "ui", "dist")
AIM_VELMO_TO_FLOOR = 1.05
PROGRAMS = {"velmo": ("Velmo", VELMO), "floor": ("editor floor", FLOOR), "blank": ("blank page", BLANK)}
AIM_FIRST_SCRIPT_MB = 1.5
# A frame shows content once this many colours appear on the screen: a window filled with one
# background has a couple, anti-aliased text dozens.
CONTENT_COLOURS = 12

TIMINGS = r"""
const nav = performance.getEntriesByType('navigation')[0] || {};
const paint = Object.fromEntries(performance.getEntriesByType('paint').map((e) => [e.name, e.startTime]));
const marks = Object.fromEntries(performance.getEntriesByType('mark').map((e) => [e.name, e.startTime]));
return {
  origin: performance.timeOrigin,
  documentServed: nav.responseEnd ?? null,
  paint,
  marks,
};
"""


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                ("obdata", ctypes.c_void_p), ("create_image", ctypes.c_void_p),
                ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]


class ScreenWatch:
    """Polls the X server's screen on a thread of its own; `first_content()` is the CLOCK_BOOTTIME
    second at which the screen first showed content after the last `arm()`."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.POINTER(_XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open display {display}")
        self.root = self.x11.XDefaultRootWindow(self.dpy)
        self.lock = threading.Lock()
        self.armed = False
        self.seen = None
        self.empty_since = None
        self.stopped = False
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def colours(self):
        image = self.x11.XGetImage(self.dpy, self.root, 0, 0, 1280, 800, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return 0
        try:
            img = image.contents
            raw = ctypes.string_at(img.data, img.bytes_per_line * img.height)
            pixels = memoryview(raw).cast("I")
            row = img.bytes_per_line // 4
            sample = set()
            for y in range(0, img.height, 2):
                sample.update(pixels[y * row:y * row + img.width:3])
            return len(sample)
        finally:
            img.destroy_image(ctypes.cast(image, ctypes.c_void_p))

    # Only this thread talks to the X server (Xlib's connection is not shared between threads).
    def _run(self):
        while not self.stopped:
            content = self.colours() >= CONTENT_COLOURS
            now = time.clock_gettime(time.CLOCK_BOOTTIME)
            with self.lock:
                if content:
                    self.empty_since = None
                    if self.armed and self.seen is None:
                        self.seen = now
                elif self.empty_since is None:
                    self.empty_since = now
            time.sleep(0.002)

    def arm(self):
        # The screen must have stayed empty (the last window gone) for a moment before a start is timed.
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            with self.lock:
                since = self.empty_since
                if since is not None and time.clock_gettime(time.CLOCK_BOOTTIME) - since > 0.3:
                    break
            time.sleep(0.02)
        with self.lock:
            self.armed, self.seen = True, None

    def first_content(self, timeout=60):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self.lock:
                if self.seen is not None:
                    self.armed = False
                    return self.seen
            time.sleep(0.01)
        raise RuntimeError("the screen showed no content")

    def stop(self):
        self.stopped = True
        self.thread.join()


def app_process(driver_pid, binary):
    """(pid, CLOCK_BOOTTIME second at which the driver spawned `binary`), from /proc."""
    tick = os.sysconf("SC_CLK_TCK")
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            if int(fields[1]) != driver_pid or os.path.realpath(f"/proc/{name}/exe") != os.path.realpath(binary):
                continue
            return int(name), int(fields[19]) / tick
        except OSError:
            continue
    raise RuntimeError(f"{binary} is not running under the driver")


def start_once(binary, display, watch, env):
    watch.arm()
    with Velmo(app=binary, display=display, extra_env=env) as app:
        pid, spawned = app_process(app.driver.pid, binary)
        shown = watch.first_content()
        t = app.session.run(TIMINGS)
        # Page times are milliseconds after timeOrigin (wall clock); the rest is CLOCK_BOOTTIME.
        wall_minus_boot = time.time() - time.clock_gettime(time.CLOCK_BOOTTIME)
        origin = t["origin"] / 1000 - wall_minus_boot  # as a CLOCK_BOOTTIME second
        ms = lambda page_ms: (origin + page_ms / 1000 - spawned) * 1000  # noqa: E731  (ms after spawn)
        run = {"total": (shown - spawned) * 1000, "page": ms(0)}
        frame = t["paint"].get("first-contentful-paint", t["paint"].get("first-paint"))
        run["frame"] = ms(frame) if frame is not None else None
        run["served"] = ms(t["documentServed"]) if t["documentServed"] is not None else None
        for mark in ("velmo:script", "velmo:start"):
            if mark in t["marks"]:
                run[mark] = ms(t["marks"][mark])
    end_program(pid)
    return run


def running(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def end_program(pid):
    """The next start is timed only once this one's program has gone (a window left on the screen
    would count as the next one's content): it has ten seconds to end on its own, then is killed."""
    deadline = time.monotonic() + 10
    while running(pid) and time.monotonic() < deadline:
        time.sleep(0.05)
    if running(pid):
        os.kill(pid, signal.SIGKILL)
        while running(pid):
            time.sleep(0.05)


def segments(run):
    """Milliseconds of each stage of one start, where the page let it be seen."""
    def span(a, b):
        return run[b] - run[a] if run.get(a) is not None and run.get(b) is not None else None
    # The web view lists no resource timings for the app's own scheme, so the script's request,
    # serving and parsing show as one span: from the document served to the script's first line.
    before_frame = "velmo:start" if "velmo:start" in run else "served"
    return {
        "spawn → page requested": run["page"],
        "page requested → document served": span("page", "served"),
        "script request, serving, parse": span("served", "velmo:script"),
        "script evaluation → first IPC": span("velmo:script", "velmo:start"),
        "DOM → first frame": span(before_frame, "frame"),
        "frame → pixels": run["total"] - run["frame"] if run.get("frame") is not None else None,
        "spawn → first content": run["total"],
    }


def first_paint_script_mb():
    """The entry script that index.html loads and the modules it preloads."""
    with open(os.path.join(DIST, "index.html")) as f:
        html = f.read()
    names = re.findall(r'<script[^>]* src="/([^"]+\.js)"', html) + re.findall(r'rel="modulepreload"[^>]* href="/([^"]+)"', html)
    return sum(os.path.getsize(os.path.join(DIST, n)) for n in names) / 1e6, names


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def cell(value):
    return f"{value:8.0f} ms" if value is not None else "        –  "


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", "--pairs", type=int, default=7)
    parser.add_argument("--env", action="append", default=[], metavar="NAME=VALUE")
    options = parser.parse_args()
    rounds = options.rounds
    env = dict(item.split("=", 1) for item in options.env)
    for _, binary in PROGRAMS.values():
        if not os.access(binary, os.X_OK):
            sys.exit(f"{binary} is not built (tools/build.sh)")
    print(f"{rounds} rounds, load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores at the start, "
          "software rendering (no GPU)" + (f", with {' '.join(options.env)}" if env else ""))
    xvfb = Xvfb().start()
    watch = ScreenWatch(xvfb.display)
    runs = {name: [] for name in PROGRAMS}
    try:
        start_once(BLANK, xvfb.display, watch, env)  # warms the caches of the shared libraries
        names = list(PROGRAMS)
        for n in range(rounds):
            # Each round starts with another of the three, so that a trend in the machine's load
            # hits all alike.
            order = names[n % 3:] + names[:n % 3]
            for name in order:
                runs[name].append(start_once(PROGRAMS[name][1], xvfb.display, watch, env))
            v, f, b = (runs[name][-1]["total"] for name in names)
            print(f"  round {n + 1}: Velmo {v:6.0f} ms, editor floor {f:6.0f} ms, blank page {b:6.0f} ms;"
                  f" Velmo / floor {v / f:.2f}, floor / blank {f / b:.2f}")
    finally:
        watch.stop()
        xvfb.stop()
    print(f"load average {os.getloadavg()[0]:.1f} at the end")
    totals = {name: [r["total"] for r in runs[name]] for name in PROGRAMS}
    print("\nspawn → first content (medians): " + ", ".join(
        f"{label} {median(totals[name]):.0f} ms" for name, (label, _) in PROGRAMS.items()))

    def paired(a, b, aim=None):
        ratios = [x / y for x, y in zip(totals[a], totals[b])]
        print(f"paired {PROGRAMS[a][0]} / {PROGRAMS[b][0]}: median {statistics.median(ratios):.2f}"
              f" (range {min(ratios):.2f}–{max(ratios):.2f})" + (f"     aim ≤ {aim}" if aim else ""))

    paired("velmo", "floor", AIM_VELMO_TO_FLOOR)
    paired("floor", "blank")
    paired("velmo", "blank")
    size, names = first_paint_script_mb()
    print(f"first paint's script: {size:.2f} MB ({', '.join(names)})     aim < {AIM_FIRST_SCRIPT_MB} MB")
    print("\nsegments (medians)                        Velmo   ed. floor  blank page")
    split = {name: [segments(r) for r in runs[name]] for name in PROGRAMS}
    for key in split["velmo"][0]:
        print(f"  {key:35} " + " ".join(cell(median(s[key] for s in split[name])) for name in PROGRAMS))
    print("\n(the blank page has no script: its 'DOM → first frame' runs from its document being served;"
          " the others' from just before the first command or the heading's render)")


if __name__ == "__main__":
    main()
