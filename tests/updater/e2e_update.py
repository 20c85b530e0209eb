"""End to end in the real window: the header offers "Actualizar 0.6.0", the Update dialog
downloads the signed package with progress, installs it over the executable and the app restarts
into the new build.

The app under test is build/tests/updater/velmo-update-e2e (Velmo with its updater pointed at the
local HTTPS server of https_server.py), copied into a temp folder that the install may replace.
The "new build" is tests/updater/fixtures/next-build.sh, signed once with the test key: when it
starts it notes its process id and arguments in the file VELMO_E2E_STARTED names, and ends.

Run: python3 tests/updater/e2e_update.py   (after cmake --build build)
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
from harness import Velmo, stop  # noqa: E402

FIXTURES = os.path.join(HERE, "fixtures")
E2E_APP = os.path.join(REPO, "build", "tests", "updater", "velmo-update-e2e")


def read(path, mode="rb"):
    with open(path, mode) as f:
        return f.read()


class UpdateServer:
    def __init__(self):
        self.work = tempfile.mkdtemp(prefix="velmo-e2e-update-server-")
        env = {k: v for k, v in os.environ.items() if "proxy" not in k.lower()}
        self.proc = subprocess.Popen([sys.executable, os.path.join(HERE, "https_server.py"), self.work, FIXTURES],
                                     stdout=subprocess.PIPE, env=env)
        https_port, _ = self.proc.stdout.readline().split()
        self.base = f"https://127.0.0.1:{int(https_port)}"
        self.ca = os.path.join(self.work, "ca.pem")

    def stop(self):
        stop(self.proc)
        if self.proc.stdout:
            self.proc.stdout.close()
        shutil.rmtree(self.work, ignore_errors=True)


def screenshot(app, name):
    """A screenshot once the page has painted its latest state."""
    app.session.run_async("const done = arguments[arguments.length - 1];"
                          " requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 150)));")
    app.screenshot(name)


class UpdateEndToEnd(unittest.TestCase):
    def setUp(self):
        if not os.access(E2E_APP, os.X_OK):
            self.fail(f"{E2E_APP} is not built (cmake --build build)")
        self.server = UpdateServer()
        self.addCleanup(self.server.stop)
        self.folder = tempfile.mkdtemp(prefix="velmo-e2e-update-app-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.exe = os.path.join(self.folder, "velmo")
        shutil.copy2(E2E_APP, self.exe)
        self.started_log = os.path.join(self.folder, "started.log")
        endpoint = (self.server.base + "/manifest.json?version=0.6.0&package=x&package_path=%2Fslow%2Fnext-build.sh"
                    "&sig=next-build.sh.minisig&notes=Arreglos%0A%3Cb%3Eno%20es%20HTML%3C%2Fb%3E")
        self.env = {
            "VELMO_TEST_UPDATER_ENDPOINT": endpoint,
            "VELMO_TEST_UPDATER_PUBKEY": read(os.path.join(FIXTURES, "test.pub"), "r"),
            "VELMO_TEST_UPDATER_CA": self.server.ca,
            "VELMO_E2E_STARTED": self.started_log,
        }
        for name in [k for k in os.environ if "proxy" in k.lower()]:
            self.env[name] = ""

    def test_offer_download_install_and_restart(self):
        app = Velmo(app=self.exe, extra_env=self.env)
        app.start()
        try:
            s = app.session
            button = s.wait_for(".update-btn", timeout=30)
            deadline = time.monotonic() + 30
            while button.text != "Actualizar 0.6.0" and time.monotonic() < deadline:
                time.sleep(0.1)
            self.assertEqual(button.text, "Actualizar 0.6.0")
            button.click()
            dialog = s.wait_for(".modal.about", timeout=10)
            self.assertEqual(dialog.find("h2").text, "Velmo 0.6.0")
            # Release notes arrive as text: line breaks kept, markup shown, never parsed.
            self.assertEqual(dialog.find(".update-notes").text, "Arreglos\n<b>no es HTML</b>")
            self.assertEqual(s.run("return document.querySelectorAll('.update-notes b').length"), 0)
            screenshot(app, "update-dialog")
            primary = dialog.find(".modal-actions .primary")
            self.assertEqual(primary.text, "Actualizar y reiniciar")
            # Every progress text the dialog draws is noted by the page itself as it changes, so
            # none is lost between two looks from here.
            s.run("""
                window.__progressSeen = [];
                const note = () => {
                  for (const p of document.querySelectorAll('.modal.about p.muted')) {
                    const t = p.textContent;
                    const seen = window.__progressSeen;
                    if (t.startsWith('Descargando') && seen[seen.length - 1] !== t) seen.push(t);
                  }
                };
                new MutationObserver(note).observe(document.body, {childList: true, characterData: true, subtree: true});
                note();""")
            primary.click()

            # The download is throttled: read the noted figures until the app goes away.
            seen = []
            shot = False
            deadline = time.monotonic() + 60
            while not os.path.exists(self.started_log) and time.monotonic() < deadline:
                try:
                    noted = s.run("return window.__progressSeen")
                except Exception:
                    break  # the old process has ended
                if isinstance(noted, list) and len(noted) >= len(seen):
                    seen = noted
                if not shot and seen and seen[-1].endswith("%") and 0 < int(seen[-1].split()[-1][:-1]) < 100 \
                        and len(seen) >= 3:
                    shot = True
                    try:
                        screenshot(app, "update-progress")
                    except Exception:
                        pass  # the download ended meanwhile; the picture is only an artifact
                time.sleep(0.05)
            deadline = time.monotonic() + 30
            while not os.path.exists(self.started_log) and time.monotonic() < deadline:
                time.sleep(0.1)

            self.assertTrue(os.path.exists(self.started_log), f"the new build did not start; seen: {seen}")
            self.assertEqual(seen[0], "Descargando… 0%")
            figures = [int(t.split()[-1][:-1]) for t in seen if t.endswith("%")]
            self.assertEqual(figures, sorted(figures))
            self.assertTrue(any(0 < f < 100 for f in figures), seen)
            # The verified package is now the executable, still executable, with nothing left beside it.
            self.assertEqual(read(self.exe), read(os.path.join(FIXTURES, "next-build.sh")))
            self.assertTrue(os.access(self.exe, os.X_OK))
            self.assertEqual(sorted(os.listdir(self.folder)), ["started.log", "velmo"])
            line = read(self.started_log, "r").splitlines()[0]
            self.assertTrue(line.startswith("velmo 0.6.0 "), line)
            self.assertIn("--automation", line)
        finally:
            try:
                app.stop()
            except Exception:
                pass


if __name__ == "__main__":
    unittest.main(verbosity=2)
