"""The page's frame in the real app: header, tabs, a real working copy, refresh by button and F5,
the credentials prompt against an svnserve that refuses anonymous access, the page shown when svn
is missing, and both themes (computed styles and one screenshot each under artifacts/e2e/)."""

import json
import os
import shutil
import tempfile
import unittest

from harness import Velmo
from page import AppCase, CONTROL, F5, press, reload_page, screenshot, text_of, wait_settled, wait_until
from sandbox import write


def open_working_copy(app, wc):
    reload_page(app, {"dorlemix.wc": wc})
    wait_until(app, "return document.querySelector('.repo-line') !== null", what="the repository line")


def changes_tab(app):
    return text_of(app, ".tabs button")


class WorkingCopyFrame(AppCase):
    def test_page_opens_with_header_and_empty_state(self):
        reload_page(self.app, remove=["dorlemix.wc"])
        wait_until(self.app, "return document.querySelector('.title').textContent.includes('· svn ')",
                   what="the svn version in the header")
        self.assertEqual(text_of(self.app, ".wc-path"), "Ninguna working copy abierta")
        self.assertEqual(text_of(self.app, ".empty p"), "Abre una working copy de SVN para empezar.")
        self.assertIsNone(text_of(self.app, "nav.tabs"))
        titles = self.app.session.run(
            "return [...document.querySelectorAll('.actions > .icon-btn, .menu-wrap > .icon-btn')]"
            ".map(b => [b.title, b.disabled])")
        self.assertEqual(titles, [["Abrir…", False], ["Checkout…", False], ["Update", True], ["Refrescar", True],
                                  ["Más acciones", False], ["Ajustes", False], ["Acerca de", False]])

    def test_working_copy_status_count_refresh_and_f5(self):
        repo = self.box.create_repo("plain", {f"src/f{n}.php": f"<?php // {n}\n" for n in range(1, 5)})
        wc = self.box.checkout("file://" + repo, "wc-plain")
        for n in (1, 2, 3):
            write(os.path.join(wc, "src", f"f{n}.php"), "<?php // changed\n")
        write(os.path.join(wc, "nuevo.txt"), "uno\n")
        write(os.path.join(wc, "otro.txt"), "dos\n")
        count = self.box.status_count(wc)
        self.assertEqual(count, 5)

        open_working_copy(self.app, wc)
        self.assertEqual(text_of(self.app, ".wc-path"), wc)
        self.assertEqual(self.app.session.find(".wc-path").attribute("title"), wc)
        self.assertEqual(text_of(self.app, ".repo-line"), f"file://{repo} · r1")
        wait_until(self.app, "return document.querySelector('.tabs button').textContent === arguments[0]",
                   f"Cambios ({count})", what="the change count")
        tabs = self.app.session.run("return [...document.querySelectorAll('.tabs button')].map(b => b.textContent)")
        self.assertEqual(tabs, [f"Cambios ({count})", "Historial", "Repositorio", "Ramas"])
        self.assertEqual(self.app.session.run("return localStorage.getItem('dorlemix.wc')"), wc)

        write(os.path.join(wc, "tercero.txt"), "tres\n")
        self.app.session.find("[title='Refrescar']").click()
        wait_until(self.app, "return document.querySelector('.tabs button').textContent === arguments[0]",
                   f"Cambios ({count + 1})", what="the refresh by button")

        write(os.path.join(wc, "cuarto.txt"), "cuatro\n")
        self.app.session.run("window.__sameDocument = true;")
        press(self.app, F5)
        wait_until(self.app, "return document.querySelector('.tabs button').textContent === arguments[0]",
                   f"Cambios ({count + 2})", what="the refresh by F5")
        self.assertTrue(self.app.session.run("return window.__sameDocument === true"), "F5 reloaded the page")

        press(self.app, CONTROL, "3")
        wait_until(self.app, "return document.querySelector('.tabs button.on').textContent === 'Repositorio'",
                   what="Ctrl+3 to choose the repository tab")
        press(self.app, CONTROL, "5")
        wait_settled(self.app)
        self.assertEqual(text_of(self.app, ".tabs button.on"), "Repositorio")
        press(self.app, CONTROL, "1")

    def test_update_asks_for_credentials_and_repeats(self):
        repo = self.box.create_repo("guarded", {"readme.txt": "hola\n"})
        url = self.box.serve(repo, {"ana": "s3cr3t pass"})
        creds = ("--username", "ana", "--password", "s3cr3t pass", "--no-auth-cache")
        wc = self.box.checkout(url, "wc-guarded", *creds)
        other = self.box.checkout(url, "wc-other", *creds)
        write(os.path.join(other, "readme.txt"), "hola de nuevo\n")
        self.box.svn("commit", *creds, "-m", "Segunda", other)

        open_working_copy(self.app, wc)
        self.assertEqual(text_of(self.app, ".repo-line"), f"{url} · r1")
        self.app.session.find("[title='Update']").click()
        wait_until(self.app, "const h = document.querySelector('.modal h2'); return h && h.textContent === 'Autenticación'",
                   what="the credentials prompt")
        self.assertIsNone(text_of(self.app, ".banner"))
        self.assertEqual(text_of(self.app, ".modal .repo-line"), url)
        enter = self.app.session.find(".modal button.primary")
        self.assertEqual(enter.text, "Entrar")
        self.assertTrue(enter.property("disabled"))  # no user name yet

        self.app.session.find(".modal input[type='text']").type("ana")
        self.app.session.find(".modal input[type='password']").type("s3cr3t pass")
        enter.click()
        wait_until(self.app, "return document.querySelector('.modal') === null && "
                             "document.querySelector('.repo-line').textContent.endsWith(' · r2')",
                   what="the repeated update to reach r2")
        self.assertIsNone(text_of(self.app, ".banner"))
        with open(os.path.join(wc, "readme.txt")) as f:
            self.assertEqual(f.read(), "hola de nuevo\n")

    def test_themes_computed_styles_and_screenshots(self):
        repo = self.box.create_repo("themed", {"plugin.php": "<?php\n", "readme.txt": "=== Mi plugin ===\n"})
        wc = self.box.checkout("file://" + repo, "wc-themed")
        write(os.path.join(wc, "plugin.php"), "<?php // cambiado\n")
        shutil.move(repo, repo + "-moved")  # the next update cannot reach it: a real svn error for the banner

        # The banner's fill is --del at 9% over transparent: #c0362c in light, #ff6b5e in dark.
        themes = (("light", "rgb(232, 232, 234)", "#0a6cff", "rgb(255, 255, 255)",
                   "color(srgb 0.752941 0.211765 0.172549 / 0.09)"),
                  ("dark", "rgb(22, 22, 24)", "#2f7cff", "rgb(55, 55, 58)", "color(srgb 1 0.419608 0.368627 / 0.09)"))
        for theme, canvas, accent, control, banner in themes:
            reload_page(self.app, {"dorlemix.settings": json.dumps({"theme": theme}), "dorlemix.wc": wc})
            wait_until(self.app, "return document.querySelector('.repo-line') !== null", what="the working copy")
            self.app.session.find("[title='Update']").click()
            wait_until(self.app, "return document.querySelector('.banner.error') !== null", what="the error banner")
            style = self.app.session.run("""
                const css = (sel, prop) => getComputedStyle(document.querySelector(sel)).getPropertyValue(prop).trim();
                return {
                  attr: document.documentElement.getAttribute('data-theme'),
                  scheme: css(':root', 'color-scheme'),
                  body: css('body', 'background-color'),
                  accent: css(':root', '--accent'),
                  tabOn: css('.tabs button.on', 'background-color'),
                  header: css('header', 'height'),
                  bannerBg: css('.banner.error', 'background-color'),
                  bannerRadius: css('.banner.error', 'border-top-left-radius'),
                  bannerText: document.querySelector('.banner.error').textContent,
                };""")
            self.assertEqual(style["attr"], theme)
            self.assertEqual(style["scheme"], "light dark" if theme == "light" else "dark")
            self.assertEqual(style["body"], canvas)
            self.assertEqual(style["accent"], accent)
            self.assertEqual(style["tabOn"], control)
            self.assertEqual(style["header"], "46px")
            self.assertEqual(style["bannerRadius"], "8px")
            self.assertEqual(style["bannerBg"], banner)
            self.assertIn("svn: E", style["bannerText"])
            screenshot(self.app, f"frame-{theme}")

        # A click on the banner hides it.
        self.app.session.find(".banner.error").click()
        wait_until(self.app, "return document.querySelector('.banner') === null", what="the banner to hide")
        reload_page(self.app, {"dorlemix.settings": "{}"})


class MissingSvn(unittest.TestCase):
    def test_page_about_missing_svn(self):
        bin_dir = tempfile.mkdtemp(prefix="velmo-e2e-path-")
        try:
            os.symlink(shutil.which("WebKitWebDriver"), os.path.join(bin_dir, "WebKitWebDriver"))
            with Velmo(extra_env={"PATH": bin_dir}) as app:
                wait_until(app, "return document.querySelector('main.empty h1') !== null", what="the missing-svn page")
                self.assertEqual(text_of(app, "main.empty h1"), "Velmo")
                self.assertEqual(text_of(app, "main.empty .banner.error b"), "No se encontró el cliente svn.")
                paragraphs = app.session.run(
                    "return [...document.querySelectorAll('main.empty .banner p')].map(p => p.textContent)")
                self.assertEqual(paragraphs[0],
                                 "No se encontró 'svn'. Instálalo (o reinicia la app si acabas de instalarlo).")
                self.assertEqual(paragraphs[1], "Instalar svn automáticamente")
                self.assertIsNone(text_of(app, "header"))
                self.assertIsNone(text_of(app, "nav.tabs"))
        finally:
            shutil.rmtree(bin_dir, ignore_errors=True)


if __name__ == "__main__":
    unittest.main(verbosity=2)
