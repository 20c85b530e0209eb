"""End-to-end harness: the real Velmo executable on a private X display, driven by WebKitWebDriver.

    with Velmo() as app:
        app.invoke("svn_check")          # {"ok": True, "value": "1.14.2"}
        app.session.find("#root")
        app.screenshot("window")         # artifacts/e2e/window.png

Everything started here (Xvfb, the driver, through it the app) is started by pid and stopped by
pid; the app runs with --automation under a temporary HOME, so no test touches the user's data
or credentials.
"""

import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webdriver import Session, wait_for_driver  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEFAULT_APP = os.path.join(REPO, "build", "velmo")
ARTIFACTS = os.path.join(REPO, "artifacts", "e2e")

INVOKE_SCRIPT = """
const done = arguments[arguments.length - 1];
window.__VELMO_IPC__.invoke(arguments[0], arguments[1]).then(
  (value) => done({ ok: true, value }),
  (error) => done({ ok: false, error: typeof error === 'string' ? error : String(error), type: typeof error }));
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def stop(proc, timeout=10):
    """Ends one process that this harness started, by its pid."""
    if proc is None or proc.poll() is not None:
        return
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait(timeout)


class Xvfb:
    def __init__(self, size="1280x800x24"):
        self.size = size
        self.proc = None
        self.display = None

    def start(self):
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", self.size, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            stop(self.proc)
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.decode().strip()
        return self

    def stop(self):
        stop(self.proc)


class Velmo:
    """The app under test. Reuse: `with Velmo() as app:` then app.session / app.invoke / ..."""

    def __init__(self, app=None, home=None, extra_env=None, display=None):
        self.app = os.path.abspath(app or os.environ.get("VELMO_APP", DEFAULT_APP))
        self.own_home = home is None
        self.home = home
        self.extra_env = extra_env or {}
        self.display = display
        self.xvfb = None
        self.driver = None
        self.session = None
        self.driver_log = None

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def env(self):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "WAYLAND_", "DBUS_SESSION")) and k not in ("DISPLAY", "HOME")}
        env.update({"HOME": self.home, "DISPLAY": self.display, "GDK_BACKEND": "x11", "NO_AT_BRIDGE": "1",
                    "LIBGL_ALWAYS_SOFTWARE": "1", "GSETTINGS_BACKEND": "memory", "LANG": env.get("LANG", "C.UTF-8")})
        # The app checks the real update endpoint on start: here that request goes to a proxy on the
        # loopback that refuses it, so no test looks up or reaches a host off this machine. Servers
        # the tests run on the loopback are reached directly.
        loopback = "127.0.0.1,localhost,::1"
        env.update({"https_proxy": "http://127.0.0.1:9", "HTTPS_PROXY": "http://127.0.0.1:9",
                    "no_proxy": loopback, "NO_PROXY": loopback})
        env.update(self.extra_env)
        return env

    def start(self):
        if not os.access(self.app, os.X_OK):
            raise RuntimeError(f"{self.app} is not built (cmake --build build)")
        if self.home is None:
            self.home = tempfile.mkdtemp(prefix="velmo-e2e-home-")
        if self.display is None:
            self.xvfb = Xvfb().start()
            self.display = self.xvfb.display
        port = free_port()
        os.makedirs(ARTIFACTS, exist_ok=True)
        self.driver_log = open(os.path.join(ARTIFACTS, "webdriver.log"), "ab")
        self.driver = subprocess.Popen(["WebKitWebDriver", f"--port={port}", "--host=127.0.0.1"],
                                       env=self.env(), stdout=self.driver_log, stderr=subprocess.STDOUT)
        base = f"http://127.0.0.1:{port}"
        wait_for_driver(base)
        self.session = Session(base, {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": self.app, "args": ["--automation"]}}})
        self.session.set_timeouts()
        self.wait_for_page()

    def wait_for_page(self, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            ready = self.session.run("return document.readyState === 'complete' && !!window.__VELMO_IPC__")
            if ready:
                return
            if time.monotonic() > deadline:
                raise RuntimeError("the page did not load")
            time.sleep(0.1)

    def stop(self):
        if self.session is not None:
            self.session.close()
            self.session = None
        stop(self.driver)
        self.driver = None
        if self.driver_log:
            self.driver_log.close()
            self.driver_log = None
        if self.xvfb:
            self.xvfb.stop()
            self.xvfb = None
        if self.own_home and self.home:
            shutil.rmtree(self.home, ignore_errors=True)
            self.home = None

    def invoke(self, name, args=None):
        """Calls window.__VELMO_IPC__.invoke in the page: {"ok": True, "value": v} or
        {"ok": False, "error": text, "type": "string"}."""
        return self.session.run_async(INVOKE_SCRIPT, name, {} if args is None else args)

    def screenshot(self, name):
        os.makedirs(ARTIFACTS, exist_ok=True)
        return self.session.screenshot(os.path.join(ARTIFACTS, name + ".png"))
