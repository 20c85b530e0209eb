"""The Changes tab and the file diff in the real app, against real repositories (svnadmin, svn),
with file names that bite: blanks, "#", "%", an "@" (svn's peg-revision sign), non-ASCII letters and
a binary file. Commit of modified and missing files, and of a ticked root without its unticked
content; add; revert, which asks first; a real conflict resolved three ways, tree and property
conflicts from an update and a checkout over a same-named file; lock and unlock, the side-by-side
diff in both themes, the find box and the keyboard, and screenshots of the tab under artifacts/e2e/."""

import json
import os
import re
import shutil
import time
import unittest
import xml.etree.ElementTree as ET

from page import (AppCase, CONTROL, ENTER, ESCAPE, F5, TAB, labelled_input, press, reload_page, screenshot, text_of,
                  wait_settled, wait_until)
from sandbox import write
from webdriver import ELEMENT_KEY, Element

BINARY = bytes(range(256)) * 4
NOTICE = "Sin contenido de texto (¿archivo binario?)."
PNG = b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02\x00\x00\x00\x90wS\xde"
LATIN1_NOTE = "Codificación: Windows-1252 (el archivo no es UTF-8)."
FILES = {
    "mi archivo.txt": "uno\ndos\ntres\n",
    "nota #1.txt": "nota\n",
    "100% listo.txt": "casi\n",
    "ñandú.txt": "ave\n",
    "src/Main.php": "<?php\necho 'hola';\n",
}


def open_wc(app, wc, theme="light", tool=""):
    reload_page(app, {"dorlemix.wc": wc, "dorlemix.settings": json.dumps({"theme": theme, "externalTool": tool})})
    wait_until(app, "return document.querySelector('.repo-line') !== null", what="the working copy to open")


ROW_SCRIPT = """
const row = [...document.querySelectorAll('.status-list li:not(.status-group)')]
  .find((li) => li.querySelector('.path').textContent === arguments[0]);
return row ? row.querySelector(arguments[1] || '.path') : null;"""


def row_part(app, path, css=""):
    found = app.session.run(ROW_SCRIPT, path, css)
    if not found:
        raise AssertionError(f"no status row for {path}")
    return Element(app.session, found[ELEMENT_KEY])


def rows(app):
    """[path, badge letter, badge class, checked] of each item row, in list order."""
    return app.session.run("""
        return [...document.querySelectorAll('.status-list li:not(.status-group)')].map((li) => {
          const badge = li.querySelector('.badge');
          return [li.querySelector('.path').textContent, badge.textContent, badge.className,
                  li.querySelector('input').checked];
        });""")


def wait_rows(app, expected, what):
    """Waits until the item rows are exactly {path: badge letter}."""
    try:
        _wait_rows(app, expected, what)
    except AssertionError as err:
        raise AssertionError(f"{err}; rows: {rows(app)}; banner: {app.session.run(BANNER)}") from None


BANNER = "const b = document.querySelector('.banner'); return b && b.textContent;"


def _wait_rows(app, expected, what):
    wait_until(app, """
        const want = arguments[0];
        const got = [...document.querySelectorAll('.status-list li:not(.status-group)')]
          .map((li) => [li.querySelector('.path').textContent, li.querySelector('.badge').textContent]);
        return got.length === Object.keys(want).length && got.every(([p, b]) => want[p] === b);""",
               expected, what=what)


def button(app, text, scope="main"):
    found = app.session.run("""
        return [...document.querySelector(arguments[1]).querySelectorAll('button')]
          .find((b) => b.textContent === arguments[0]) || null;""", text, scope)
    if not found:
        raise AssertionError(f"no button {text!r}")
    return Element(app.session, found[ELEMENT_KEY])


def badge_title(app, path):
    return row_part(app, path, ".badge").attribute("title")


def wait_banner(app, part):
    wait_until(app, "const b = document.querySelector('.banner.error'); return !!b && b.textContent.includes(arguments[0])",
               part, what=f"{part!r} in the banner")
    return app.session.run(BANNER)


def confirm_revert(app, question):
    """Answers the revert's question with "Revert" once it asks `question`."""
    wait_until(app, "return !!document.querySelector('.modal')", what="the revert question")
    assert text_of(app, ".modal p") == question, text_of(app, ".modal p")
    button(app, "Revert", ".modal").click()
    wait_until(app, "return !document.querySelector('.modal')", what="the question to close")


def changes_title(app):
    return app.session.run("return document.querySelector('nav.tabs button').textContent")


def peg(path):
    """svn reads the last "@" of a path as a peg revision; a trailing "@" keeps it in the name."""
    return path + "@"


class ChangesTab(AppCase):
    def make_wc(self, name, files=FILES, binary=True):
        repo = self.box.create_repo(name, files)
        url = "file://" + repo
        if binary:
            seed = self.box.checkout(url, name + "-bin")
            for rel in ("logo@2x.png", "datos.bin"):
                with open(os.path.join(seed, rel), "wb") as f:
                    f.write(BINARY)
                self.box.svn("add", peg(os.path.join(seed, rel)))
            self.box.svn("commit", "-m", "Binarios", seed)
        return url, self.box.checkout(url, name + "-wc")

    def log_paths(self, url, revision):
        out = self.box.svn("log", "-v", "--xml", "-r", str(revision), url)
        entry = ET.fromstring(out).find("logentry")
        return entry.findtext("msg"), sorted((p.get("action"), p.text) for p in entry.iter("path"))

    def test_commit_modified_and_missing(self):
        url, wc = self.make_wc("commit")
        write(os.path.join(wc, "mi archivo.txt"), "uno\ndos y medio\ntres\n")
        write(os.path.join(wc, "100% listo.txt"), "listo\n")
        os.remove(os.path.join(wc, "nota #1.txt"))
        with open(os.path.join(wc, "logo@2x.png"), "wb") as f:
            f.write(BINARY[::-1])
        j = lambda rel: os.path.join(wc, rel)  # noqa: E731
        open_wc(self.app, wc)
        wait_rows(self.app, {j("mi archivo.txt"): "M", j("100% listo.txt"): "M", j("nota #1.txt"): "!",
                             j("logo@2x.png"): "M"}, "the four changes")
        self.assertEqual(self.app.session.run(
            "return [...document.querySelectorAll('.group-label')].map((g) => g.textContent)"),
            ["Seleccionar todo (4)", "Versionados (ya en SVN) (4)"])
        self.assertIsNone(self.app.session.run("return document.querySelector('.bulk-actions')"))
        commit = button(self.app, "Commit (0)")
        self.assertTrue(commit.property("disabled"))

        for rel in ("nota #1.txt", "mi archivo.txt", "logo@2x.png"):
            row_part(self.app, j(rel), "input").click()
        self.assertEqual(button(self.app, "Revert (3)").text, "Revert (3)")
        self.assertTrue(self.app.session.run(
            "return document.querySelector('.status-group.master input').indeterminate"))
        # Ticking rows loads no diff.
        self.assertEqual(self.app.session.run("return document.querySelector('.right').textContent"),
                         "Selecciona un archivo para ver su diff.")
        box = self.app.session.find(".commit-panel textarea")
        box.type("   \n ")
        self.assertTrue(button(self.app, "Commit (3)").property("disabled"))
        box.clear()
        box.type("Arreglos: «ñandú» #1 100%")
        button(self.app, "Commit (3)").click()
        self.assertEqual(box.property("value"), "")
        wait_rows(self.app, {j("100% listo.txt"): "M"}, "the committed rows to leave the list")
        self.assertEqual(button(self.app, "Commit (0)").text, "Commit (0)")
        self.assertIsNone(self.app.session.run("return document.querySelector('.banner')"))

        msg, paths = self.log_paths(url, 3)
        self.assertEqual(msg, "Arreglos: «ñandú» #1 100%")
        self.assertEqual(paths, [("D", "/nota #1.txt"), ("M", "/logo@2x.png"), ("M", "/mi archivo.txt")])

    def test_add_revert_and_the_add_filter(self):
        _, wc = self.make_wc("addrevert", binary=False)
        j = lambda rel: os.path.join(wc, rel)  # noqa: E731
        write(j("nuevo ñ #2.txt"), "nuevo\n")
        write(j("mi archivo.txt"), "cambiado\n")
        write(j("src/Main.php"), "<?php\necho 'adiós';\n")
        open_wc(self.app, wc)
        wait_rows(self.app, {j("nuevo ñ #2.txt"): "?", j("mi archivo.txt"): "M", j("src/Main.php"): "M"},
                  "the status")
        self.assertEqual(self.app.session.run(
            "return [...document.querySelectorAll('.group-label')].map((g) => g.textContent)"),
            ["Seleccionar todo (3)", "Sin versionar (?) (1)", "Versionados (ya en SVN) (2)"])

        # Add with only versioned paths selected: the banner, nothing sent.
        row_part(self.app, j("mi archivo.txt"), "input").click()
        button(self.app, "Add").click()
        wait_until(self.app, "const b = document.querySelector('.banner.error'); return b && b.textContent",
                   what="the add banner")
        self.assertEqual(self.app.session.find(".banner.error").text,
                         "No hay archivos sin versionar seleccionados para añadir.")

        row_part(self.app, j("nuevo ñ #2.txt"), "input").click()
        button(self.app, "Add").click()
        wait_rows(self.app, {j("nuevo ñ #2.txt"): "A", j("mi archivo.txt"): "M", j("src/Main.php"): "M"},
                  "the added file")
        self.assertEqual(self.box.svn("status", peg(j("nuevo ñ #2.txt")))[0], "A")

        # The properties button opens the dialog for its row and is no click on the row.
        row_part(self.app, j("src/Main.php"), ".row-props").click()
        wait_until(self.app, "return !!document.querySelector('.modal')", what="the properties dialog")
        self.assertEqual(self.app.session.run("return document.querySelector('.right').textContent"),
                         "Selecciona un archivo para ver su diff.")
        self.app.session.run("document.querySelector('.modal-overlay').click()")
        wait_until(self.app, "return !document.querySelector('.modal')", what="the dialog to close")

        # The commit message lives as long as the tab is shown.
        self.app.session.find(".commit-panel textarea").type("a medias")
        button(self.app, "Historial", "nav.tabs").click()
        button(self.app, changes_title(self.app), "nav.tabs").click()
        self.assertEqual(self.app.session.find(".commit-panel textarea").property("value"), "")

        # Selection now: mi archivo.txt, nuevo ñ #2.txt; drop the added one and revert the modified one.
        row_part(self.app, j("nuevo ñ #2.txt"), "input").click()
        button(self.app, "Revert (1)").click()
        confirm_revert(self.app, "Se descartarán los cambios locales de 1 ruta. Esto no se puede deshacer.")
        wait_rows(self.app, {j("nuevo ñ #2.txt"): "A", j("src/Main.php"): "M"}, "the reverted file")
        with open(j("mi archivo.txt")) as f:
            self.assertEqual(f.read(), FILES["mi archivo.txt"])
        self.assertIsNone(self.app.session.run("return document.querySelector('.bulk-actions')"))

        # Both rows are versioned now: that group's box selects them; the master box then clears all.
        self.assertEqual(self.app.session.run(
            "return [...document.querySelectorAll('.group-label')].map((g) => g.textContent)"),
            ["Seleccionar todo (2)", "Versionados (ya en SVN) (2)"])
        self.app.session.find_all(".status-group input")[-1].click()
        self.assertEqual([r[3] for r in rows(self.app)], [True, True])
        self.app.session.find(".status-group.master input").click()
        self.assertEqual([r[3] for r in rows(self.app)], [False, False])

    def test_a_long_list_draws_only_the_rows_in_view_and_cuts_paths_at_their_start(self):
        deep = "módulo/con una ruta/bastante/larga/que no cabe/en la columna/de cambios"
        _, wc = self.make_wc("many", {f"{deep}/leeme.txt": "uno\n"}, binary=False)
        folder = os.path.join(wc, deep)
        for n in range(2000):
            write(os.path.join(folder, f"archivo-{n:04}.php"), f"<?php // {n}\n")
        write(os.path.join(folder, "leeme.txt"), "dos\n")
        open_wc(self.app, wc)
        wait_until(self.app, "return document.querySelector('.group-label')?.textContent === arguments[0]",
                   "Seleccionar todo (2001)", what="the 2,001 changes")
        in_document = "return document.querySelectorAll('.status-list li').length"
        self.assertLess(self.app.session.run(in_document), 80)

        # The first file's row: its whole path as the row's tooltip and as the text; the box shows the
        # file name at its right edge and loses the start of the path.
        first = os.path.join(folder, "archivo-0000.php")
        cut = self.app.session.run("""
            const li = [...document.querySelectorAll('.status-list li:not(.status-group)')][0];
            const box = li.querySelector('.path');
            const range = document.createRange();
            range.selectNodeContents(box);
            const text = range.getBoundingClientRect();
            const clip = box.getBoundingClientRect();
            return { title: li.title, text: box.textContent, tooLong: text.width > clip.width,
                     endsInside: Math.abs(text.right - clip.right) < 1, startsInside: text.left >= clip.left };""")
        self.assertEqual(cut, {"title": first, "text": first, "tooLong": True, "endsInside": True,
                               "startsInside": False})
        screenshot(self.app, "views-changes-many")

        # Scrolled to the bottom: the last row (the one versioned file) is drawn, still few rows.
        last = os.path.join(folder, "leeme.txt")
        self.app.session.run("const l = document.querySelector('.list-scroll'); l.scrollTop = l.scrollHeight;")
        wait_until(self.app, """
            return [...document.querySelectorAll('.status-list li:not(.status-group)')]
              .some((li) => li.querySelector('.path').textContent === arguments[0]);""", last,
                   what="the last row to be drawn")
        self.assertLess(self.app.session.run(in_document), 80)
        row_part(self.app, last, "input").click()
        self.assertEqual(button(self.app, "Revert (1)").text, "Revert (1)")
        screenshot(self.app, "views-changes-many-bottom")

        # "Seleccionar todo" over rows that are not drawn; pressed again it clears everything.
        self.app.session.run("document.querySelector('.list-scroll').scrollTop = 0")
        wait_until(self.app, "return !!document.querySelector('.status-group.master input')", what="the master row")
        self.app.session.find(".status-group.master input").click()
        self.assertEqual(button(self.app, "Commit (2001)").text, "Commit (2001)")
        self.app.session.find(".status-group.master input").click()
        self.assertIsNone(self.app.session.run("return document.querySelector('.bulk-actions')"))

        # The keyboard walks on past the rows drawn at first: the list follows the focus.
        drawn_at_first = self.app.session.run(in_document)
        self.app.session.run("document.querySelector('.status-list li:not(.status-group) input').focus()")
        press(self.app, " ")
        self.assertEqual(button(self.app, "Revert (1)").text, "Revert (1)")
        for _ in range(2 * drawn_at_first):
            press(self.app, TAB)
        reached = self.app.session.run("""
            const e = document.activeElement, li = e.closest('.status-list li'), list = document.querySelector('.list-scroll');
            if (!li) return null;
            const r = li.getBoundingClientRect(), box = list.getBoundingClientRect();
            return [Number(li.getAttribute('aria-posinset')), r.top >= box.top && r.bottom <= box.bottom,
                    document.querySelectorAll('.status-list li').length];""")
        self.assertIsNotNone(reached, "the focus left the list")
        position, in_view, count = reached
        self.assertGreater(position, drawn_at_first)
        self.assertTrue(in_view)
        self.assertLess(count, 80)

    def test_conflict_resolved_mine_theirs_and_working(self):
        files = {"a.txt": "base a\n", "b #b.txt": "base b\n", "c 100%.txt": "base c\n"}
        url, wc = self.make_wc("conflict", files, binary=False)
        other = self.box.checkout(url, "conflict-other")
        for rel in files:
            write(os.path.join(other, rel), f"servidor {rel}\n")
            write(os.path.join(wc, rel), f"mío {rel}\n")
        self.box.svn("commit", "-m", "Desde la otra copia", other)
        self.box.svn("update", "--accept", "postpone", wc)
        j = lambda rel: os.path.join(wc, rel)  # noqa: E731

        open_wc(self.app, wc)
        wait_until(self.app, "return document.querySelectorAll('.resolve').length === 3", what="three conflicts")
        self.assertEqual(self.app.session.run(
            "return [...document.querySelector('.resolve').querySelectorAll('button')].map((b) => [b.textContent, b.title])"),
            [["Mío", "Quedarme con mi versión"], ["Servidor", "Quedarme con la del servidor"],
             ["Resuelto", "Marcar como resuelto (ya edité el archivo a mano)"]])
        self.assertEqual({r[0]: (r[1], r[2]) for r in rows(self.app)}[j("a.txt")], ("C", "badge s-cfl"))

        row_part(self.app, j("a.txt"), ".resolve button:nth-child(1)").click()
        wait_until(self.app, "return document.querySelectorAll('.resolve').length === 2", what="a.txt resolved")
        row_part(self.app, j("b #b.txt"), ".resolve button:nth-child(2)").click()
        wait_until(self.app, "return document.querySelectorAll('.resolve').length === 1", what="b resolved")
        write(j("c 100%.txt"), "a mano\n")
        row_part(self.app, j("c 100%.txt"), ".resolve button:nth-child(3)").click()
        wait_rows(self.app, {j("a.txt"): "M", j("c 100%.txt"): "M"}, "every conflict resolved")
        # A click on a conflict button is not a click on the row.
        self.assertEqual(self.app.session.run("return document.querySelector('.right').textContent"),
                         "Selecciona un archivo para ver su diff.")
        for rel, text in (("a.txt", "mío a.txt\n"), ("b #b.txt", "servidor b #b.txt\n"), ("c 100%.txt", "a mano\n")):
            with open(j(rel)) as f:
                self.assertEqual(f.read(), text)
        self.assertNotIn("C", [line[:1] for line in self.box.svn("status", wc).splitlines()])

    def test_tree_and_property_conflicts_of_an_update_are_conflicts_resolved_in_the_list(self):
        files = {"editado.txt": "base\n", "props.txt": "p\n"}
        url, wc = self.make_wc("treeconf", files, binary=False)
        other = self.box.checkout(url, "treeconf-other")
        self.box.svn("delete", os.path.join(other, "editado.txt"))
        self.box.svn("propset", "color", "azul", os.path.join(other, "props.txt"))
        self.box.svn("commit", "-m", "Desde la otra copia", other)
        j = lambda rel: os.path.join(wc, rel)  # noqa: E731
        write(j("editado.txt"), "base\nmi trabajo\n")
        self.box.svn("propset", "color", "rojo", j("props.txt"))
        open_wc(self.app, wc)
        wait_rows(self.app, {j("editado.txt"): "M", j("props.txt"): " "}, "the local changes")

        # A local edit against an incoming delete, and a property changed on both sides.
        self.app.session.find("[title='Update']").click()
        wait_rows(self.app, {j("editado.txt"): "C", j("props.txt"): "C", j("props.txt.prej"): "?"}, "two conflicts")
        wait_settled(self.app)
        self.assertEqual(self.app.session.run(BANNER),
                         "Summary of conflicts:\n  Property conflicts: 1\n  Tree conflicts: 1")
        self.assertEqual(badge_title(self.app, j("editado.txt")), "Conflicto de árbol")
        self.assertEqual(badge_title(self.app, j("props.txt")), "Conflicto de propiedades")
        self.assertEqual(len(self.app.session.find_all(".resolve")), 2)
        screenshot(self.app, "views-tree-conflict")

        # "Servidor" is no choice svn takes for this tree conflict: its own text says so.
        row_part(self.app, j("editado.txt"), ".resolve button:nth-child(2)").click()
        self.assertIn("W195024", wait_banner(self.app, "Inapplicable conflict resolution option"))
        # "Resuelto" keeps the edited file, now added back.
        row_part(self.app, j("editado.txt"), ".resolve button:nth-child(3)").click()
        wait_rows(self.app, {j("editado.txt"): "A", j("props.txt"): "C", j("props.txt.prej"): "?"}, "the tree resolved")
        with open(j("editado.txt")) as f:
            self.assertEqual(f.read(), "base\nmi trabajo\n")
        row_part(self.app, j("props.txt"), ".resolve button:nth-child(3)").click()
        wait_rows(self.app, {j("editado.txt"): "A", j("props.txt"): " "}, "the property conflict resolved")
        self.assertEqual(self.box.svn("propget", "color", j("props.txt")), "rojo\n")

    def test_a_checkout_over_a_same_named_file_shows_its_tree_conflict(self):
        repo = self.box.create_repo("over", {"README.txt": "del repositorio\n", "main.php": "<?php\n"})
        target = self.box.path("over-wc")
        write(os.path.join(target, "README.txt"), "mi README\n")
        self.app.session.find("[title='Checkout…']").click()
        labelled_input(self.app, "URL del repositorio").type("file://" + repo)
        labelled_input(self.app, "Carpeta destino").type(target)
        button(self.app, "Checkout", ".modal").click()
        readme = os.path.join(target, "README.txt")
        wait_rows(self.app, {readme: "C"}, "the tree conflict of README.txt")
        wait_settled(self.app)
        self.assertEqual(self.app.session.run(BANNER), "Summary of conflicts:\n  Tree conflicts: 1")
        self.assertEqual(badge_title(self.app, readme), "Conflicto de árbol")
        self.assertEqual(len(self.app.session.find_all(".resolve")), 1)
        with open(readme) as f:
            self.assertEqual(f.read(), "mi README\n")

    def test_revert_asks_first_and_cancel_keeps_everything(self):
        _, wc = self.make_wc("revertask", binary=False)
        j = lambda rel: os.path.join(wc, rel)  # noqa: E731
        write(j("mi archivo.txt"), "trabajo uno\n")
        write(j("nota #1.txt"), "trabajo dos\n")
        write(j("suelto.txt"), "sin versionar\n")
        open_wc(self.app, wc)
        changed = {j("mi archivo.txt"): "M", j("nota #1.txt"): "M", j("suelto.txt"): "?"}
        wait_rows(self.app, changed, "the changes")
        self.app.session.find(".status-group.master input").click()
        button(self.app, "Revert (3)").click()
        wait_until(self.app, "return !!document.querySelector('.modal')", what="the revert question")
        self.assertEqual(text_of(self.app, ".modal p"),
                         "Se descartarán los cambios locales de 2 rutas. Esto no se puede deshacer.")
        screenshot(self.app, "views-revert-question")
        button(self.app, "Cancelar", ".modal").click()
        wait_until(self.app, "return !document.querySelector('.modal')", what="the question to close")
        wait_settled(self.app)
        wait_rows(self.app, changed, "the changes kept")
        self.assertEqual([r[3] for r in rows(self.app)], [True, True, True])
        for rel, text in (("mi archivo.txt", "trabajo uno\n"), ("nota #1.txt", "trabajo dos\n")):
            with open(j(rel)) as f:
                self.assertEqual(f.read(), text)

        button(self.app, "Revert (3)").click()
        confirm_revert(self.app, "Se descartarán los cambios locales de 2 rutas. Esto no se puede deshacer.")
        wait_rows(self.app, {j("suelto.txt"): "?"}, "the reverted files gone from the list")
        with open(j("mi archivo.txt")) as f:
            self.assertEqual(f.read(), FILES["mi archivo.txt"])

    def test_a_ticked_root_commits_its_properties_and_nothing_unticked(self):
        url, wc = self.make_wc("exact", {"a.txt": "a\n", "b.txt": "b\n"}, binary=False)
        j = lambda rel: os.path.join(wc, rel)  # noqa: E731
        self.box.svn("propset", "svn:ignore", "*.log", wc)
        write(j("a.txt"), "a2\n")
        write(j("b.txt"), "b2\n")
        write(j("nueva/x.txt"), "x\n")
        self.box.svn("add", j("nueva"))
        open_wc(self.app, wc)
        wait_rows(self.app, {wc: " ", j("a.txt"): "M", j("b.txt"): "M", j("nueva"): "A", j("nueva/x.txt"): "A"},
                  "the changes")
        for path in (wc, j("a.txt"), j("nueva")):
            row_part(self.app, path, "input").click()
        self.app.session.find(".commit-panel textarea").type("Raíz, a y la carpeta")
        button(self.app, "Commit (3)").click()
        wait_rows(self.app, {j("b.txt"): "M", j("nueva/x.txt"): "A"}, "the unticked changes left")
        wait_settled(self.app)
        self.assertIsNone(self.app.session.run(BANNER))
        self.assertEqual(self.log_paths(url, 2),
                         ("Raíz, a y la carpeta", [("A", "/nueva"), ("M", "/"), ("M", "/a.txt")]))

    def test_lock_and_unlock(self):
        _, wc = self.make_wc("locks")
        j = lambda rel: os.path.join(wc, rel)  # noqa: E731
        write(j("ñandú.txt"), "ave corredora\n")
        with open(j("logo@2x.png"), "wb") as f:
            f.write(b"\x89PNG changed")
        lock_of = lambda rel: ET.fromstring(self.box.svn("info", "--xml", peg(j(rel)))).find(".//lock")  # noqa: E731

        open_wc(self.app, wc)
        wait_rows(self.app, {j("ñandú.txt"): "M", j("logo@2x.png"): "M"}, "the status")
        self.app.session.find(".status-group.master input").click()
        button(self.app, "Lock").click()
        deadline = time.monotonic() + 20
        while lock_of("ñandú.txt") is None or lock_of("logo@2x.png") is None:
            self.assertLess(time.monotonic(), deadline, "the lock did not arrive")
            time.sleep(0.2)
        self.assertIsNone(lock_of("logo@2x.png").find("comment"))
        wait_until(self.app, "return !document.querySelector('.bulk-actions button').disabled", what="the lock to end")
        button(self.app, "Unlock").click()
        deadline = time.monotonic() + 20
        while lock_of("ñandú.txt") is not None or lock_of("logo@2x.png") is not None:
            self.assertLess(time.monotonic(), deadline, "the unlock did not arrive")
            time.sleep(0.2)
        self.assertIsNone(self.app.session.run("return document.querySelector('.banner')"))

    def test_side_by_side_diff_both_themes_find_box_and_screenshot(self):
        _, wc = self.make_wc("diffs")
        j = lambda rel: os.path.join(wc, rel)  # noqa: E731
        write(j("mi archivo.txt"), "uno\ndos\nañadida\ntres\n")
        with open(j("datos.bin"), "wb") as f:
            f.write(BINARY[1:])
        os.makedirs(j("carpeta nueva"))
        wait_added = """
            const line = document.querySelector('.editor-host .monaco-diff-editor .line-insert');
            return line && getComputedStyle(line).backgroundColor;"""
        seen = {}
        for theme in ("light", "dark"):
            open_wc(self.app, wc, theme, tool="true")
            wait_rows(self.app, {j("mi archivo.txt"): "M", j("datos.bin"): "M", j("carpeta nueva"): "?"}, "status")
            row_part(self.app, j("mi archivo.txt")).click()
            seen[theme] = wait_until(self.app, wait_added, what=f"an added line ({theme})")
            self.assertEqual(self.app.session.run(
                "return document.querySelector('.status-list li.active .path').textContent"), j("mi archivo.txt"))
            self.assertEqual(self.app.session.run(
                "return [...document.querySelectorAll('.diff-toolbar button')].map((b) => b.textContent)"),
                ["Abrir en herramienta externa"])
            background = self.app.session.run(
                "return getComputedStyle(document.querySelector('.editor-host .monaco-editor-background')).backgroundColor")
            self.assertEqual(background, "rgb(255, 255, 255)" if theme == "light" else "rgb(42, 42, 44)")
            if theme == "light":
                self.app.screenshot("views-edit-changes")
        self.assertEqual(seen["light"], "rgba(24, 119, 51, 0.08)")
        self.assertEqual(seen["dark"], "rgba(87, 185, 106, 0.1)")

        # At the window's default width the diff editor has 900 pixels or less and shows the change
        # inline; a wider window switches it to side by side.
        layout = "const e = document.querySelector('.monaco-diff-editor'); return [e.offsetWidth, e.classList.contains('side-by-side')];"
        width, side_by_side = self.app.session.run(layout)
        self.assertEqual(self.app.session.window_rect()["width"], 1100)
        self.assertLessEqual(width, 900)
        self.assertFalse(side_by_side)
        try:
            self.app.session._cmd("POST", "/window/rect", {"width": 1900, "height": 720})
            width, side_by_side = wait_until(self.app, f"const r = (() => {{ {layout} }})(); return r[1] && r;",
                                             what="the side-by-side layout")
            self.assertGreater(width, 900)
        finally:
            self.app.session._cmd("POST", "/window/rect", {"width": 1100, "height": 720})
        wait_until(self.app, f"return !(() => {{ {layout} }})()[1];", what="the inline layout again")

        # The new text is on the modified side.
        text = self.app.session.run("""
            const modified = document.querySelector('.editor-host .monaco-diff-editor .editor.modified');
            return [...modified.querySelectorAll('.view-line')].map((l) => l.textContent);""")
        self.assertIn("añadida", text)

        # A binary file: the notice in place of the diff, never its base against an empty side.
        row_part(self.app, j("datos.bin")).click()
        wait_until(self.app, "return document.querySelector('.status-list li.active .path').textContent === arguments[0] "
                             "&& document.querySelector('.right').textContent === arguments[1]",
                   j("datos.bin"), NOTICE, what="the binary file's notice")
        self.assertIsNone(self.app.session.run("return document.querySelector('.monaco-diff-editor')"))

        # An unversioned folder: no text on either side, no toolbar even with a tool set.
        row_part(self.app, j("carpeta nueva")).click()
        wait_until(self.app, "return document.querySelector('.right').textContent === arguments[0]",
                   "Sin contenido de texto (¿archivo binario?).", what="the folder notice")
        self.assertIsNone(self.app.session.run("return document.querySelector('.diff-toolbar')"))

        # The find box: opened and closed, Tab from the last control before the editor skips it; opened
        # again, its controls are reachable in their former order.
        row_part(self.app, j("mi archivo.txt")).click()
        wait_until(self.app, wait_added, what="the diff again")
        self.check_find_box_keyboard()

        # Leaving the tab takes the diff editor down without an error; coming back draws it afresh.
        self.app.session.run("""
            window.__errors = [];
            window.addEventListener('error', (e) => window.__errors.push(String(e.message)));
            window.addEventListener('unhandledrejection', (e) => window.__errors.push(String(e.reason)));""")
        button(self.app, "Historial", "nav.tabs").click()
        wait_until(self.app, "return !document.querySelector('.monaco-diff-editor')", what="the diff editor to go")
        button(self.app, changes_title(self.app), "nav.tabs").click()
        wait_until(self.app, wait_added, what="the diff after coming back")
        row_part(self.app, j("datos.bin")).click()
        wait_until(self.app, "return document.querySelector('.right').textContent === arguments[0]", NOTICE,
                   what="the next file's notice")
        wait_settled(self.app)
        self.assertEqual(self.app.session.run("return window.__errors"), [])

    def modified_lines(self):
        return self.app.session.run("""
            const modified = document.querySelector('.editor-host .monaco-diff-editor .editor.modified');
            return modified && [...modified.querySelectorAll('.view-line')].map((l) => l.textContent.replace(/\u00a0/g, ' '));""")

    def test_a_png_and_a_latin1_file_never_show_as_emptied(self):
        _, wc = self.make_wc("encodings", {"leeme.txt": "x\n"}, binary=False)
        j = lambda rel: os.path.join(wc, rel)  # noqa: E731
        for rel, data in (("imagen.png", PNG), ("año.txt", "año niño\n".encode("latin-1"))):
            with open(j(rel), "wb") as f:
                f.write(data)
            self.box.svn("add", peg(j(rel)))
        self.box.svn("commit", "-m", "PNG y Latin-1", wc)
        with open(j("imagen.png"), "wb") as f:
            f.write(PNG + b"\x00\x01cambio")
        with open(j("año.txt"), "wb") as f:
            f.write("año niño corazón\n".encode("latin-1"))
        open_wc(self.app, wc)
        wait_rows(self.app, {j("imagen.png"): "M", j("año.txt"): "M"}, "the two changes")

        row_part(self.app, j("imagen.png")).click()
        wait_until(self.app, "return document.querySelector('.right').textContent === arguments[0]", NOTICE,
                   what="the PNG's notice")
        self.assertIsNone(self.app.session.run("return document.querySelector('.monaco-diff-editor')"))
        screenshot(self.app, "views-diff-png")

        row_part(self.app, j("año.txt")).click()
        wait_until(self.app, "const n = document.querySelector('.diff-note'); return n && n.textContent === arguments[0]",
                   LATIN1_NOTE, what="the encoding note")
        deadline = time.monotonic() + 20
        while "año niño corazón" not in (self.modified_lines() or []) and time.monotonic() < deadline:
            time.sleep(0.2)
        self.assertIn("año niño corazón", self.modified_lines())
        self.assertNotIn("\ufffd", self.app.session.run(
            "return document.querySelector('.editor-host .monaco-diff-editor').textContent"))
        screenshot(self.app, "views-diff-latin1")

    def test_a_commit_refused_by_the_server_keeps_the_message(self):
        _, wc = self.make_wc("hooked", {"f.txt": "uno\n"}, binary=False)
        hook = self.box.path("hooked", "hooks", "pre-commit")
        with open(hook, "w") as f:
            f.write("#!/bin/sh\nsleep 1\necho 'Rechazado por la regla del proyecto' >&2\nexit 1\n")
        os.chmod(hook, 0o755)
        write(os.path.join(wc, "f.txt"), "dos\n")
        open_wc(self.app, wc)
        wait_rows(self.app, {os.path.join(wc, "f.txt"): "M"}, "the change")
        row_part(self.app, os.path.join(wc, "f.txt"), "input").click()
        box = self.app.session.find(".commit-panel textarea")
        box.type("Un mensaje escrito con cuidado" + ENTER + "y otra línea")
        button(self.app, "Commit (1)").click()
        self.assertEqual(box.property("value"), "")
        wait_until(self.app, "const b = document.querySelector('.banner.error'); return b && b.textContent.includes('pre-commit')",
                   what="the refusal in the banner")
        self.assertIn("Rechazado por la regla del proyecto", self.app.session.run(BANNER))
        try:
            wait_until(self.app, "return document.querySelector('.commit-panel textarea').value === arguments[0]",
                       "Un mensaje escrito con cuidado\ny otra línea", what="the message to come back")
        except AssertionError as err:
            raise AssertionError(f"{err}; the box holds {box.property('value')!r}") from None
        screenshot(self.app, "views-commit-refused")

        # Without the hook the same commit goes through and the box stays empty.
        os.remove(hook)
        button(self.app, "Commit (1)").click()
        wait_rows(self.app, {}, "the committed row to leave the list")
        wait_settled(self.app)
        self.assertEqual(box.property("value"), "")
        self.assertIsNone(self.app.session.run("return document.querySelector('.banner')"))

    def test_a_working_copy_removed_from_disk_is_closed_and_not_reopened(self):
        _, wc = self.make_wc("vanish", {"f.txt": "uno\n"}, binary=False)
        write(os.path.join(wc, "f.txt"), "dos\n")
        open_wc(self.app, wc)
        wait_rows(self.app, {os.path.join(wc, "f.txt"): "M"}, "the change")
        row_part(self.app, os.path.join(wc, "f.txt")).click()
        wait_until(self.app, "return !!document.querySelector('.monaco-diff-editor')", what="the diff")
        shutil.rmtree(wc)
        press(self.app, F5)
        gone = f"La carpeta {wc} ya no es una working copy de SVN."
        wait_until(self.app, "const p = document.querySelector('.empty p'); return p && p.textContent === arguments[0]",
                   gone, what="the notice of the vanished working copy")
        self.assertEqual(self.app.session.run("return [...document.querySelectorAll('.empty button')].map((b) => b.textContent)"),
                         ["Proyectos…", "Abrir…"])
        self.assertIsNone(self.app.session.run("return document.querySelector('.status-list, .monaco-diff-editor, .banner')"))
        self.assertIsNone(self.app.session.run("return localStorage.getItem('dorlemix.wc')"))
        screenshot(self.app, "views-vanished-wc")
        button(self.app, "Proyectos…", ".empty").click()
        wait_until(self.app, "return !!document.querySelector('.modal')", what="the projects dialog")
        self.app.session.run("document.querySelector('.modal-overlay').click()")
        wait_until(self.app, "return !document.querySelector('.modal')", what="the dialog to close")

        # The next start opens nothing: no svn text in a banner, the header names no working copy.
        reload_page(self.app)
        wait_until(self.app, "return document.querySelector('.wc-path').textContent === arguments[0]",
                   "Ninguna working copy abierta", what="no working copy at start-up")
        self.assertIsNone(self.app.session.run("return document.querySelector('.banner')"))

    def test_unified_diff_colours_whole_lines_in_both_themes(self):
        url, wc = self.make_wc("unified", {"f.txt": "a-b\nviejo\nc+d\n"}, binary=False)
        write(os.path.join(wc, "f.txt"), "a-b\nnuevo\nc+d\n")
        self.box.svn("commit", "-m", "Cambio", wc)
        self.box.svn("update", wc)
        plain = {"light": "rgb(29, 29, 31)", "dark": "rgb(242, 242, 245)"}
        colours = {
            "light": {"add": "rgb(24, 119, 51)", "del": "rgb(192, 54, 44)", "hunk": "rgb(10, 108, 255)",
                      "header": "rgb(110, 110, 115)"},
            "dark": {"add": "rgb(87, 185, 106)", "del": "rgb(255, 107, 94)", "hunk": "rgb(47, 124, 255)",
                     "header": "rgb(157, 157, 163)"},
        }
        for theme in ("light", "dark"):
            open_wc(self.app, wc, theme)
            button(self.app, "Historial", "nav.tabs").click()
            wait_until(self.app, "return [...document.querySelectorAll('.log-list .rev')].some((r) => r.textContent === 'r2')",
                       what="the history")
            self.app.session.run("""
                [...document.querySelectorAll('.log-list li')]
                  .find((li) => li.querySelector('.rev').textContent === 'r2').click();""")
            lines = wait_until(self.app, """
                const lines = [...document.querySelectorAll('.modal .editor-host .view-line')];
                if (lines.length < 9) return null;
                // Colouring follows the first drawing: wait for the added line to take its colour.
                const added = lines.find((line) => line.textContent === '+nuevo');
                if (!added || getComputedStyle(added.querySelector('span span')).color === arguments[0]) return null;
                return lines.map((line) => {
                  const spans = [...line.querySelectorAll('span span')];
                  return [line.textContent.replace(/\\u00a0/g, ' '),
                          [...new Set(spans.map((s) => getComputedStyle(s).color))],
                          [...new Set(spans.map((s) => getComputedStyle(s).fontWeight))]];
                }).sort((a, b) => a[0] < b[0] ? -1 : 1);""", plain[theme], timeout=10, what="the coloured unified diff")
            # Tabs are drawn as blanks: compare with each inner run of blanks as one.
            by_text = {re.sub(r"(?<=\S)\s+", " ", text): (colour, weight) for text, colour, weight in lines}
            c = colours[theme]
            expected = {
                "Index: f.txt": ([c["header"]], ["700"]),
                "=" * 67: ([c["header"]], ["700"]),
                "--- f.txt (revision 1)": ([c["header"]], ["700"]),
                "+++ f.txt (revision 2)": ([c["header"]], ["700"]),
                "@@ -1,3 +1,3 @@": ([c["hunk"]], ["400"]),
                "-viejo": ([c["del"]], ["400"]),
                "+nuevo": ([c["add"]], ["400"]),
                " a-b": ([plain[theme]], ["400"]),
                " c+d": ([plain[theme]], ["400"]),
            }
            for text, style in expected.items():
                found = by_text.get(text)
                self.assertIsNotNone(found, f"{text!r} not among {sorted(by_text)}")
                self.assertEqual((found[0], found[1]), style, f"{theme}: {text!r} in {lines}")
            self.app.session.run("""
                window.__errors = [];
                window.addEventListener('error', (e) => window.__errors.push(String(e.message)));""")
            button(self.app, "Cerrar", ".modal").click()
            wait_until(self.app, "return !document.querySelector('.modal')", what="the diff window to close")
            wait_settled(self.app)
            self.assertEqual(self.app.session.run("return window.__errors"), [])

    def test_diff_of_a_json_file_runs_the_general_and_json_workers(self):
        _, wc = self.make_wc("workers", {"ajustes.json": '{"a": 1}\n'}, binary=False)
        write(os.path.join(wc, "ajustes.json"), '{"a": 2}\n')
        open_wc(self.app, wc)
        wait_rows(self.app, {os.path.join(wc, "ajustes.json"): "M"}, "the status")
        # Watch the workers the editor starts from here on, and whether they answer.
        self.app.session.run("""
            const Original = window.Worker;
            window.__workers = [];
            window.Worker = function (url, options) {
              const worker = new Original(url, options);
              const seen = { script: String(url).replace(/^.*\\/|-[^-.]+\\.js$/g, ''), answered: false };
              window.__workers.push(seen);
              worker.addEventListener('message', () => { seen.answered = true; });
              return worker;
            };""")
        row_part(self.app, os.path.join(wc, "ajustes.json")).click()
        workers = wait_until(self.app, """
            const all = window.__workers;
            return all.length >= 2 && all.every((w) => w.answered) && all.map((w) => w.script).sort();""",
                             what="the workers to answer")
        self.assertEqual(workers, ["editor.worker", "json.worker"])

    def focusables_of_find_box(self):
        """Names of the find box's controls that the keyboard may reach (tab index 0 or more)."""
        return self.app.session.run("""
            const widget = document.querySelector('.editor-host .find-widget');
            if (!widget) return null;
            return [...widget.querySelectorAll('input, textarea, [tabindex], [role="button"], [role="checkbox"]')]
              .filter((e) => e.tabIndex >= 0)
              .map((e) => (e.getAttribute('aria-label') || e.title || e.tagName).split(' (')[0]);""")

    def tab_chain(self, start_css, steps, stop_outside_find=False):
        """Focuses `start_css`, presses Tab up to `steps` times and names each element reached."""
        self.app.session.run("document.querySelector(arguments[0]).focus()", start_css)
        names = []
        for _ in range(steps):
            press(self.app, TAB)
            name = self.app.session.run("""
                const e = document.activeElement;
                const inFind = !!e.closest('.find-widget');
                return (inFind ? 'find:' : '') + ((e.getAttribute('aria-label') || e.title || e.tagName).split(' (')[0]);""")
            if stop_outside_find and not name.startswith("find:"):
                break
            names.append(name)
        return names

    def open_find_box(self):
        # As a user does: a click into the new text, then Ctrl+F.
        self.app.session.find(".editor-host .monaco-diff-editor .editor.modified .view-lines").click()
        press(self.app, CONTROL, "f")
        wait_until(self.app, "return !!document.querySelector('.editor-host .find-widget.visible')",
                   what="the find box to open")

    def check_find_box_keyboard(self):
        find_input = ".editor-host .find-widget textarea, .editor-host .find-widget input"
        self.open_find_box()
        first = self.focusables_of_find_box()
        inside = self.tab_chain(find_input, 15, stop_outside_find=True)
        self.assertGreaterEqual(len(inside), 4, inside)  # the check boxes and buttons after the input
        self.app.session.run("document.querySelector(arguments[0]).focus()", find_input)
        press(self.app, ESCAPE)
        wait_until(self.app, "return !document.querySelector('.editor-host .find-widget.visible')",
                   what="the find box to close")
        self.assertEqual(self.focusables_of_find_box(), [])
        # From the toolbar's button, the last control before the editor, Tab never lands in the box.
        chain = self.tab_chain(".diff-toolbar button", 8)
        self.assertFalse([n for n in chain if n.startswith("find:")], chain)
        self.open_find_box()
        self.assertEqual(self.focusables_of_find_box(), first)
        self.assertEqual(self.tab_chain(find_input, 15, stop_outside_find=True), inside)
        self.app.session.run("document.querySelector(arguments[0]).focus()", find_input)
        press(self.app, ESCAPE)


if __name__ == "__main__":
    unittest.main(verbosity=2)
