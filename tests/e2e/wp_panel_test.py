"""The WordPress release in the real app, without any network: the plugin directory's server is
Apache with mod_dav_svn on loopback (wp_server.py), reached through svn's proxy setting in the test
HOME, so the working copy keeps its real URL http://plugins.svn.wordpress.org/mi-plugin. The
working copy is the reduced checkout (trunk and assets complete, tags empty); the source folder is
the fixture plugin (header, readme, .distignore, images/logo@2x.png, a .git folder)."""

import os
import re
import shutil
import signal
import socket
import tempfile
import time
import unittest

from harness import Velmo, Xvfb
from page import reload_page, screenshot, text_of, texts_of, wait_keychain_shows_store, wait_settled, wait_until
from webdriver import ELEMENT_KEY, Element
from wp_server import HOST, PluginServer, png, plugin_source, released_trunk, svn_config

PLUGIN = "mi-plugin"
USER, PASSWORD = "ana", "s3cr3t pass"


def click_text(app, css, text, inner=None):
    """Clicks the first element matching `css` whose text (or that of its `inner` part) is `text`."""
    found = app.session.run("""
        const e = [...document.querySelectorAll(arguments[0])].find(
          (b) => (arguments[2] ? b.querySelector(arguments[2]) : b)?.textContent === arguments[1]);
        if (!e) return null;
        e.scrollIntoView({block: 'center'});
        return e;""", css, text, inner)
    if not found:
        raise AssertionError(f"no {css} reading {text!r}")
    Element(app.session, found[ELEMENT_KEY]).click()


def click_row(app, path):
    click_text(app, ".split .left .status-list > li", path, ".path")


def facts(app, section):
    """[label, value] pairs of the facts list of one section of the "Publicar" grid."""
    return app.session.run("""
        const dl = document.querySelector(arguments[0] + ' dl.wp-facts');
        if (!dl) return null;
        const out = [];
        for (const dt of dl.querySelectorAll('dt')) out.push([dt.textContent, dt.nextElementSibling.textContent]);
        return out;""", section)


def diff_sides(app):
    """The lines of both sides of the side-by-side diff editor ([] for an empty side)."""
    return app.session.run("""
        const host = document.querySelector('.split .right .monaco-diff-editor');
        if (!host) return null;
        const side = (css) => {
          const editor = host.querySelector(css);
          const lines = [...editor.querySelectorAll('.view-lines > .view-line')]
            .map((l) => [parseFloat(l.style.top) || 0, l.textContent.replace(/\\u00a0/g, ' ')])
            .sort((a, b) => a[0] - b[0]).map((x) => x[1]);
          return lines.length === 1 && lines[0] === '' ? [] : lines;
        };
        return [host.classList.contains('side-by-side'), side('.editor.original'), side('.editor.modified')];""")


def file_lines(path):
    """The lines as the editor draws them: tabs as four spaces, the last (empty) line after the
    final newline included."""
    with open(path, encoding="utf-8") as f:
        return f.read().expandtabs(4).split("\n")


def hold_commits(server, case):
    """A pre-commit hook that holds every commit while the returned file exists (at most 90 s) and
    leaves a mark beside it once a commit waits; the test removes the file to let it go."""
    hold = os.path.join(server.repo, "hold-commit")
    waiting = os.path.join(server.repo, "commit-waiting")
    open(hold, "w").close()
    case.addCleanup(lambda: os.path.exists(hold) and os.remove(hold))
    hook = os.path.join(server.repo, "hooks", "pre-commit")
    with open(hook, "w") as f:
        f.write(f"#!/bin/sh\ntouch '{waiting}'\nn=0\n"
                f"while [ -e '{hold}' ] && [ $n -lt 900 ]; do sleep 0.1; n=$((n+1)); done\nexit 0\n")
    os.chmod(hook, 0o755)
    return hold, waiting


def wait_for_file(path, timeout=60):
    deadline = time.monotonic() + timeout
    while not os.path.exists(path):
        if time.monotonic() > deadline:
            raise AssertionError(f"{path} did not appear")
        time.sleep(0.1)


def svn_commit_pids(folder):
    """The pids of the svn processes committing `folder` (the app's child, found by its arguments)."""
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                args = f.read().split(b"\0")
        except OSError:
            continue
        if args and os.path.basename(args[0]) == b"svn" and b"commit" in args and \
                any(folder.encode() in a for a in args[1:]):
            pids.append(int(entry))
    return pids


class Site:
    """One release set-up: the server (trunk 0.9.0, tags/0.9.0, empty assets), the reduced
    checkout with two new asset images, and the author's source folder at 1.0.0."""

    def __init__(self, home, authz=None):
        self.root = tempfile.mkdtemp(prefix="velmo-e2e-wp-")
        self.server = None
        try:
            self.server = PluginServer(PLUGIN, {USER: PASSWORD}, trunk=released_trunk(), tags=["0.9.0"],
                                       authz=authz).__enter__()
            self._prepare(home)
        except BaseException:
            self.close()
            raise

    def _prepare(self, home):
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
        if self.server is not None:
            self.server.close()
        shutil.rmtree(self.root, ignore_errors=True)


class WordPressRelease(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.home = tempfile.mkdtemp(prefix="velmo-e2e-wp-home-")
        # Wide enough for the diff editor to draw both sides (it turns inline below 900 px).
        cls.xvfb = Xvfb("1920x1080x24").start()
        try:
            cls.app = Velmo(home=cls.home, display=cls.xvfb.display).__enter__()
            cls.app.session.set_window_rect(width=1800, height=1000)
        except BaseException:
            cls.xvfb.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.app.__exit__(None, None, None)
        cls.xvfb.stop()
        shutil.rmtree(cls.home, ignore_errors=True)

    def setUp(self):
        self.site = Site(self.home)
        self.addCleanup(self.site.close)
        # The back end keeps a pair handed over by the keychain for the whole run of the app.
        self.assertTrue(self.app.invoke("svn_set_credentials", {"username": "", "password": ""})["ok"])

    def open_release(self, source=True):
        """Opens the working copy (with its stored source folder) and selects the WordPress tab."""
        storage = {"dorlemix.wc": self.site.wc}
        if source:
            storage["dorlemix.wpSource:" + self.site.wc] = self.site.source
        reload_page(self.app, storage, clear=True)
        wait_until(self.app, "return !!document.querySelector('.repo-line')", what="the working copy")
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
        self.assertEqual(self.app.session.run("return [...document.querySelector('nav.tabs').children]"
                                              ".map((b) => b.textContent)")[1:],
                         ["Historial", "Repositorio", "Ramas", "WordPress"])
        self.assertEqual(self.app.session.run(
            "return document.querySelector('nav.tabs > button.on').textContent"), "WordPress")

    # -- helpers over the panel ------------------------------------------------------------------

    def wait_inspected(self, tag="1.0.0"):
        """Waits until the inspection with `tag` in the field has ended and its plan is drawn, and
        stays so for a moment (the default tag starts a second inspection 250 ms later)."""
        # The server's tag listing must have answered too: until then "Qué se va a publicar" says it
        # could not read tags/, and the grid changes height (and its buttons move) when the answer
        # comes. A listing that failed says so beside the tag field.
        script = """
            const review = document.querySelector('.wp-bar .wp-review');
            const tag = document.querySelector('input.wp-tag');
            const shipping = document.querySelector('.wp-grid .wp-shipping');
            const listed = !!shipping && (!shipping.textContent.includes('no se ha podido leer') ||
              [...document.querySelectorAll('.wp-grid .wp-version .wp-check.wp-warn')]
                .some((p) => p.textContent.startsWith('No se pudo leer ')));
            return !!review && review.textContent === 'Revisar' && !review.disabled && !!tag &&
                   tag.value === arguments[0] && !!document.querySelector('.wp-grid section') && listed;"""
        wait_until(self.app, script, tag, what="the inspection")
        time.sleep(0.6)
        wait_until(self.app, script, tag, what="the inspection to settle")

    def wait_stored_user(self):
        """Waits for the credentials line to name the user svn keeps for the server (it is read
        beside the review, and the grid's buttons move when it comes)."""
        wait_until(self.app, "const p = document.querySelector('.wp-grid > section:nth-child(4) .wp-check');"
                             "return p && p.textContent === arguments[0];",
                   f"Guardadas por svn como {USER}.", what="the stored user")

    def type_tag(self, text):
        """Replaces the tag field's text with `text` in one edit, as a paste does, without ever
        leaving it empty (an empty field has the next review put the header's version back in), and
        waits until a review of `text` has started. Typed key by key on a busy machine, the keys could
        start a review of a partial tag, and the review of `text` that replaced it would then start
        with no visible change to note."""
        tag = self.app.session.find("input.wp-tag")
        # Each review that starts notes the tag it was started for.
        self.app.session.run("""
            window.__reviewedTags = [];
            const review = document.querySelector('.wp-bar .wp-review');
            const note = () => {
              if (review.textContent === 'Revisando…')
                window.__reviewedTags.push(document.querySelector('input.wp-tag').value);
            };
            if (window.__reviewWatch) window.__reviewWatch.disconnect();
            window.__reviewWatch = new MutationObserver(note);
            window.__reviewWatch.observe(review, {childList: true, characterData: true, subtree: true});
            const field = arguments[0];
            field.focus();
            const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
            setValue.call(field, arguments[1]);
            field.dispatchEvent(new Event('input', {bubbles: true}));""", {ELEMENT_KEY: tag.id}, text)
        wait_until(self.app, "return window.__reviewedTags.includes(arguments[0])", text,
                   what=f"a review of {text}")
        self.app.session.run("window.__reviewWatch.disconnect();")

    def publish_button(self):
        return self.app.session.run("""
            const b = document.querySelector('button.primary.wp-publish');
            return b ? [b.textContent, b.disabled] : null;""")

    def log_lines(self):
        # The tag copy's line ends in the time of its commit ("r4 committed by ana at <date>").
        lines = texts_of(self.app, "ol.wp-steps > li")
        return [re.sub(r"( committed by \S+) at \S+$", r"\1", line) for line in lines]

    def press_publish_and_wait(self):
        self.app.session.find("button.primary.wp-publish").click()
        wait_until(self.app, "const b = document.querySelector('button.primary.wp-publish');"
                             "return !b || b.textContent !== 'Publicando…';", timeout=90, what="the publish run")

    def save_language(self, language):
        """Opens Ajustes, chooses `language` in its language list and presses Guardar."""
        self.app.session.find("header [title='Ajustes']").click()
        wait_until(self.app, "const h = document.querySelector('.modal h2'); return h && h.textContent === 'Ajustes'",
                   what="the settings dialog")
        self.app.session.run("""
            const select = document.querySelectorAll('.modal select')[1];
            const set = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set;
            set.call(select, arguments[0]);
            select.dispatchEvent(new Event('change', {bubbles: true}));""", language)
        click_text(self.app, ".modal .modal-actions button", "Guardar")

    def sub_tab(self, label):
        click_text(self.app, ".wp-mode > .tabs button", label)

    # -- cases -----------------------------------------------------------------------------------

    def test_long_paths_in_the_bar_keep_their_end_in_sight(self):
        # At the window's default size a long source folder and working copy are cut at their
        # start: the ellipsis on the left, the plugin's folder and "trunk" visible on the right.
        deep = os.path.join(self.site.root, "clientes", "estudio-de-diseño-con-un-nombre-bastante-largo",
                            "proyectos-2026", "mi-plugin-dev")
        shutil.copytree(self.site.source, deep)
        self.site.source = deep
        # A working copy moved on disk stays a working copy.
        deep_wc = os.path.join(self.site.root, "copias-de-trabajo", "plugins-publicados-en-wordpress-org", PLUGIN)
        os.makedirs(os.path.dirname(deep_wc))
        shutil.move(self.site.wc, deep_wc)
        self.site.wc = deep_wc
        self.app.session.set_window_rect(width=1100, height=720)
        self.addCleanup(self.app.session.set_window_rect, width=1800, height=1000)
        self.open_release()
        self.wait_inspected()
        shown = self.app.session.run("""
            return [...document.querySelectorAll('.wp-bar-item')].slice(0, 2).map((item) => {
              const box = item.querySelector('.wp-bar-value').getBoundingClientRect();
              const text = item.querySelector('.wp-bar-value > code').getBoundingClientRect();
              return [item.querySelector('code').textContent, text.width > box.width + 20,
                      text.left < box.left - 20, Math.abs(text.right - box.right) < 2];
            });""")
        self.assertEqual(shown, [[deep, True, True, True], [self.site.wc + "/trunk", True, True, True]])
        screenshot(self.app, "wp-bar-long-paths")

    def test_findings_plan_and_trunk_changes_with_a_diff_per_file(self):
        self.open_release()
        self.wait_inspected()
        wc, source, url = self.site.wc, self.site.source, self.site.server.url
        bar = self.app.session.run("return [...document.querySelectorAll('.wp-bar-item')]"
                                   ".map((i) => [i.querySelector('.wp-bar-label').textContent,"
                                   " i.querySelector('code').textContent, i.title])")
        self.assertEqual(bar, [["Origen", source, source], ["SVN", wc + "/trunk", wc + "/trunk"],
                               ["WordPress", "tags/1.0.0", url + "/tags/1.0.0"]])
        headings = self.app.session.run(
            "return [...document.querySelectorAll('.wp-grid > section > h3')].map((h) => h.firstChild.textContent)")
        self.assertEqual(headings, ["Versión", "Comprobaciones", "Qué se va a publicar", "Credenciales", "Publicar"])
        self.assertEqual(facts(self.app, ".wp-grid > section:nth-child(1)"),
                         [["Plugin", "Mi Plugin"], ["Cabecera (mi-plugin.php)", "1.0.0"],
                          ["Stable tag (readme)", "1.0.0"], ["Requires at least", "6.0"], ["Tested up to", "6.7"]])
        self.assertEqual(self.app.session.find("input.wp-tag").attribute("placeholder"), "1.4.0")
        self.assertEqual(texts_of(self.app, ".wp-grid > section:nth-child(2) .wp-check.wp-ok"),
                         ["Todo listo para publicar."])
        self.assertEqual(facts(self.app, ".wp-grid > section:nth-child(3)"),
                         [["trunk", "2 nuevos · 2 modificados · 1 borrados"],
                          ["tags/1.0.0", "se crea copiando trunk · 1 tags publicados"],
                          ["assets", "2 cambios locales pendientes de commit · 2 ficheros"]])
        # The reduced checkout has no tags/1.0.0 folder: no local tag note.
        self.assertEqual(texts_of(self.app, ".wp-note"), [])
        shipped = ["images/logo@2x.png", "includes/class-ajustes.php", "includes/class-saludo.php",
                   "mi-plugin.php", "readme.txt"]
        click_text(self.app, ".wp-grid button", "Ver los 5 ficheros")
        files = texts_of(self.app, "ul.wp-files > li")
        self.assertEqual(sorted(files[:5]), shipped)  # .git, tests/ and .distignore stay behind
        self.assertEqual(sorted(files[5:]), ["assets/banner-772x250.png", "assets/icon-128x128.png"])
        click_text(self.app, ".wp-grid button", "Ocultar los 5 ficheros")
        self.assertEqual(texts_of(self.app, "ul.wp-files > li"), [])
        self.assertEqual(texts_of(self.app, ".wp-grid > section:nth-child(4) .wp-check.wp-warn"),
                         ["No hay credenciales para este repositorio. El commit fallará."])
        self.assertEqual(self.publish_button(), ["Publicar 1.0.0", False])
        self.assertEqual(self.log_lines(), [])

        # The trunk changes view: A, M and D rows in the plan's order, and a diff for each file.
        self.sub_tab("Cambios (5)")
        wait_until(self.app, "return document.querySelectorAll('.split .left .status-list > li').length === 5",
                   what="the trunk changes list")
        rows = self.app.session.run("""
            return [...document.querySelectorAll('.split .left .status-list > li')].map((li) => {
              const b = li.querySelector('.badge');
              return [b.textContent, [...b.classList].filter((c) => c.startsWith('s-')).join(' '), b.title,
                      li.querySelector('.path').textContent];
            });""")
        self.assertEqual(rows, [["A", "s-add", "nuevo en el origen", "images/logo@2x.png"],
                                ["A", "s-add", "nuevo en el origen", "includes/class-ajustes.php"],
                                ["M", "s-mod", "distinto en el origen", "mi-plugin.php"],
                                ["M", "s-mod", "distinto en el origen", "readme.txt"],
                                ["D", "s-del", "ya no está en el origen", "antiguo.php"]])
        self.assertEqual(text_of(self.app, ".split .right"), "Selecciona un archivo para ver su diff.")
        trunk = os.path.join(wc, "trunk")
        expected = {
            "includes/class-ajustes.php": ([], file_lines(os.path.join(source, "includes", "class-ajustes.php"))),
            "mi-plugin.php": (file_lines(os.path.join(trunk, "mi-plugin.php")),
                              file_lines(os.path.join(source, "mi-plugin.php"))),
            "readme.txt": (file_lines(os.path.join(trunk, "readme.txt")), file_lines(os.path.join(source, "readme.txt"))),
            "antiguo.php": (file_lines(os.path.join(trunk, "antiguo.php")), []),
        }
        for path, (left, right) in expected.items():
            with self.subTest(path=path):
                click_row(self.app, path)
                wait_until(self.app, "const a = document.querySelector('.status-list > li.active .path');"
                                     "return a && a.textContent === arguments[0];", path, what="the active row")
                deadline = time.monotonic() + 20
                while diff_sides(self.app) != [True, left, right] and time.monotonic() < deadline:
                    time.sleep(0.2)
                self.assertEqual(diff_sides(self.app), [True, left, right])
                if path == "mi-plugin.php":
                    self.app.screenshot("wp-trunk-changes")
        # A binary image is text on neither side.
        click_row(self.app, "images/logo@2x.png")
        wait_until(self.app, "return document.querySelector('.split .right').textContent === arguments[0]",
                   "Sin contenido de texto (¿archivo binario?).", what="the binary notice")
        # The selection survives a switch of sub-tab.
        self.sub_tab("Publicar")
        self.sub_tab("Cambios (5)")
        self.assertEqual(text_of(self.app, ".status-list > li.active .path"), "images/logo@2x.png")

    def test_a_latin1_php_file_is_text_in_the_trunk_changes(self):
        for folder, text in ((os.path.join(self.site.wc, "trunk"), "<?php // año niño\n"),
                             (self.site.source, "<?php // año niño corazón\n")):
            with open(os.path.join(folder, "legado.php"), "wb") as f:
                f.write(text.encode("latin-1"))
        self.open_release()
        self.wait_inspected()
        self.sub_tab("Cambios (6)")
        wait_until(self.app, "return document.querySelectorAll('.split .left .status-list > li').length === 6",
                   what="the trunk changes list")
        click_row(self.app, "legado.php")
        wait_until(self.app, "const n = document.querySelector('.split .right .diff-note'); return n && n.textContent === arguments[0]",
                   "Codificación: Windows-1252 (el archivo no es UTF-8).", what="the encoding note")
        expected = [True, ["<?php // año niño", ""], ["<?php // año niño corazón", ""]]
        deadline = time.monotonic() + 20
        while diff_sides(self.app) != expected and time.monotonic() < deadline:
            time.sleep(0.2)
        self.assertEqual(diff_sides(self.app), expected)
        self.app.screenshot("wp-trunk-latin1")

    def test_blocking_findings_disable_the_button(self):
        self.open_release()
        self.wait_inspected()
        self.assertEqual(self.publish_button(), ["Publicar 1.0.0", False])
        self.type_tag("2.0.0")
        self.wait_inspected("2.0.0")
        self.assertEqual(texts_of(self.app, "ul.wp-checks > li"),
                         ["Bloquea Vas a crear el tag 2.0.0 pero la cabecera dice 1.0.0."])
        self.assertEqual(texts_of(self.app, "ul.wp-checks > li.wp-blocking > b"), ["Bloquea"])
        self.assertEqual(self.publish_button(), ["Publicar 2.0.0", True])
        # A tag that would land inside another tag folder is refused by name.
        self.type_tag("1.0/x")
        self.wait_inspected("1.0/x")
        self.assertIn("Etiqueta rechazada: 1.0/x", texts_of(self.app, ".wp-grid > section:nth-child(1) .wp-check.wp-blocking"))
        self.assertEqual(self.publish_button(), ["Publicar 1.0/x", True])
        self.assertEqual(self.site.server.ls("tags"), ["0.9.0/"])

    def test_links_out_of_the_source_and_a_socket_block_the_release_and_never_ship(self):
        source = self.site.source
        secret = os.path.join(self.site.root, "home", ".ssh", "id_rsa")
        os.makedirs(os.path.dirname(secret))
        with open(secret, "w") as f:
            f.write("PRIVATE KEY\n")
        os.symlink(secret, os.path.join(source, "key.txt"))
        os.symlink(os.path.dirname(secret), os.path.join(source, "linked-dir"))
        os.symlink("includes", os.path.join(source, "inc"))  # a link inside the folder still ships
        sock = socket.socket(socket.AF_UNIX)
        sock.bind(os.path.join(source, "app.sock"))
        sock.close()
        self.open_release()
        self.wait_inspected()
        ssh = os.path.realpath(os.path.dirname(secret))
        self.assertEqual(texts_of(self.app, "ul.wp-checks > li.wp-blocking"), [
            "Bloquea app.sock no es un fichero ni una carpeta (socket).",
            f"Bloquea key.txt enlaza con {ssh}/id_rsa, fuera de la carpeta del plugin.",
            f"Bloquea linked-dir enlaza con {ssh}, fuera de la carpeta del plugin.",
        ])
        self.assertEqual(self.publish_button(), ["Publicar 1.0.0", True])
        self.app.screenshot("wp-outside-link")
        click_text(self.app, ".wp-grid button", "Ver los 7 ficheros")
        self.assertEqual(sorted(texts_of(self.app, "ul.wp-files > li")[:7]),
                         ["images/logo@2x.png", "inc/class-ajustes.php", "inc/class-saludo.php",
                          "includes/class-ajustes.php", "includes/class-saludo.php", "mi-plugin.php", "readme.txt"])
        self.sub_tab("Cambios (7)")
        wait_until(self.app, "return document.querySelectorAll('.split .left .status-list > li').length === 7",
                   what="the trunk changes list")
        self.assertEqual(texts_of(self.app, ".split .left .status-list > li .path"),
                         ["images/logo@2x.png", "inc/class-ajustes.php", "inc/class-saludo.php",
                          "includes/class-ajustes.php", "mi-plugin.php", "readme.txt", "antiguo.php"])

    def test_first_publish_without_credentials_then_again_from_the_keychain(self):
        server, url = self.site.server, self.site.server.url
        self.open_release()
        self.wait_inspected()
        self.assertEqual(self.publish_button(), ["Publicar 1.0.0", False])

        # No credentials anywhere: the trunk commit is refused, the keychain opens.
        self.press_publish_and_wait()
        wait_until(self.app, "return document.querySelector('.modal.keychain') !== null", what="the keychain dialog")
        self.assertEqual(text_of(self.app, ".modal.keychain h2"), "Llavero")
        self.assertEqual(self.log_lines(), ["Sincronizado trunk: 2 nuevos, 2 modificados, 1 borrados.",
                                            "WordPress.org rechazó las credenciales; el paso anterior no llegó a hacerse."])
        self.assertEqual(text_of(self.app, ".wp-mode > .banner.error"),
                         "WordPress.org pide usuario y contraseña. Guárdalas en el Llavero y vuelve a darle a "
                         "Publicar: los pasos ya hechos se detectan y no se repiten.")
        wait_until(self.app, "return [...document.querySelectorAll('.modal.keychain p.muted')]"
                             ".some((p) => p.textContent === 'No hay ninguna credencial guardada todavía.')",
                   what="the empty keychain")
        self.assertEqual(server.ls("tags"), ["0.9.0/"])
        self.assertEqual(len(server.log_messages()), 2)  # nothing reached the server

        # The keychain's add form: the login check passes (the server reads anonymously, so svn's
        # store keeps nothing yet) and the pair is loaded for this session.
        click_text(self.app, ".modal.keychain .modal-actions button", "Añadir…")
        fields = self.app.session.find_all(".modal.keychain .keychain-add input")
        fields[0].type(url)
        fields[1].type(USER)
        fields[2].type(PASSWORD)
        click_text(self.app, ".modal.keychain .keychain-add button", "Guardar")
        wait_until(self.app, "return document.querySelector('.modal.keychain .keychain-add') === null",
                   what="the login check")
        self.assertIsNone(text_of(self.app, ".modal.keychain .banner.error"))
        wait_keychain_shows_store(self.app)
        self.assertEqual(text_of(self.app, ".modal.keychain .banner.warn"),
                         "El servidor no ha pedido credenciales, así que no se han comprobado ni guardado. "
                         "Velmo las usará solo en esta sesión.")
        click_text(self.app, ".modal.keychain .modal-actions button", "Cerrar")
        wait_until(self.app, "return document.querySelector('.modal') === null", what="the keychain to close")
        self.assertEqual(texts_of(self.app, ".wp-grid > section:nth-child(4) .wp-check"),
                         ["Hay credenciales cargadas en esta sesión. Se guardarán en el llavero tras el primer "
                          "commit correcto."])

        # Again: the sync is found done, trunk is committed, the tag is copied once on the server.
        self.assertEqual(self.publish_button(), ["Publicar 1.0.0", False])
        self.press_publish_and_wait()
        self.assertIsNone(text_of(self.app, ".wp-mode > .banner.error"))
        messages = server.log_messages()
        self.assertEqual(messages[2:], ["Release 1.0.0", "Tagging 1.0.0", "Update assets for 1.0.0"])
        self.assertEqual(self.log_lines(), [
            "trunk ya está al día, no hay nada que copiar.",
            "Commit de trunk hecho.",
            f"svn copy → {url}/tags/1.0.0: r4 committed by {USER}",
            "Tag tags/1.0.0 creado y comprobado en el repositorio.",
            "Commit de assets hecho.",
            "Publicado. WordPress.org tarda unos minutos en reflejarlo.",
        ])
        self.assertEqual(server.ls("tags"), ["0.9.0/", "1.0.0/"])
        self.assertIsNone(server.ls("tags/1.0.0/trunk"))
        self.assertEqual(server.ls("tags/1.0.0"), ["images/", "includes/", "mi-plugin.php", "readme.txt"])
        self.assertEqual(server.ls("trunk/images"), ["logo@2x.png"])
        self.assertIsNone(server.ls("trunk/antiguo.php"))
        self.assertIsNone(server.ls("trunk/tests"))
        self.assertEqual(server.ls("assets"), ["banner-772x250.png", "icon-128x128.png"])
        exported = os.path.join(self.site.root, "icon-export.png")
        server.svn("export", url + "/assets/icon-128x128.png", exported)
        with open(exported, "rb") as f:
            self.assertEqual(f.read(), png(8, 8))
        # svn kept the pair after the first authenticated commit; the panel finds it once the keychain closes.
        click_text(self.app, ".wp-grid button", "Abrir llavero…")
        wait_until(self.app, "return document.querySelector('.modal.keychain .keychain-row') !== null",
                   what="the stored credential in the keychain")
        self.assertEqual(self.app.session.run(
            "return [...document.querySelectorAll('.modal.keychain .keychain-row > span')].map((e) => e.textContent)"),
            [HOST, USER, "En claro, sin cifrar"])  # svn's plain-text store ("simple")
        self.assertEqual(self.app.session.run(
            "return document.querySelector('.modal.keychain .keychain-cache').className"), "keychain-cache warn")
        click_text(self.app, ".modal.keychain .modal-actions button", "Cerrar")
        wait_until(self.app, "const p = document.querySelector('.wp-grid > section:nth-child(4) .wp-check');"
                             "return p && p.textContent === arguments[0];",
                   f"Guardadas por svn como {USER}.", what="the stored user")
        self.assertEqual(text_of(self.app, ".wp-grid > section:nth-child(4) .wp-check b"), USER)
        # The re-plan: trunk is in line with the source.
        self.assertEqual(texts_of(self.app, ".wp-mode > .tabs button"), ["Publicar", "Cambios (0)"])
        self.assertEqual(facts(self.app, ".wp-grid > section:nth-child(3)")[0], ["trunk", "ya está al día"])

        # A second press for the same tag is refused: the tag is listed, the button is disabled.
        self.assertEqual(texts_of(self.app, ".wp-grid > section:nth-child(1) .wp-check.wp-blocking"),
                         ["tags/1.0.0 ya existe en el repositorio."])
        self.assertEqual(facts(self.app, ".wp-grid > section:nth-child(3)")[1],
                         ["tags/1.0.0", "ya existe en el repositorio, no se crea"])
        self.assertEqual(self.publish_button(), ["Publicar 1.0.0", True])
        self.app.session.find("button.primary.wp-publish").click()
        wait_settled(self.app)
        self.assertEqual(len(server.log_messages()), 5)
        self.sub_tab("Cambios (0)")
        self.assertEqual(text_of(self.app, ".split .left"), "trunk ya está al día.")
        self.sub_tab("Publicar")
        self.app.screenshot("wp-published")

    def test_a_tag_made_behind_the_panel_gets_no_copy(self):
        server, url = self.site.server, self.site.server.url
        server.store_credentials(self.site.config, USER, PASSWORD)
        self.open_release()
        self.wait_inspected()
        self.wait_stored_user()
        self.assertEqual(self.publish_button(), ["Publicar 1.0.0", False])
        # Someone tags 1.0.0 from the command line after the panel listed tags/.
        server.svn("copy", "-m", "Tagging 1.0.0 a mano", f"file://{server.repo}/{PLUGIN}/trunk",
                   f"file://{server.repo}/{PLUGIN}/tags/1.0.0")
        self.press_publish_and_wait()
        self.assertEqual(text_of(self.app, ".wp-mode > .banner.error"), "tags/1.0.0 ya existe en el repositorio.")
        self.assertEqual(self.log_lines()[:2], ["Sincronizado trunk: 2 nuevos, 2 modificados, 1 borrados.",
                                                "Commit de trunk hecho."])
        self.assertFalse(any(line.startswith("svn copy") for line in self.log_lines()))
        self.assertEqual(server.log_messages()[2:], ["Tagging 1.0.0 a mano", "Release 1.0.0"])
        self.assertIsNone(server.ls("tags/1.0.0/trunk"))
        self.assertEqual(server.ls("tags/1.0.0"), ["antiguo.php", "includes/", "mi-plugin.php", "readme.txt"])

    def publish_over_a_local_tag_folder(self, schedule):
        """A folder tags/1.0.0 in the working copy (unversioned, or scheduled for addition): the
        panel notes it, the publish removes it after the server-side copy."""
        server, url, wc = self.site.server, self.site.server.url, self.site.wc
        local = os.path.join(wc, "tags", "1.0.0")
        shutil.copytree(os.path.join(wc, "trunk"), local, ignore=shutil.ignore_patterns(".svn"))
        if schedule:
            server.svn("add", local, config=self.site.config)
        server.store_credentials(self.site.config, USER, PASSWORD)
        self.open_release()
        self.wait_inspected()
        self.wait_stored_user()
        note = {False: "tienes una carpeta local con ese nombre; se borrará al publicar, el tag lo crea el servidor",
                True: "tienes una copia local sin commitear; se borrará al publicar, el tag lo crea el servidor"}[schedule]
        wait_until(self.app, "const n = document.querySelector('.wp-note'); return n && n.textContent === arguments[0];",
                   note, what="the local tag note")
        self.assertEqual(facts(self.app, ".wp-grid > section:nth-child(3)")[1],
                         ["tags/1.0.0", "se crea copiando trunk · 1 tags publicados · " + note])
        self.assertEqual(self.publish_button(), ["Publicar 1.0.0", False])
        self.press_publish_and_wait()
        self.assertIsNone(text_of(self.app, ".wp-mode > .banner.error"))
        self.assertEqual(self.log_lines(), [
            "Sincronizado trunk: 2 nuevos, 2 modificados, 1 borrados.",
            "Commit de trunk hecho.",
            f"svn copy → {url}/tags/1.0.0: r4 committed by {USER}",
            "Tag tags/1.0.0 creado y comprobado en el repositorio.",
            "Retirada la copia local de tags/1.0.0; la buena está en el servidor.",
            "Commit de assets hecho.",
            "Publicado. WordPress.org tarda unos minutos en reflejarlo.",
        ])
        self.assertFalse(os.path.exists(local))
        self.assertEqual(server.svn("status", wc, config=self.site.config), "")
        self.assertEqual(server.log_messages()[2:], ["Release 1.0.0", "Tagging 1.0.0", "Update assets for 1.0.0"])
        self.assertIsNone(server.ls("tags/1.0.0/trunk"))
        self.assertEqual(texts_of(self.app, ".wp-note"), [])

    def test_an_unversioned_local_tag_folder_is_removed_after_the_copy(self):
        self.publish_over_a_local_tag_folder(schedule=False)

    def test_a_local_tag_folder_scheduled_for_addition_is_reverted_and_removed(self):
        self.publish_over_a_local_tag_folder(schedule=True)

    def test_leaving_the_tab_during_a_run_allows_no_second_run(self):
        server = self.site.server
        vendor = os.path.join(self.site.source, "vendor")
        os.makedirs(vendor)
        for n in range(400):  # enough for the trunk commit to take a while
            with open(os.path.join(vendor, f"lib-{n:03}.php"), "w") as f:
                f.write(f"<?php // {n}\n")
        server.store_credentials(self.site.config, USER, PASSWORD)
        # The server holds the trunk commit until the test has looked (at most 60 s), so the run is
        # still going when the tab comes back however slow or fast the machine is.
        hold = os.path.join(server.repo, "hold-commit")
        open(hold, "w").close()
        self.addCleanup(lambda: os.path.exists(hold) and os.remove(hold))
        hook = os.path.join(server.repo, "hooks", "pre-commit")
        with open(hook, "w") as f:
            f.write(f"#!/bin/sh\nn=0\nwhile [ -e '{hold}' ] && [ $n -lt 600 ]; do sleep 0.1; n=$((n+1)); done\nexit 0\n")
        os.chmod(hook, 0o755)
        self.open_release()
        self.wait_inspected()
        self.wait_stored_user()
        self.assertEqual(facts(self.app, ".wp-grid > section:nth-child(3)")[0],
                         ["trunk", "402 nuevos · 2 modificados · 1 borrados"])
        self.app.session.find("button.primary.wp-publish").click()
        click_text(self.app, "nav.tabs > button", "Historial")
        click_text(self.app, "nav.tabs > button", "WordPress")
        wait_until(self.app, "return document.querySelector('button.primary.wp-publish') !== null",
                   what="the panel again")
        seen = self.publish_button()
        still_running = server.ls("tags") == ["0.9.0/"]
        self.assertTrue(still_running, "the run ended before the tab came back; it needs more files")
        self.assertEqual(seen, ["Publicando…", True])
        self.app.session.find("button.primary.wp-publish").click()
        os.remove(hold)
        deadline = time.monotonic() + 90
        while "Update assets for 1.0.0" not in server.log_messages() and time.monotonic() < deadline:
            time.sleep(0.3)
        wait_until(self.app, "return document.querySelector('button.primary.wp-publish').textContent !== 'Publicando…'",
                   what="the run to end")
        wait_settled(self.app)
        self.assertEqual(server.log_messages()[2:], ["Release 1.0.0", "Tagging 1.0.0", "Update assets for 1.0.0"])
        self.assertEqual(server.ls("tags"), ["0.9.0/", "1.0.0/"])
        self.assertIsNone(server.ls("tags/1.0.0/trunk"))

    # -- the server's trunk beside the working copy ----------------------------------------------

    def colleague_commits(self, change):
        """A colleague commits to trunk after the author's checkout (straight into the repository)."""
        server = self.site.server
        other = os.path.join(self.site.root, "colleague")
        server.svn("checkout", f"file://{server.repo}/{PLUGIN}/trunk", other)
        change(other)
        server.svn("commit", "-m", "colleague", other)

    def assert_release_stops_and_lists(self, path):
        server, trunk = self.site.server, os.path.join(self.site.wc, "trunk")
        before = {}
        for name in ("mi-plugin.php", "readme.txt", "antiguo.php"):
            with open(os.path.join(trunk, name), "rb") as f:
                before[name] = f.read()
        self.press_publish_and_wait()
        self.assertEqual(text_of(self.app, ".wp-mode > .banner.error"),
                         f"trunk ha cambiado en el servidor desde tu última actualización: {path}. "
                         "Actualiza y revisa antes de publicar.")
        self.assertEqual(facts(self.app, ".wp-grid > section:nth-child(3)")[0],
                         ["trunk", f"el servidor tiene cambios que tu copia no: {path} · actualiza y revisa antes de publicar"])
        self.assertEqual(self.log_lines(), [])
        # Nothing changed: no commit, no tag, trunk as it was.
        self.assertEqual(server.log_messages()[2:], ["colleague"])
        self.assertEqual(server.ls("tags"), ["0.9.0/"])
        self.assertEqual(server.svn("status", trunk, config=self.site.config), "")
        for name, data in before.items():
            with open(os.path.join(trunk, name), "rb") as f:
                self.assertEqual(f.read(), data, name)

    def test_a_colleagues_added_file_stops_the_release_and_is_listed(self):
        self.site.server.store_credentials(self.site.config, USER, PASSWORD)
        self.open_release()
        self.wait_inspected()
        self.wait_stored_user()
        self.assertEqual(facts(self.app, ".wp-grid > section:nth-child(3)")[0],
                         ["trunk", "2 nuevos · 2 modificados · 1 borrados"])

        def add(other):
            with open(os.path.join(other, "debug-backdoor.php"), "w") as f:
                f.write("<?php eval($_GET['x']);\n")
            self.site.server.svn("add", os.path.join(other, "debug-backdoor.php"))
        self.colleague_commits(add)
        self.assert_release_stops_and_lists("debug-backdoor.php")
        self.assertIsNone(self.site.server.ls("tags/1.0.0"))
        self.app.screenshot("wp-server-changed")

    def test_a_colleagues_edit_stops_the_release_until_trunk_is_updated_and_reviewed(self):
        self.site.server.store_credentials(self.site.config, USER, PASSWORD)
        self.open_release()
        self.wait_inspected()
        self.wait_stored_user()

        def edit(other):
            with open(os.path.join(other, "readme.txt"), "a") as f:
                f.write("\nUna nota de un colega.\n")
        self.colleague_commits(edit)
        self.assert_release_stops_and_lists("readme.txt")
        # After an Update the colleague's text is in trunk and the plan shows it against the source.
        self.app.session.find("header [title='Update']").click()
        wait_settled(self.app)
        with open(os.path.join(self.site.wc, "trunk", "readme.txt")) as f:
            self.assertIn("Una nota de un colega.", f.read())
        click_text(self.app, ".wp-bar button", "Revisar")
        self.wait_inspected()
        self.assertEqual(facts(self.app, ".wp-grid > section:nth-child(3)")[0],
                         ["trunk", "2 nuevos · 2 modificados · 1 borrados"])
        self.press_publish_and_wait()
        self.assertIsNone(text_of(self.app, ".wp-mode > .banner.error"))
        self.assertEqual(self.site.server.log_messages()[2:],
                         ["colleague", "Release 1.0.0", "Tagging 1.0.0", "Update assets for 1.0.0"])

    def restart_app(self):
        """A new app in the place of the one ended (the class shares one app between cases)."""
        cls = type(self)
        cls.app = Velmo(home=self.home, display=self.xvfb.display).__enter__()
        cls.app.session.set_window_rect(width=1800, height=1000)

    def test_an_app_ended_during_the_trunk_commit_then_publicar_finishes_the_release(self):
        server, url, wc = self.site.server, self.site.server.url, self.site.wc
        trunk = os.path.join(wc, "trunk")
        server.store_credentials(self.site.config, USER, PASSWORD)
        hold, waiting = hold_commits(server, self)
        self.open_release()
        self.wait_inspected()
        self.wait_stored_user()
        self.app.session.find("button.primary.wp-publish").click()
        wait_for_file(waiting)
        # The app ends with its svn while the server still holds the commit; the server then keeps it.
        pids = svn_commit_pids(trunk)
        self.assertEqual(len(pids), 1, "the app's svn commit")
        os.kill(pids[0], signal.SIGKILL)
        self.app.stop()
        os.remove(hold)
        deadline = time.monotonic() + 60
        while "Release 1.0.0" not in server.log_messages() and time.monotonic() < deadline:
            time.sleep(0.2)
        self.assertEqual(server.log_messages()[2:], ["Release 1.0.0"])
        # The working copy never learnt of it: its changes are still scheduled at the old revision.
        status = server.svn("status", trunk, config=self.site.config)
        self.assertRegex(status, r"(?m)^A.* .*includes/class-ajustes\.php$")
        self.assertRegex(status, r"(?m)^D.* .*antiguo\.php$")

        self.restart_app()
        self.open_release()
        self.wait_inspected()
        self.wait_stored_user()
        self.assertEqual(self.publish_button(), ["Publicar 1.0.0", False])
        self.press_publish_and_wait()
        self.assertIsNone(text_of(self.app, ".wp-mode > .banner.error"))
        self.assertEqual(self.log_lines(), [
            "El servidor ya tiene el commit de trunk (r3) que se cortó antes de que la copia de trabajo lo supiera; "
            "se pone trunk al día.",
            "trunk al día en r3: ya tenía lo que ibas a publicar.",
            f"svn copy → {url}/tags/1.0.0: r4 committed by {USER}",
            "Tag tags/1.0.0 creado y comprobado en el repositorio.",
            "Commit de assets hecho.",
            "Publicado. WordPress.org tarda unos minutos en reflejarlo.",
        ])
        self.assertEqual(server.log_messages()[2:], ["Release 1.0.0", "Tagging 1.0.0", "Update assets for 1.0.0"])
        self.assertEqual(server.ls("tags/1.0.0"), ["images/", "includes/", "mi-plugin.php", "readme.txt"])
        self.assertEqual(server.svn("status", wc, config=self.site.config), "")
        # The counts after the run are read again: nothing is left to commit.
        wait_until(self.app, "return [...document.querySelectorAll('nav.tabs > button')]"
                             ".some((b) => b.textContent === 'Cambios (0)')", what="the main tab's count")
        self.assertEqual(facts(self.app, ".wp-grid > section:nth-child(3)")[2],
                         ["assets", "sin cambios locales · 2 ficheros"])

    def test_a_language_change_during_a_held_commit_waits_for_the_release(self):
        server, url = self.site.server, self.site.server.url
        server.store_credentials(self.site.config, USER, PASSWORD)
        hold, waiting = hold_commits(server, self)
        self.open_release()
        self.wait_inspected()
        self.wait_stored_user()
        self.app.session.run("window.__sameDocument = true;")
        self.app.session.find("button.primary.wp-publish").click()
        wait_for_file(waiting)
        self.save_language("en")
        wait_until(self.app, "const b = document.querySelector('main.app > .banner.error'); return b && b.textContent === arguments[0]",
                   "El idioma no se cambia mientras hay una acción o una publicación en marcha: cambiarlo recarga la "
                   "página. Espera a que termine y vuelve a guardar.", what="the refusal")
        self.assertTrue(self.app.session.run("return window.__sameDocument === true"), "the page reloaded")
        self.assertIsNone(self.app.session.run("return localStorage.getItem('dorlemix.settings')"))
        self.assertEqual(self.publish_button(), ["Publicando…", True])
        click_text(self.app, ".modal .modal-actions button", "Cancelar")
        os.remove(hold)
        wait_until(self.app, "const b = document.querySelector('button.primary.wp-publish');"
                             "return b && b.textContent !== 'Publicando…';", timeout=90, what="the publish run")
        self.assertEqual(self.log_lines()[-1], "Publicado. WordPress.org tarda unos minutos en reflejarlo.")
        self.assertEqual(server.log_messages()[2:], ["Release 1.0.0", "Tagging 1.0.0", "Update assets for 1.0.0"])
        self.assertTrue(self.app.session.run("return window.__sameDocument === true"))
        # Once the run is over the same save goes through and reloads the page.
        wait_settled(self.app)
        self.save_language("en")
        wait_until(self.app, "return window.__sameDocument !== true && document.readyState === 'complete' && "
                             "!!document.querySelector(\"header [title='Settings']\")", what="the reload",
                   across_reload=True)
        reload_page(self.app, {"dorlemix.settings": "{}"})

    def test_a_copy_refused_by_the_server_is_the_only_step_done_by_the_second_press(self):
        # The server lets the author write trunk but not tags/ (yet): the copy is "forbidden".
        self.site.close()
        self.site = Site(self.home, authz=f"[/]\n* = r\n{USER} = rw\n\n[/{PLUGIN}/tags]\n* = r\n{USER} = r\n")
        self.addCleanup(self.site.close)
        server, url = self.site.server, self.site.server.url
        server.store_credentials(self.site.config, USER, PASSWORD)
        self.open_release()
        self.wait_inspected()
        self.wait_stored_user()
        self.press_publish_and_wait()
        # The dialog's buttons move down once the stored list is drawn: wait for it before clicking.
        wait_until(self.app, "return document.querySelector('.modal.keychain') !== null", what="the keychain dialog")
        wait_keychain_shows_store(self.app)
        self.assertEqual(self.log_lines(), ["Sincronizado trunk: 2 nuevos, 2 modificados, 1 borrados.",
                                            "Commit de trunk hecho.",
                                            "WordPress.org rechazó las credenciales; el paso anterior no llegó a hacerse."])
        self.assertEqual(text_of(self.app, ".wp-mode > .banner.error"),
                         "WordPress.org pide usuario y contraseña. Guárdalas en el Llavero y vuelve a darle a "
                         "Publicar: los pasos ya hechos se detectan y no se repiten.")
        self.assertEqual(server.log_messages()[2:], ["Release 1.0.0"])
        self.assertEqual(server.ls("tags"), ["0.9.0/"])

        server.set_authz(f"[/]\n* = r\n{USER} = rw\n")
        click_text(self.app, ".modal.keychain .modal-actions button", "Cerrar")
        wait_until(self.app, "return document.querySelector('.modal') === null", what="the keychain to close")
        self.press_publish_and_wait()
        self.assertIsNone(text_of(self.app, ".wp-mode > .banner.error"))
        self.assertEqual(self.log_lines(), [
            "trunk ya está al día, no hay nada que copiar.",
            "trunk sin cambios que commitear.",
            f"svn copy → {url}/tags/1.0.0: r4 committed by {USER}",
            "Tag tags/1.0.0 creado y comprobado en el repositorio.",
            "Commit de assets hecho.",
            "Publicado. WordPress.org tarda unos minutos en reflejarlo.",
        ])
        self.assertEqual(server.log_messages()[2:], ["Release 1.0.0", "Tagging 1.0.0", "Update assets for 1.0.0"])
        self.assertEqual(server.ls("tags"), ["0.9.0/", "1.0.0/"])
        self.assertIsNone(server.ls("tags/1.0.0/trunk"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
