"""Dialogs above everything the page draws behind them, in the real window: a dialog button that
lies over the side-by-side diff editor's splitter takes the click, the error banner is drawn above
the overlay (and a click on it leaves the dialog open), and Tab keeps the focus inside the open
dialog. Screenshots: artifacts/e2e/dialog-layers-*.png."""

import json
import os
import time
import unittest

from page import (CONTROL, ENTER, SHIFT, TAB, AppCase, button, click_at, menu_entry, press, reload_page, screenshot,
                  text_of, wait_until)
from sandbox import write

LINES = "".join(f"línea {i}\n" for i in range(1, 41))


# Where the focus is: inside the dialog on top, elsewhere (the page behind), or nowhere (the body).
FOCUS_PLACE = """
    const overlays = document.querySelectorAll('.modal-overlay');
    const top = overlays[overlays.length - 1];
    const a = document.activeElement;
    if (!a || a === document.body) return 'none';
    if (top && top.querySelector('.modal').contains(a)) return 'dialog:' + (a.textContent || a.tagName + '.' + (a.type || ''));
    return 'outside:' + (a.title || a.textContent || a.tagName);"""


class DialogLayers(AppCase):
    @classmethod
    def prepare(cls):
        url = "file://" + cls.box.create_repo("capas", {"texto.txt": LINES})
        cls.url = url
        cls.wc = cls.box.checkout(url, "wc-capas")
        cls.wc2 = cls.box.checkout(url, "wc-capas-2")
        write(os.path.join(cls.wc, "texto.txt"), LINES.replace("línea 20\n", "línea 20 cambiada\n"))
        cls.projects = [{"id": "p1", "name": "Primero", "url": url, "wc": cls.wc, "username": ""},
                        {"id": "p2", "name": "Segundo", "url": url, "wc": cls.wc2, "username": ""}]

    def setUp(self):
        self.app.session.set_window_rect(width=1100, height=760)
        reload_page(self.app, {"dorlemix.wc": self.wc, "dorlemix.settings": json.dumps({"theme": "light"}),
                               "dorlemix.projects": json.dumps(self.projects)}, remove=["dorlemix.lastProject"])
        wait_until(self.app, "return document.querySelector('.repo-line') !== null && "
                             "document.querySelector('.status-list li:not(.status-group) .path') !== null",
                   what="the working copy and its changed file")

    def open_side_by_side_diff(self):
        self.app.session.find(".status-list li:not(.status-group) .path").click()
        self.app.session.set_window_rect(width=1800, height=900)
        wait_until(self.app, "const e = document.querySelector('.monaco-diff-editor');"
                             "return e && e.classList.contains('side-by-side') && "
                             "!!e.querySelector('.monaco-sash.vertical');", what="the side-by-side diff")

    SASH_OVER_BUTTON = """
        const sash = document.querySelector('.monaco-diff-editor .monaco-sash.vertical').getBoundingClientRect();
        const b = [...document.querySelectorAll('.project-list li:nth-child(2) button')]
          .find((e) => e.textContent === 'Abrir').getBoundingClientRect();
        const x = sash.left + sash.width / 2, y = b.top + b.height / 2;
        return [x > b.left + 4 && x < b.right - 4, x, y];"""

    def settled(self, script):
        """The answer of `script` once two readings a few frames apart agree."""
        last = object()
        for _ in range(40):
            self.app.session.run_async("const done = arguments[arguments.length - 1];"
                                       "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));")
            time.sleep(0.15)
            now = self.app.session.run(script)
            if now == last:
                return now
            last = now
        raise AssertionError("the layout never settled")

    def test_a_dialog_button_over_the_diff_splitter_takes_the_click(self):
        self.open_side_by_side_diff()
        menu_entry(self.app, "Proyectos…")
        wait_until(self.app, "return document.querySelectorAll('.project-list li').length === 2", what="the projects")
        # Find a window width at which the splitter runs through the second project's "Abrir".
        # The editor lays itself out again some frames after a resize, so each width is measured
        # once the splitter has stopped moving.
        point = None
        for width in range(1700, 1961, 10):
            self.app.session.set_window_rect(width=width, height=900)
            over, *point = self.settled(self.SASH_OVER_BUTTON)
            if over:
                break
            point = None
        self.assertIsNotNone(point, "the splitter never crosses the button")
        screenshot(self.app, "dialog-layers-sash")
        over, x, y = self.settled(self.SASH_OVER_BUTTON)
        self.assertTrue(over)
        self.assertEqual(self.app.session.run(
            "const e = document.elementFromPoint(arguments[0], arguments[1]); return e && e.textContent;", x, y), "Abrir")
        click_at(self.app, x, y)
        wait_until(self.app, "return document.querySelector('.wc-path').textContent === arguments[0]", self.wc2,
                   what="the second project's working copy to open")
        self.assertIsNone(text_of(self.app, ".modal"))

    def test_the_error_banner_shows_above_the_dialog_and_a_click_on_it_keeps_the_dialog(self):
        menu_entry(self.app, "Export…")
        source = self.app.session.find(".modal label input")
        source.clear()
        source.type(self.url + "/no-existe")
        self.app.session.find(".modal .row input").type(self.box.path("export-fallido"))
        button(self.app, "Export").click()
        banner = wait_until(self.app, "const b = document.querySelector('.app > .banner.error'); return b && b.textContent;",
                            what="the export's failure")
        self.assertIn("no-existe", banner)
        self.assertIsNotNone(text_of(self.app, ".modal"))
        screenshot(self.app, "dialog-layers-banner")
        # The banner is what lies under the pointer at its centre: not the overlay, not blurred.
        x, y = self.app.session.run("const r = document.querySelector('.app > .banner').getBoundingClientRect();"
                                    "return [r.left + r.width / 2, r.top + r.height / 2];")
        self.assertEqual(self.app.session.run(
            "const e = document.elementFromPoint(arguments[0], arguments[1]); return e && e.className;", x, y),
            "banner error")
        click_at(self.app, x, y)
        wait_until(self.app, "return document.querySelector('.banner') === null", what="the banner to go")
        self.assertEqual(text_of(self.app, ".modal h2"), "Export (árbol limpio, sin .svn)")
        button(self.app, "Cancelar").click()

    def tab_through(self, count, *mods):
        places = []
        for _ in range(count):
            press(self.app, *mods, TAB)
            places.append(self.app.session.run(FOCUS_PLACE))
        return places

    def assert_focus_stays(self, count, expected_stops):
        forward = self.tab_through(count)
        self.assertTrue(all(p.startswith("dialog:") for p in forward), forward)
        self.assertEqual(sorted(set(forward)), sorted(expected_stops))
        backward = self.tab_through(count, SHIFT)
        self.assertTrue(all(p.startswith("dialog:") for p in backward), backward)
        self.assertEqual(sorted(set(backward)), sorted(expected_stops))

    def test_tab_keeps_the_focus_inside_the_open_dialog(self):
        # About, opened from its toolbar button: the button behind keeps no focus, and Tab and
        # Shift+Tab go round the dialog's own controls.
        self.app.session.find("[title='Acerca de']").click()
        wait_until(self.app, "return !!document.querySelector('.modal.about')", what="the About dialog")
        self.assertEqual(self.app.session.run(FOCUS_PLACE), "none")
        stops = set(self.tab_through(6))
        self.assertTrue(all(p.startswith("dialog:") for p in stops), stops)
        self.assertIn("dialog:Cerrar", stops)
        self.assert_focus_stays(6, stops)
        button(self.app, "Cerrar").click()
        wait_until(self.app, "return document.querySelector('.modal') === null", what="About to close")

        # The export dialog: its fields, "Elegir…", "Cancelar" and the disabled "Export" skipped.
        menu_entry(self.app, "Export…")
        self.app.session.find(".modal .row input").type("/tmp/x")
        self.assert_focus_stays(10, {"dialog:INPUT.text", "dialog:Elegir…", "dialog:Cancelar", "dialog:Export"})
        screenshot(self.app, "dialog-layers-focus")
        button(self.app, "Cancelar").click()

        # The revision diff window, with its editor inside.
        self.app.session.find(".tabs button:nth-child(2)").click()
        wait_until(self.app, "return !!document.querySelector('.log-list li.clickable')", what="the history")
        self.app.session.find(".log-list li.clickable").click()
        wait_until(self.app, "return !!document.querySelector('.modal.wide .monaco-editor')", what="the revision diff")
        forward = self.tab_through(8)
        self.assertTrue(all(p.startswith("dialog:") for p in forward), forward)
        self.assertIn("dialog:Cerrar", forward)
        backward = self.tab_through(8, SHIFT)
        self.assertTrue(all(p.startswith("dialog:") for p in backward), backward)
        # Keys with no meaning stay without one: Ctrl+Enter starts nothing, the window stays.
        press(self.app, CONTROL, ENTER)
        self.assertEqual(len(self.app.session.find_all(".modal")), 1)
        button(self.app, "Cerrar").click()
        wait_until(self.app, "return document.querySelector('.modal') === null", what="the window to close")


if __name__ == "__main__":
    unittest.main()
