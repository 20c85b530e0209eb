"""History, repository browser and branches tabs in the real app, against a repository made with
svnadmin (trunk, branches, tags and more than 50 revisions) under a temporary HOME. One screenshot
per tab goes to artifacts/e2e/.

Run: python3 tests/e2e/views_browse_test.py   (after tools/build.sh)
"""

import os
import re
import sys
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from page import AppCase, reload_page, screenshot, text_of, texts_of, wait_settled, wait_until  # noqa: E402
from sandbox import write  # noqa: E402

REVISIONS = 56  # the import, the branch folder, then commits to trunk


def element_with_text(app, css, text, timeout=20):
    """The first element matching `css` whose text is `text`, waiting for it to appear."""
    wait_until(app, """
        for (const e of document.querySelectorAll('[data-e2e]')) e.removeAttribute('data-e2e');
        const hit = [...document.querySelectorAll(arguments[0])].find(e => e.textContent === arguments[1]);
        if (hit) hit.setAttribute('data-e2e', 'target');
        return !!hit;""", css, text, timeout=timeout, what=f"{css} reading {text!r}")
    return app.session.find("[data-e2e='target']")


def click_text(app, css, text):
    element_with_text(app, css, text).click()


def choose_tab(app, label):
    app.session.run("""
        const b = [...document.querySelectorAll('nav.tabs button')].find(b => b.textContent.startsWith(arguments[0]));
        b.click();""", label)


def editor_text(app, scope):
    """The lines a Monaco editor inside `scope` draws, spaces made plain."""
    return app.session.run("""
        const lines = document.querySelector(arguments[0] + ' .monaco-editor .view-lines');
        return lines ? [...lines.children].sort((a, b) => parseFloat(a.style.top) - parseFloat(b.style.top))
                             .map(l => l.textContent.replace(/\\u00a0/g, ' ')).join('\\n') : null;""", scope)


def wait_editor(app, scope, needle, what):
    wait_until(app, """
        const lines = document.querySelector(arguments[0] + ' .monaco-editor .view-lines');
        return lines && lines.textContent.replace(/\\u00a0/g, ' ').includes(arguments[1]);""",
               scope, needle, what=what)


def set_field(app, label, text):
    """Types into the input of the card field labelled `label`."""
    field = element_with_text(app, ".tool-card label", label, timeout=5).find("input")
    field.clear()
    if text:
        field.type(text)
    return field


def field_value(app, label):
    return app.session.run("""
        const l = [...document.querySelectorAll('.tool-card label')].find(l => l.firstChild.textContent === arguments[0]);
        return l.querySelector('input').value;""", label)


def preview(app):
    """Runs the merge preview and waits for it to end; the text of the preview box."""
    button(app, "Previsualizar (dry-run)").click()
    wait_until(app, "return [...document.querySelectorAll('.tool-card button')].some(b => "
                    "b.textContent === 'Previsualizar (dry-run)')", what="the preview to end")
    return text_of(app, ".merge-preview")


def button(app, text):
    return element_with_text(app, "button", text, timeout=10)


class BrowseViews(AppCase):
    @classmethod
    def prepare(cls):
        box = cls.box
        cls.repo = box.create_repo("browse", {
            "trunk/src/Main.php": "<?php\necho 'hola';\n",
            "trunk/ñandú.txt": "ñandú\n",
            "trunk/a b#1.txt": "uno\n",
            "trunk/Zeta.txt": "z\n",
            "trunk/beta.txt": "b\n",
            "trunk/Beta2.txt": "B\n",
            "branches/existente/leeme.txt": "ya existe\n",
            "tags/.keep": "",
        })
        cls.root = "file://" + cls.repo
        cls.trunk = cls.root + "/trunk"
        cls.wc = box.checkout(cls.trunk, "wc-trunk")
        log = os.path.join(cls.wc, "registro.txt")
        for n in range(2, REVISIONS + 1):
            write(log, "".join(f"línea {i}\n" for i in range(1, n + 1)))
            if n == 2:
                box.svn("add", log)
            message = "" if n == 10 else f"Cambio {n}\n\ncon detalle"
            box.svn("commit", "--username", "ana" if n % 2 else "luis", "-m", message, cls.wc)
        box.svn("update", cls.wc)

    @classmethod
    def velmo_options(cls):
        # The browser sorts in the web view's locale, which must be a real one: under "C" the
        # web view collates in POSIX order (B before a). svn keeps a UTF-8 LC_CTYPE so that it
        # can name "ñandú.txt".
        return {"extra_env": {"LANG": "es_ES.UTF-8", "LC_CTYPE": "C.UTF-8"}}

    def open_wc(self, wc):
        reload_page(self.app, {"dorlemix.wc": wc})
        wait_until(self.app, "return document.querySelector('.repo-line') !== null", what="the repository line")

    def close_dialog(self):
        self.app.session.find(".modal-head button").click()
        wait_until(self.app, "return document.querySelector('.modal') === null", what="the dialog to close")

    def test_1_history_lists_fifty_and_opens_diffs(self):
        self.open_wc(self.wc)
        choose_tab(self.app, "Historial")
        wait_until(self.app, "return document.querySelectorAll('.log-list li').length === 50", what="50 revisions")
        heads = texts_of(self.app, ".log-list li .rev")
        self.assertEqual(heads, [f"r{n}" for n in range(REVISIONS, REVISIONS - 50, -1)])
        first = self.app.session.run("""
            const li = document.querySelector('.log-list li');
            return { cls: li.className, title: li.title, author: li.querySelector('.author').textContent,
                     date: li.querySelector('.date').textContent, msg: li.querySelector('.log-msg').textContent };""")
        self.assertEqual(first["cls"], "clickable")
        self.assertEqual(first["title"], "Ver cambios de esta revisión")
        self.assertEqual(first["author"], "luis")
        self.assertEqual(first["msg"], f"Cambio {REVISIONS}\n\ncon detalle")
        # The date shows in the web view's own short form, read from svn's ISO text.
        iso = re.search(r"<date>([^<]+)</date>",
                        self.box.svn("log", "--xml", "-r", str(REVISIONS), self.trunk)).group(1)
        expected = self.app.session.run(
            "return new Date(arguments[0]).toLocaleString(undefined, {dateStyle: 'short', timeStyle: 'short'})", iso)
        self.assertEqual(first["date"], expected)
        self.assertNotIn("T", first["date"])
        empty_msg = self.app.session.run(
            "return [...document.querySelectorAll('.log-list li')].find(li => li.querySelector('.rev').textContent === 'r10')"
            ".querySelector('.log-msg em').textContent")
        self.assertEqual(empty_msg, "(sin mensaje)")

        # One revision's changes.
        click_text(self.app, ".log-list li .rev", "r30")
        wait_until(self.app, "const h = document.querySelector('.modal h2'); return h && h.textContent === 'Cambios de r30'",
                   what="the revision dialog")
        wait_editor(self.app, ".modal-body", "+línea 30", "the diff of r30")
        self.assertIn("Index: trunk/registro.txt", editor_text(self.app, ".modal-body"))
        self.close_dialog()

        # A range, typed with spaces: the title shows the fields as typed.
        compare = button(self.app, "Comparar")
        self.assertTrue(compare.property("disabled"))
        fields = self.app.session.find_all(".range-diff input")
        fields[0].type(" 3 ")
        self.assertTrue(compare.property("disabled"))
        fields[1].type("   ")
        self.assertTrue(compare.property("disabled"))
        fields[1].clear()
        fields[1].type("6")
        self.assertFalse(compare.property("disabled"))
        compare.click()
        wait_until(self.app, "const h = document.querySelector('.modal h2'); return h && h.textContent === 'Diff r 3  → r6'",
                   what="the range dialog")
        wait_editor(self.app, ".modal-body", "+línea 6", "the diff of r3 to r6")
        text = editor_text(self.app, ".modal-body")
        self.assertIn("+línea 4", text)
        self.assertNotIn("+línea 3\n", text)
        # A click on the dimmed layer closes the dialog; the fields keep their text.
        self.app.session.run("document.querySelector('.modal-overlay').dispatchEvent(new MouseEvent('click', {bubbles: true}))")
        wait_until(self.app, "return document.querySelector('.modal') === null", what="the overlay click to close")
        self.assertEqual(self.app.session.run("return [...document.querySelectorAll('.range-diff input')].map(i => i.value)"),
                         [" 3 ", "6"])
        screenshot(self.app, "views-history")

        # A range svn refuses: the dialog stays open and says the diff could not be loaded (never
        # "Sin diferencias."), svn's text in the banner.
        fields[0].clear()
        fields[0].type("x")
        compare.click()
        wait_until(self.app, "return document.querySelector('.banner.error') !== null", what="the refused range")
        self.assertIn("svn: E", text_of(self.app, ".banner.error"))
        self.assertEqual(text_of(self.app, ".modal-body"), "No se ha podido cargar el diff.")
        self.close_dialog()
        self.app.session.find(".banner.error").click()

    def test_2_repository_browser_lists_and_opens_files(self):
        self.open_wc(self.wc)
        choose_tab(self.app, "Repositorio")
        wait_until(self.app, "return document.querySelectorAll('.repo-list li').length === 7", what="the trunk listing")
        self.assertEqual(texts_of(self.app, ".breadcrumb button"), ["repo", "trunk"])
        self.assertEqual(texts_of(self.app, ".repo-list .path"),
                         ["src", "a b#1.txt", "beta.txt", "Beta2.txt", "ñandú.txt", "registro.txt", "Zeta.txt"])
        self.assertEqual(texts_of(self.app, ".repo-list .badge")[:2], ["📁", "📄"])
        self.assertEqual(texts_of(self.app, ".repo-list li")[5].endswith(f"r{REVISIONS}luis"), True)

        # Into a folder and a file there: content, blame and log.
        click_text(self.app, ".repo-list .path", "src")
        wait_until(self.app, "return [...document.querySelectorAll('.breadcrumb button')].map(b => b.textContent).join('|') === 'repo|trunk|src'",
                   what="the breadcrumb of src")
        click_text(self.app, ".repo-list .path", "Main.php")
        wait_until(self.app, "const h = document.querySelector('.modal h2'); return h && h.textContent === 'Main.php'",
                   what="the file dialog")
        self.assertEqual(texts_of(self.app, ".modal .tabs button"), ["Contenido", "Blame", "Log"])
        wait_editor(self.app, ".modal-body", "echo 'hola';", "the file content")
        click_text(self.app, ".modal .tabs button", "Blame")
        wait_until(self.app, "return document.querySelectorAll('.blame-row').length === 2", what="the blame rows")
        rows = self.app.session.run("return [...document.querySelectorAll('.blame-row')].map(r => "
                                    "[...r.children].map(c => c.textContent))")
        self.assertEqual(rows[1][0], "r1")
        self.assertEqual(rows[1][2:], ["2", "echo 'hola';"])
        click_text(self.app, ".modal .tabs button", "Log")
        wait_until(self.app, "return document.querySelectorAll('.modal .log-list li').length === 1", what="the file log")
        self.assertEqual(self.app.session.run("return document.querySelector('.modal .log-list li').className"), "")
        self.assertEqual(text_of(self.app, ".modal .log-msg"), "Primera versión")
        self.close_dialog()

        # Up to the root by the breadcrumb; a file with an awkward name opens too.
        click_text(self.app, ".breadcrumb button", "repo")
        wait_until(self.app, "return [...document.querySelectorAll('.repo-list .path')].map(e => e.textContent).join('|') === 'branches|tags|trunk'",
                   what="the root listing")
        click_text(self.app, ".repo-list .path", "trunk")
        click_text(self.app, ".repo-list .path", "ñandú.txt")
        wait_editor(self.app, ".modal-body", "ñandú", "the content of ñandú.txt")
        self.close_dialog()
        screenshot(self.app, "views-repository")

        # A folder removed on the server after the listing: its error above the rows of before,
        # and the breadcrumb names the folder asked for.
        self.box.svn("rm", "--username", "ana", "-m", "Fuera src", self.trunk + "/src")
        click_text(self.app, ".repo-list .path", "src")
        wait_until(self.app, "return document.querySelector('.repo-browser .banner.error') !== null",
                   what="the listing error")
        self.assertIn("svn: E", text_of(self.app, ".repo-browser .banner.error"))
        self.assertEqual(texts_of(self.app, ".breadcrumb button"), ["repo", "trunk", "src"])
        self.assertEqual(len(texts_of(self.app, ".repo-list li")), 7)
        self.app.session.find(".repo-browser .banner.error").click()
        wait_until(self.app, "return document.querySelector('.repo-browser .banner') === null", what="the banner to go")

    def test_3_branches_create_switch_and_merge(self):
        wc = self.box.checkout(self.trunk, "wc-branch")
        self.open_wc(wc)
        choose_tab(self.app, "Ramas")
        wait_until(self.app, "return document.querySelectorAll('.tool-card').length === 3", what="the three cards")
        self.assertEqual(texts_of(self.app, ".tool-card h3"),
                         ["Crear rama / tag", "Switch (cambiar la working copy de rama)", "Merge"])
        self.assertEqual(field_value(self.app, "Origen (URL)"), self.trunk)
        self.assertEqual(field_value(self.app, "Destino (URL)"), self.root + "/branches/")
        create = button(self.app, "Crear")
        self.assertTrue(create.property("disabled"))
        set_field(self.app, "Mensaje", "Nueva rama")
        self.assertFalse(create.property("disabled"))

        # The default destination ending in "/" and an existing branch are refused; nothing is copied.
        create.click()
        wait_until(self.app, "return document.querySelector('.banner.error') !== null", what="the refusal")
        self.assertIn("no puede terminar en «/»", text_of(self.app, ".banner.error"))
        set_field(self.app, "Destino (URL)", self.root + "/branches/existente")
        wait_until(self.app, "return !document.querySelector('.tool-card button.primary').disabled", what="not busy")
        button(self.app, "Crear").click()
        wait_until(self.app, "const b = document.querySelector('.banner.error'); return b && b.textContent.startsWith('El destino ya existe')",
                   what="the refusal of an existing branch")
        self.assertEqual(self.box.svn("list", self.root + "/branches/existente"), "leeme.txt\n")
        self.assertEqual(self.box.svn("list", self.root + "/branches"), "existente/\n")

        # A branch and a tag.
        set_field(self.app, "Destino (URL)", "  " + self.root + "/branches/nueva  ")
        button(self.app, "Crear").click()
        wait_until(self.app, "return document.querySelector('.banner') === null && "
                             "!document.querySelector('.tool-card button.primary').disabled", what="the branch copy")
        self.assertEqual(self.box.svn("list", self.root + "/branches"), "existente/\nnueva/\n")
        set_field(self.app, "Destino (URL)", self.root + "/tags/1.0")
        set_field(self.app, "Mensaje", "Versión 1.0")
        button(self.app, "Crear").click()
        wait_until(self.app, "return !document.querySelector('.tool-card button.primary').disabled", what="the tag copy")
        wait_settled(self.app)
        self.assertIn("1.0/", self.box.svn("list", self.root + "/tags"))
        self.assertIsNone(text_of(self.app, ".banner"))

        # The picker lists the branches read on entry (not the new one) and writes into its own card.
        pickers = self.app.session.run("return [...document.querySelectorAll('.tool-card select')].map(s => "
                                       "[s.title, [...s.options].map(o => o.textContent)])")
        self.assertEqual(pickers, [["Elegir una rama existente", ["— elegir rama —", "trunk", "existente"]]] * 2)
        self.app.session.run("""
            const s = document.querySelectorAll('.tool-card select')[0];
            s.value = arguments[0]; s.dispatchEvent(new Event('change', {bubbles: true}));""", self.root + "/branches/existente")
        self.assertEqual(field_value(self.app, "URL destino"), self.root + "/branches/existente")
        self.assertEqual(field_value(self.app, "Rama origen (URL)"), self.trunk)

        # Switch the working copy to the new branch.
        set_field(self.app, "URL destino", self.root + "/branches/nueva")
        button(self.app, "Switch").click()
        wait_until(self.app, "return document.querySelector('.repo-line').textContent.startsWith(arguments[0])",
                   self.root + "/branches/nueva", what="the switch")

        # A change on trunk, then preview and merge it into the branch.
        other = self.box.checkout(self.trunk, "wc-other")
        write(os.path.join(other, "beta.txt"), "b cambiado\n")
        self.box.svn("commit", "--username", "ana", "-m", "Cambio en trunk", other)
        change = re.search(r"revision=\"(\d+)\"", self.box.svn("log", "--xml", "-l", "1", self.trunk)).group(1)
        set_field(self.app, "Rama origen (URL)", self.trunk)
        set_field(self.app, "Revisiones (opcional)", "-5")
        self.assertEqual(preview(self.app), "Rango de revisiones no válido: -5")
        self.assertIsNone(text_of(self.app, ".banner"))
        set_field(self.app, "Revisiones (opcional)", f"{int(change) - 1}:{change}")
        self.assertRegex(preview(self.app), rf"^--- Merging r{change} into .*\nU\s+.*beta\.txt")
        set_field(self.app, "Revisiones (opcional)", "")
        self.assertRegex(preview(self.app), r"(?m)^U\s+.*beta\.txt$")
        # r5 is already part of the branch's own history (it was copied from trunk later).
        set_field(self.app, "Revisiones (opcional)", "5")
        self.assertEqual(preview(self.app), "(sin cambios)")
        with open(os.path.join(wc, "beta.txt")) as f:
            self.assertEqual(f.read(), "b\n")  # a dry run changes nothing
        screenshot(self.app, "views-branches")

        set_field(self.app, "Revisiones (opcional)", f" {change} ")
        button(self.app, "Merge").click()
        wait_until(self.app, "return document.querySelector('nav.tabs button').textContent !== 'Cambios (0)' && "
                             "!document.querySelector('.tool-card button.primary').disabled", what="the merge")
        with open(os.path.join(wc, "beta.txt")) as f:
            self.assertEqual(f.read(), "b cambiado\n")
        self.assertRegex(self.box.svn("status", wc), r"(?m)^M\s+.*beta\.txt$")
        # The preview stays after the merge.
        self.assertIsNotNone(text_of(self.app, ".merge-preview"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
