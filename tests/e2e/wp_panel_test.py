"""The WordPress release in the real app, without any network: the plugin directory's server is
Apache with mod_dav_svn on loopback (wp_server.py), reached through svn's proxy setting in the test
HOME, so the working copy keeps its real URL http://plugins.svn.wordpress.org/mi-plugin. The
working copy is the reduced checkout (trunk and assets complete, tags empty); the source folder is
the fixture plugin (header, readme, .distignore, images/logo@2x.png, a .git folder)."""

import os
import shutil
import tempfile
import time
import unittest

from harness import Velmo
from wp_server import HOST, PluginServer, png, plugin_source, released_trunk, svn_config

PLUGIN = "mi-plugin"
USER, PASSWORD = "ana", "s3cr3t pass"


def wait_until(app, script, *args, timeout=30, what="condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = app.session.run(script, *args)
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.1)


def text_of(app, css):
    return app.session.run("const e = document.querySelector(arguments[0]); return e ? e.textContent : null;", css)


def texts_of(app, css):
    return app.session.run("return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent)", css)


def click_text(app, css, text):
    """Clicks the first element matching `css` whose text is `text`."""
    found = app.session.run("""
        const e = [...document.querySelectorAll(arguments[0])].find((b) => b.textContent === arguments[1]);
        if (!e) return false;
        e.scrollIntoView({block: 'center'});
        return true;""", css, text)
    if not found:
        raise AssertionError(f"no {css} reading {text!r}")
    for element in app.session.find_all(css):
        if element.text == text:
            element.click()
            return
    raise AssertionError(f"no visible {css} reading {text!r}")


class Site:
    """One release set-up: the server (trunk 0.9.0, tags/0.9.0, empty assets), the reduced
    checkout with two new asset images, and the author's source folder at 1.0.0."""

    def __init__(self, home):
        self.root = tempfile.mkdtemp(prefix="velmo-e2e-wp-")
        self.server = PluginServer(PLUGIN, {USER: PASSWORD}, trunk=released_trunk(), tags=["0.9.0"]).__enter__()
        self.config = os.path.join(home, ".subversion")
        shutil.rmtree(os.path.join(self.config, "auth"), ignore_errors=True)  # no credential from before
        svn_config(self.config, self.server.port)
        self.wc = os.path.join(self.root, "wc")
        url = self.server.url
        self.server.svn("checkout", "--depth", "immediates", url, self.wc, config=self.config)
        self.server.svn("update", "--set-depth", "infinity", os.path.join(self.wc, "trunk"),
                        os.path.join(self.wc, "assets"), config=self.config)
        for name, size in (("icon-128x128.png", (8, 8)), ("banner-772x250.png", (16, 5))):
            with open(os.path.join(self.wc, "assets", name), "wb") as f:
                f.write(png(*size))
        self.source = plugin_source(os.path.join(self.root, "mi-plugin-dev"))

    def close(self):
        self.server.close()
        shutil.rmtree(self.root, ignore_errors=True)


class WordPressRelease(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.home = tempfile.mkdtemp(prefix="velmo-e2e-wp-home-")
        cls.app = Velmo(home=cls.home).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.app.__exit__(None, None, None)
        shutil.rmtree(cls.home, ignore_errors=True)

    def setUp(self):
        self.site = Site(self.home)
        self.addCleanup(self.site.close)

    def open_release(self, source=True):
        """Opens the working copy (with its stored source folder) and selects the WordPress tab."""
        storage = {"dorlemix.wc": self.site.wc}
        if source:
            storage["dorlemix.wpSource:" + self.site.wc] = self.site.source
        self.app.session.run("""
            localStorage.clear();
            for (const [k, v] of Object.entries(arguments[0])) localStorage.setItem(k, v);
            window.__beforeReload = true;
            location.reload();""", storage)
        wait_until(self.app, "return !window.__beforeReload && document.readyState === 'complete' && "
                             "!!document.querySelector('.repo-line')", what="the working copy")
        wait_until(self.app, "return [...document.querySelectorAll('.tabs button')].some((b) => b.textContent === 'WordPress')",
                   what="the WordPress tab")
        click_text(self.app, ".tabs button", "WordPress")
        wait_until(self.app, "return document.querySelector('.wp-mode') !== null", what="the release panel")

    def test_server_answers_through_the_proxy_setting_and_the_tab_opens(self):
        # From the shell: the real host name in the URL, answered by the loopback Apache.
        self.assertEqual(self.site.server.ls(), ["assets/", "tags/", "trunk/"])
        self.assertEqual(self.site.server.ls("tags"), ["0.9.0/"])
        refused = self.site.server.svn("mkdir", "-m", "anónimo", self.site.server.url + "/tags/x",
                                       config=self.site.config, check=False)
        self.assertNotEqual(refused.returncode, 0)
        self.assertIn("E215004", refused.stderr)
        # The reduced checkout: trunk and assets complete, tags empty.
        self.assertEqual(sorted(os.listdir(os.path.join(self.site.wc, "trunk"))),
                         ["antiguo.php", "includes", "mi-plugin.php", "readme.txt"])
        self.assertEqual(os.listdir(os.path.join(self.site.wc, "tags")), [])

        self.open_release()
        self.assertEqual(text_of(self.app, ".repo-line"), f"http://{HOST}/{PLUGIN} · r2")
        self.assertEqual(texts_of(self.app, ".tab-body > nav.tabs button")[1:],
                         ["Historial", "Repositorio", "Ramas", "WordPress"])
        self.assertEqual(text_of(self.app, "nav.tabs button.on"), "WordPress")


if __name__ == "__main__":
    unittest.main(verbosity=2)
