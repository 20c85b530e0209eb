"""The real executable under Xvfb, driven through WebKitWebDriver: the window, the command channel
from the page, the permission checks, local storage across a restart, and a screenshot.

Run: python3 tests/e2e/test_shell.py   (after cmake --build build)
"""

import contextlib
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import ARTIFACTS, Velmo, Xvfb, free_port, stop  # noqa: E402
from webdriver import WebDriverError, _request, wait_for_driver  # noqa: E402

# The application's own commands: the page may call every one of them with no permission entry.
APP_COMMANDS = (
    "svn_check", "svn_install", "svn_status", "svn_info", "svn_log", "svn_update", "svn_commit", "svn_revert",
    "svn_add", "svn_checkout", "svn_set_depth", "svn_delete", "svn_login", "svn_auth_list", "svn_auth_show",
    "svn_auth_remove", "svn_set_credentials", "svn_resolve", "svn_cleanup", "svn_list", "svn_cat", "svn_blame",
    "svn_diff_change", "svn_copy", "svn_switch", "svn_merge", "svn_proplist", "svn_propset", "svn_propdel",
    "svn_lock", "svn_unlock", "svn_create_patch", "svn_apply_patch", "svn_export", "svn_diff_revs", "read_file",
    "open_in_tool", "wp_inspect", "wp_sync_plan", "wp_sync_apply", "wp_drop_local_tag",
)


def contract_command_names():
    """The commands of the table the back end and the page are both held to."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "contract", "commands.json")
    with open(path, encoding="utf-8") as table:
        return json.load(table)["commands"].keys()


def installed_svn_version():
    out = subprocess.run(["svn", "--version", "--quiet"], capture_output=True, text=True, check=True)
    return out.stdout.strip()


class ShellEndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.app = Velmo().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.app.__exit__(None, None, None)

    def invoke(self, name, args=None):
        return self.app.invoke(name, args)

    def assertRejected(self, answer, text=None):
        self.assertFalse(answer["ok"], answer)
        self.assertEqual(answer["type"], "string", answer)
        if text is not None:
            self.assertEqual(answer["error"], text)

    def test_window_opens_with_title_and_size(self):
        s = self.app.session
        self.assertEqual(s.title, "Velmo")
        self.assertEqual(s.url, "velmo://localhost/index.html")
        size = s.run("return [window.innerWidth, window.innerHeight]")
        self.assertEqual(size, [1100, 720])
        self.assertTrue(s.find("#root"))

    def inner_size(self, expected, timeout=10):
        """The page's inner size once it is `expected`, or the last one seen when the window never
        gets there (the resize reaches the page a while after the driver answers)."""
        deadline = time.monotonic() + timeout
        while True:
            size = self.app.session.run("return [window.innerWidth, window.innerHeight]")
            if size == expected or time.monotonic() > deadline:
                return size
            time.sleep(0.1)

    def test_window_cannot_be_made_smaller_than_its_minimum(self):
        s = self.app.session
        try:
            s.set_window_rect(width=500, height=400)
            self.assertEqual(self.inner_size([860, 600]), [860, 600])
            s.set_window_rect(width=1300, height=790)
            self.assertEqual(self.inner_size([1300, 790]), [1300, 790])
        finally:
            s.set_window_rect(width=1100, height=720)
            self.inner_size([1100, 720])

    def test_svn_check_answers_the_installed_version(self):
        answer = self.invoke("svn_check")
        self.assertEqual(answer, {"ok": True, "value": installed_svn_version()})

    def test_unknown_command_is_not_found(self):
        self.assertRejected(self.invoke("nope"), "Command nope not found")
        self.assertRejected(self.invoke("SVN_CHECK"), "Command SVN_CHECK not found")

    def test_bad_argument_is_refused_with_the_exact_text(self):
        self.assertRejected(self.invoke("svn_status", {}),
                            "invalid args `path` for command `svn_status`: command svn_status missing required key path")

    def test_platform_commands_outside_the_grant_are_refused(self):
        for name in ("plugin:process|exit", "plugin:Process|restart", "plugin:process|restart ",
                     "plugin:window|set_size"):
            with self.subTest(name=name):
                self.assertRejected(self.invoke(name), f"Command {name} not allowed")

    def test_every_app_command_reaches_its_command(self):
        # Without arguments most of them stop at their first missing key; none is unknown or refused.
        self.assertEqual(set(APP_COMMANDS), set(contract_command_names()))
        for name in APP_COMMANDS:
            with self.subTest(name=name):
                answer = self.invoke(name)
                self.assertTrue(answer["ok"] or not answer["error"].startswith("Command "), answer)

    def test_app_version(self):
        self.assertEqual(self.invoke("plugin:app|version"), {"ok": True, "value": "0.5.4"})

    def test_opener_refuses_a_chosen_program_and_urls_out_of_scope(self):
        self.assertRejected(self.invoke("plugin:opener|open_url", {"url": "https://example.com", "with": "xterm"}))
        self.assertRejected(self.invoke("plugin:opener|open_url", {"url": "file:///etc/passwd"}),
                            "Not allowed to open url file:///etc/passwd")

    def test_failure_texts_reach_the_page_unchanged(self):
        # Quotes, a script end tag and non-ASCII travel as data, never as script source.
        name = "x'); window.__pwned = 1; ('</script>é"
        self.assertRejected(self.invoke(name), f"Command {name} not found")
        self.assertIsNone(self.app.session.run("return window.__pwned === undefined ? null : 1"))

    def test_a_large_answer_reaches_the_page_whole_and_is_served_once(self):
        # Past a megabyte the reply only names the answer and the page fetches it from the app's
        # scheme: every escape, non-ASCII letter and control survives, and the path is good once.
        line = 'l\u00ednea "citada" \\ tab\tcontrol\x01 \u20ac \U0001F600 </script>\n'
        text = line * (1_200_000 // len(line.encode()) + 1)
        folder = tempfile.mkdtemp(prefix="velmo-large-")
        self.addCleanup(shutil.rmtree, folder, True)
        path = os.path.join(folder, "grande.txt")
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write(text)
        result = self.app.session.run_async("""
            const [path, done] = arguments;
            const original = window.fetch;
            const paths = [];
            window.fetch = function (url) { paths.push(String(url)); return original.apply(this, arguments); };
            const ipc = window.__VELMO_IPC__;
            Promise.all([ipc.invoke('read_file', { path }), ipc.invoke('read_file', { path, detect: true })])
              .then(async ([plain, shown]) => {
                window.fetch = original;
                const again = await fetch(paths[0]).then(() => 'served', () => 'refused');
                done({ plain, shown, paths, again });
              }, (error) => { window.fetch = original; done({ error: String(error) }); });
        """, path)
        self.assertNotIn("error", result)
        self.assertEqual(result["plain"], text)
        self.assertEqual(result["shown"], {"kind": "text", "encoding": "utf-8", "text": text})
        self.assertEqual(len(result["paths"]), 2, result["paths"])
        self.assertTrue(all(p.startswith("/.velmo-answer/") for p in result["paths"]), result["paths"])
        self.assertEqual(result["again"], "refused")

    def test_the_page_gets_one_global_with_three_functions(self):
        keys = self.app.session.run("return Object.keys(window.__VELMO_IPC__).sort()")
        self.assertEqual(keys, ["invoke", "transformCallback", "unregisterCallback"])
        n = self.app.session.run(
            "const ipc = window.__VELMO_IPC__; const a = ipc.transformCallback(() => {});"
            "const b = ipc.transformCallback(() => {}); ipc.unregisterCallback(a); ipc.unregisterCallback(b);"
            "return [typeof a, b - a]")
        self.assertEqual(n, ["number", 1])

    def test_progress_channel_messages_reach_the_callback_as_data(self):
        # An install of an update that was never offered fails; its channel still gets the end
        # marker, through the page's registered callback.
        result = self.app.session.run_async("""
            const done = arguments[arguments.length - 1];
            const ipc = window.__VELMO_IPC__;
            const got = [];
            let answer = null;
            let finished = false;
            const hasEnd = () => got.some((m) => m && m.end === true);
            const finish = () => {
              if (finished) return;
              finished = true;
              ipc.unregisterCallback(id);
              done({ answer, got });
            };
            // Ends once both the answer and the end marker are in; the marker may come after the answer.
            const id = ipc.transformCallback((message) => { got.push(message); if (answer !== null && hasEnd()) finish(); });
            ipc.invoke('plugin:updater|download_and_install', { onEvent: '__CHANNEL__:' + id, rid: 4242 })
              .then((value) => ({ ok: true, value }), (error) => ({ ok: false, type: typeof error }))
              .then((settled) => { answer = settled; if (hasEnd()) finish(); else setTimeout(finish, 10000); });
        """)
        self.assertEqual(result["answer"], {"ok": False, "type": "string"})
        self.assertEqual(result["got"], [{"index": 0, "end": True}])

    def test_assets_are_served_with_their_types_and_no_policy(self):
        result = self.app.session.run_async("""
            const done = arguments[arguments.length - 1];
            const script = document.querySelector('script[type=module]').getAttribute('src');
            const icon = document.querySelector('link[rel=icon]').getAttribute('href');
            const paths = ['/', '/index.html', '/settings', script, icon];
            Promise.all(paths.map((p) => fetch(p).then(async (r) => [p, r.status, r.headers.get('content-type'),
                r.headers.get('content-security-policy'), /^<!doctype html>/i.test(await r.text())])))
              .then(done, (e) => done(String(e)));
        """)
        self.assertIsInstance(result, list, result)
        host, index, route, script, icon = result
        for path, status, mime, policy, is_host_document in (host, index, route):
            self.assertEqual((status, mime, policy, is_host_document), (200, "text/html", None, True), path)
        self.assertEqual(script[1:4], [200, "text/javascript", None])
        self.assertFalse(script[4])
        self.assertEqual(icon[1:5], [200, "image/svg+xml", None, False])

    def test_navigation_stays_on_the_apps_origin(self):
        s = self.app.session
        # The navigations are queued so that the script answers first; the marker is gone if the
        # document was replaced.
        s.run("""
            window.__stayed = true;
            window.__tried = 0;
            for (const url of ['file:///etc/passwd', 'https://example.com/'])
              setTimeout(() => { location.href = url; window.__tried += 1; }, 0);""")
        deadline = time.monotonic() + 10
        while True:
            try:
                tried = s.run("return window.__tried")
            except WebDriverError:
                tried = None  # a document on its way in; the checks below tell
            if tried == 2 or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        time.sleep(1)  # a navigation let through would have replaced the page by now
        self.app.wait_for_page()
        self.assertEqual(s.run("return [window.__stayed === true, window.__tried]"), [True, 2])
        self.assertEqual(s.url, "velmo://localhost/index.html")

    def test_zz_screenshot(self):
        path = self.app.screenshot("shell-window")
        self.assertGreater(os.path.getsize(path), 1000)


def wait_for_stored_key(home, key, timeout=15):
    """Waits until the app's local-storage database under `home` holds `key`."""
    db = os.path.join(home, ".local", "share", "com.dorlemix.velmo", "localstorage", "velmo_localhost_0.localstorage")
    deadline = time.monotonic() + timeout
    while True:
        try:
            with contextlib.closing(sqlite3.connect(f"file:{db}?mode=ro", uri=True, timeout=1)) as con:
                if con.execute("SELECT 1 FROM ItemTable WHERE key = ?", (key,)).fetchone():
                    return
        except sqlite3.Error:
            pass  # not created yet, or busy
        if time.monotonic() > deadline:
            raise AssertionError(f"{key} never reached {db}")
        time.sleep(0.1)


class LocalStorageSurvivesARestart(unittest.TestCase):
    def test_settings_kept_under_the_same_home(self):
        home = tempfile.mkdtemp(prefix="velmo-e2e-home-")
        xvfb = Xvfb().start()
        try:
            with Velmo(home=home, display=xvfb.display) as app:
                app.session.run("localStorage.setItem('dorlemix.settings', '{\"theme\":\"dark\"}')")
            # The web view's storage process writes the value a moment after the window has gone;
            # a second start before that would read the old state.
            wait_for_stored_key(home, "dorlemix.settings")
            with Velmo(home=home, display=xvfb.display) as app:
                value = app.session.run("return localStorage.getItem('dorlemix.settings')")
            self.assertEqual(value, '{"theme":"dark"}')
            self.assertTrue(os.path.isdir(os.path.join(home, ".local", "share", "com.dorlemix.velmo")))
        finally:
            xvfb.stop()
            shutil.rmtree(home, ignore_errors=True)


class RealInput(unittest.TestCase):
    """Keys typed with xdotool: the native dialogs behind "plugin:dialog|save" and
    "plugin:dialog|open", and the keyboard zoom shortcuts."""

    @classmethod
    def setUpClass(cls):
        cls.app = Velmo().__enter__()
        cls.env = dict(os.environ, DISPLAY=cls.app.display)

    @classmethod
    def tearDownClass(cls):
        cls.app.__exit__(None, None, None)

    def xdotool(self, *args, check=True):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=20,
                              check=check).stdout

    def visible(self, title):
        """The id of the visible window named `title`, or None."""
        ids = self.xdotool("search", "--onlyvisible", "--name", f"^{title}$", check=False).split()
        return ids[-1] if ids else None

    def start(self, name, options):
        self.app.session.run(
            "window.__picked = {pending: true};"
            "window.__VELMO_IPC__.invoke(arguments[0], {options: arguments[1]})"
            "  .then((value) => { window.__picked = {value}; }, (error) => { window.__picked = {error}; });",
            name, options)

    def focus_dialog(self, title):  # by window title
        window = self.xdotool("search", "--sync", "--onlyvisible", "--name", f"^{title}$").split()[-1]
        deadline = time.monotonic() + 10
        while True:
            self.xdotool("windowfocus", "--sync", window)
            if self.xdotool("getwindowfocus").strip() == window or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        time.sleep(0.3)

    def answer_dialog(self, title, *keys, timeout=40):
        """Sends `keys` (each the arguments of one xdotool call) to the native dialog `title`, again
        while it is still open a moment later: a dialog that has just been mapped may not take keys
        yet. Keys are only sent while the dialog has the focus, never to the app's window."""
        self.xdotool("search", "--sync", "--onlyvisible", "--name", f"^{title}$")
        deadline = time.monotonic() + timeout
        while True:
            window = self.visible(title)
            if window is None:
                return
            if time.monotonic() > deadline:
                subprocess.run(["import", "-window", "root", os.path.join(ARTIFACTS, "shell-dialog.png")],
                               env=self.env, check=False)
                raise AssertionError(f"the {title} dialog stayed open")
            self.xdotool("windowfocus", window, check=False)
            time.sleep(0.1)
            if self.xdotool("getwindowfocus", check=False).strip() == window:
                time.sleep(0.3)
                for key in keys:
                    self.xdotool(*key, check=False)
                    time.sleep(0.2)
                gone_by = time.monotonic() + 2
                while self.visible(title) is not None and time.monotonic() < gone_by:
                    time.sleep(0.1)
            else:
                time.sleep(0.1)

    def answer(self):
        deadline = time.monotonic() + 10
        while True:
            picked = self.app.session.run("return window.__picked")
            if not picked.get("pending") or time.monotonic() > deadline:
                return picked
            time.sleep(0.1)

    def test_save_answers_the_chosen_path(self):
        folder = tempfile.mkdtemp(prefix="velmo-e2e-save-")
        try:
            self.start("plugin:dialog|save", {"defaultPath": "cambios.patch"})
            self.answer_dialog("Guardar", ("key", "ctrl+a"), ("type", os.path.join(folder, "salida.patch")),
                               ("key", "Return"))
            self.assertEqual(self.answer(), {"value": os.path.join(folder, "salida.patch")})
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    def test_zoom_shortcuts_leave_the_page_as_it_is(self):
        self.focus_dialog("Velmo")
        before = self.app.session.run("return [window.innerWidth, window.devicePixelRatio]")
        for key in ("ctrl+plus", "ctrl+equal", "ctrl+minus", "ctrl+0"):
            self.xdotool("key", key)
        time.sleep(0.3)
        self.assertEqual(self.app.session.run("return [window.innerWidth, window.devicePixelRatio]"), before)
        self.assertEqual(before[0], 1100)

    def test_a_cancelled_folder_dialog_answers_null(self):
        self.start("plugin:dialog|open", {"directory": True, "multiple": False})
        self.answer_dialog("Abrir", ("key", "Escape"))
        self.assertEqual(self.answer(), {"value": None})


class ShippedSvn(unittest.TestCase):
    """The setup hook registers resources/svn/bin/svn beside the executable before the first call."""

    def test_the_shipped_svn_answers_svn_check(self):
        folder = tempfile.mkdtemp(prefix="velmo-e2e-app-")
        try:
            app = os.path.join(folder, "velmo")
            shutil.copy2(Velmo().app, app)
            shipped = os.path.join(folder, "resources", "svn", "bin", "svn")
            os.makedirs(os.path.dirname(shipped))
            with open(shipped, "w") as out:
                out.write("#!/bin/sh\necho 1.99.0-shipped\n")
            os.chmod(shipped, 0o755)
            with Velmo(app=app) as velmo:
                self.assertEqual(velmo.invoke("svn_check"), {"ok": True, "value": "1.99.0-shipped"})
        finally:
            shutil.rmtree(folder, ignore_errors=True)


def children_of(pid):
    """The direct children of one process, read from /proc."""
    found = []
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/children") as f:
            found += [int(p) for p in f.read().split()]
    return found


def executable_of(pid):
    try:
        return os.readlink(f"/proc/{pid}/exe")
    except OSError:
        return None


class AutomationNeedsItsFlag(unittest.TestCase):
    """Started without --automation, the app lets no WebDriver session drive its web view."""

    def test_a_driver_cannot_take_over_a_normal_start(self):
        app = Velmo(home=tempfile.mkdtemp(prefix="velmo-e2e-home-"))
        xvfb = Xvfb().start()
        app.display = xvfb.display
        port = free_port()
        driver = subprocess.Popen(["WebKitWebDriver", f"--port={port}", "--host=127.0.0.1"], env=app.env(),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        launched = []
        try:
            base = f"http://127.0.0.1:{port}"
            wait_for_driver(base)
            capabilities = {"alwaysMatch": {"webkitgtk:browserOptions": {"binary": app.app, "args": []}}}
            # With the flag a session is there within a few seconds; without it none ever comes.
            with self.assertRaises((WebDriverError, OSError)):
                _request("POST", base + "/session", {"capabilities": capabilities}, timeout=15)
            launched = [pid for pid in children_of(driver.pid) if executable_of(pid) == app.app]
            self.assertEqual(len(launched), 1, "the driver started the app, which is still running")
        finally:
            if not launched:
                launched = [pid for pid in children_of(driver.pid) if executable_of(pid) == app.app]
            stop(driver)
            for pid in launched:
                try:
                    os.kill(pid, 15)
                except ProcessLookupError:
                    pass
            xvfb.stop()
            shutil.rmtree(app.home, ignore_errors=True)


def alive(pid):
    """True while the process exists and has not ended (a zombie has ended)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def wait_until(condition, timeout):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


class ShutdownEndsSvnChildren(unittest.TestCase):
    """svn runs in a session of its own; when the app is asked to end (SIGTERM) while an svn and a
    helper it started are still running, both end with it instead of living on, reparented."""

    def test_sigterm_ends_a_running_svn_and_its_helper(self):
        folder = tempfile.mkdtemp(prefix="velmo-e2e-svn-")
        try:
            bin_dir = os.path.join(folder, "bin")
            os.makedirs(bin_dir)
            with open(os.path.join(bin_dir, "svn"), "w") as out:
                out.write("#!/bin/sh\n"
                          "if [ \"$1\" != status ]; then echo 1.14.2; exit 0; fi\n"
                          f"sleep 300 & echo \"$$ $!\" > '{folder}/pids.tmp'; mv '{folder}/pids.tmp' '{folder}/pids'\n"
                          "wait\n")
            os.chmod(os.path.join(bin_dir, "svn"), 0o755)
            env = {"PATH": bin_dir + os.pathsep + os.environ.get("PATH", "")}
            with Velmo(extra_env=env) as app:
                velmo = [pid for pid in children_of(app.driver.pid) if executable_of(pid) == app.app]
                self.assertEqual(len(velmo), 1)
                app.session.run("window.__VELMO_IPC__.invoke('svn_status', {path: '/'}); return true")
                pids_file = os.path.join(folder, "pids")
                self.assertTrue(wait_until(lambda: os.path.exists(pids_file), 15), "svn never started")
                with open(pids_file) as f:
                    svn_pid, helper_pid = (int(p) for p in f.read().split())
                self.assertTrue(alive(svn_pid) and alive(helper_pid))
                os.kill(velmo[0], 15)
                self.assertTrue(wait_until(lambda: not alive(velmo[0]), 10), "the app did not end")
                self.assertTrue(wait_until(lambda: not alive(svn_pid) and not alive(helper_pid), 5),
                                "svn or its helper outlived the app")
        finally:
            for name in ("pids",):
                path = os.path.join(folder, name)
                if os.path.exists(path):
                    with open(path) as f:
                        for pid in (int(p) for p in f.read().split()):
                            if alive(pid):
                                os.kill(pid, 9)
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    unittest.main(verbosity=2)
