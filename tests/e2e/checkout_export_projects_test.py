"""The checkout, export and projects dialogs in the real app, against real repositories: file://,
svnserve on 127.0.0.1 with a passwd file, and the emulated plugin directory server of wp_server.py
(svn in the app's HOME reaches it through its proxy setting, plain-text password store). Native
folder dialogs are answered with xdotool; screenshots go to artifacts/e2e/."""

import json
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import ARTIFACTS, Velmo
import page
from page import button, menu_entry, screenshot, text_of, wait_until
from sandbox import Sandbox, write
from wp_server import PluginServer, svn_config

PLUGIN_TRUNK = {"plugin.php": "<?php\n/* Plugin Name: Mi plugin */\n", "inc/util.php": "<?php\n",
                "readme.txt": "=== Mi plugin ===\nStable tag: 1.0\n"}


def reload_page(app, storage=None, remove=()):
    """Reloads the page and waits until its header names svn's version (svn_check has answered)."""
    page.reload_page(app, storage, remove)
    wait_until(app, "return !!document.querySelector('main .title') && "
                    "document.querySelector('.title').textContent.includes('· svn ')", what="the page to reload")


def modal_title(app):
    return text_of(app, ".modal h2")


def field(app, label_text):
    """The first input of the dialog's label that starts with `label_text`."""
    return page.labelled_input(app, label_text)


def storage_item(app, key):
    return app.session.run("return localStorage.getItem(arguments[0])", key)


def all_storage(app):
    return app.session.run("return JSON.stringify(Object.entries(localStorage))")


def wait_open(app, wc):
    wait_until(app, "return document.querySelector('.modal') === null && "
                    "document.querySelector('.wc-path').textContent === arguments[0] && "
                    "document.querySelector('.repo-line') !== null", wc, timeout=60, what=f"{wc} to open")


def click_at(app, x, y):
    """A real pointer click at a point of the window."""
    app.session._cmd("POST", "/actions", {"actions": [{"type": "pointer", "id": "mouse", "parameters": {
        "pointerType": "mouse"}, "actions": [{"type": "pointerMove", "x": x, "y": y, "origin": "viewport"},
                                             {"type": "pointerDown", "button": 0},
                                             {"type": "pointerUp", "button": 0}]}]})
    app.session._cmd("DELETE", "/actions")


class DialogsA(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.box = Sandbox()
        cls.plugin_server = PluginServer("mi-plugin", users={"autor": "clave"}, trunk=PLUGIN_TRUNK,
                                         tags=["1.0"]).__enter__()
        icon = cls.box.path("icon-128x128.png")
        write(icon, "png\n")
        cls.plugin_server.svn("import", "--username", "autor", "--password", "clave", "-m", "Icono", icon,
                              cls.plugin_server.url + "/assets/icon-128x128.png")
        # svn's settings are in the app's HOME before it starts: its first svn run may create
        # ~/.subversion itself.
        cls.home = tempfile.mkdtemp(prefix="velmo-e2e-checkout-home-")
        svn_config(os.path.join(cls.home, ".subversion"), cls.plugin_server.port)
        cls.app = Velmo(home=cls.home).__enter__()
        cls.xenv = dict(os.environ, DISPLAY=cls.app.display)

    @classmethod
    def tearDownClass(cls):
        cls.app.__exit__(None, None, None)
        shutil.rmtree(cls.home, ignore_errors=True)
        cls.plugin_server.close()
        cls.box.close()

    def setUp(self):
        reload_page(self.app, remove=["dorlemix.wc", "dorlemix.projects", "dorlemix.lastProject"])

    def depth(self, path):
        return self.box.svn("info", "--show-item", "depth", path).strip()

    def xdotool(self, *args, check=True):
        return subprocess.run(["xdotool", *args], env=self.xenv, capture_output=True, text=True, timeout=20,
                              check=check).stdout

    def picker(self):
        """The id of the visible native folder dialog, or None."""
        ids = self.xdotool("search", "--onlyvisible", "--name", "^Abrir$", check=False).split()
        return ids[-1] if ids else None

    def choose_folder(self, chooser, folder, target):
        """Clicks an "Elegir…" button and answers the native folder dialog with `folder`. The whole
        key sequence is sent again while the dialog stays open: one just mapped may drop keys."""
        chooser.click()
        self.xdotool("search", "--sync", "--onlyvisible", "--name", "^Abrir$")
        deadline = time.monotonic() + 40
        while target.property("value") != folder:
            if time.monotonic() > deadline:
                subprocess.run(["import", "-window", "root", os.path.join(ARTIFACTS, "checkout-picker.png")],
                               env=self.xenv, check=False)
                raise AssertionError(f"the picker did not fill {folder}: {target.property('value')!r}")
            window = self.picker()
            if window is None:  # answered; the page is filling the field
                time.sleep(0.1)
                continue
            self.xdotool("windowfocus", window, check=False)
            time.sleep(0.1)
            if self.xdotool("getwindowfocus", check=False).strip() != window:
                continue
            time.sleep(0.3)
            self.xdotool("key", "alt+Home", check=False)  # out of "Recent", where a typed folder is not taken
            time.sleep(0.3)
            self.xdotool("key", "ctrl+l", check=False)
            time.sleep(0.2)
            self.xdotool("key", "ctrl+a", check=False)  # a location left from an earlier round goes
            self.xdotool("type", folder, check=False)
            time.sleep(0.3)
            self.xdotool("key", "Return", check=False)
            # GTK may complete the typed folder with "/" and step into it; the chooser then answers
            # the folder it shows when its "Abrir" button is pressed (alt+a).
            for wait, nudge in ((1.5, True), (2, True), (2, False)):
                until = time.monotonic() + wait
                while self.picker() == window and time.monotonic() < until:
                    time.sleep(0.1)
                if self.picker() != window:
                    break
                if nudge and self.xdotool("getwindowfocus", check=False).strip() == window:
                    self.xdotool("key", "alt+a", check=False)

    def test_checkout_into_a_new_folder_opens_it(self):
        repo = self.box.create_repo("plain", {"readme.txt": "hola\n", "src/main.php": "<?php\n"})
        target = self.box.path("nuevo", "wc plain")
        self.app.session.find("[title='Checkout…']").click()
        self.assertEqual(modal_title(self.app), "Checkout")
        self.assertTrue(self.app.session.run("return document.activeElement === document.querySelector('.modal input')"))
        checkout = button(self.app, "Checkout")
        self.assertTrue(checkout.property("disabled"))
        field(self.app, "URL del repositorio").type(f"  file://{repo}  ")
        field(self.app, "Carpeta destino").type("   ")
        self.assertTrue(checkout.property("disabled"))  # a folder of blanks counts as empty
        field(self.app, "Carpeta destino").clear()
        field(self.app, "Carpeta destino").type(target + " ")
        self.assertIsNone(text_of(self.app, ".modal label.check"))  # no WordPress box for file://
        self.assertFalse(checkout.property("disabled"))
        checkout.click()
        wait_open(self.app, target)
        self.assertEqual(text_of(self.app, ".repo-line"), f"file://{repo} · r1")
        self.assertEqual(storage_item(self.app, "dorlemix.wc"), target)
        self.assertTrue(os.path.isfile(os.path.join(target, "src", "main.php")))
        self.assertEqual(self.depth(target), "infinity")
        self.assertIsNone(text_of(self.app, ".banner"))

    def test_checkout_with_credentials_after_a_refusal(self):
        repo = self.box.create_repo("guarded", {"readme.txt": "hola\n"})
        url = self.box.serve(repo, {"ana": "s3cr3t pass"})
        target = self.box.path("wc-guarded")
        self.app.session.find("[title='Checkout…']").click()
        field(self.app, "URL del repositorio").type(url)
        field(self.app, "Carpeta destino").type(target)
        button(self.app, "Checkout").click()
        wait_until(self.app, "return document.querySelector('.banner.error') !== null", what="the refusal")
        # The refusal lands in the banner; the dialog stays with what was typed and no prompt opens.
        self.assertIn("svn: E", text_of(self.app, ".banner.error"))
        self.assertEqual(modal_title(self.app), "Checkout")
        self.assertEqual(field(self.app, "URL del repositorio").property("value"), url)
        self.assertEqual(text_of(self.app, ".wc-path"), "Ninguna working copy abierta")
        field(self.app, "Usuario").type("ana")
        field(self.app, "Contraseña").type("s3cr3t pass")
        self.app.session.find(".modal").click()  # a click inside the box never closes it
        button(self.app, "Checkout").click()
        wait_open(self.app, target)
        self.assertEqual(text_of(self.app, ".repo-line"), f"{url} · r1")
        self.assertNotIn("s3cr3t", all_storage(self.app))

    def test_plugin_layout_checkout_keeps_tags_empty(self):
        target = self.box.path("wp", "mi-plugin")
        self.app.session.find("[title='Checkout…']").click()
        url_field = field(self.app, "URL del repositorio")
        url_field.type(" HTTP://PLUGINS.svn.wordpress.org/mi-plugin ")
        wait_until(self.app, "return document.querySelector('.modal label.check') !== null", what="the WordPress box")
        self.assertEqual(text_of(self.app, ".modal label.check"),
                         "Repositorio de WordPress.org: bajar solo trunk y assets"
                         " (tags/ tiene una copia por versión publicada)")
        self.assertTrue(self.app.session.find(".modal label.check input").property("checked"))
        field(self.app, "Carpeta destino").type(target)
        screenshot(self.app, "checkout-wordpress")
        button(self.app, "Checkout").click()
        wait_open(self.app, target)
        self.assertEqual(self.depth(target), "immediates")
        self.assertEqual(self.depth(os.path.join(target, "tags")), "empty")
        self.assertEqual(os.listdir(os.path.join(target, "tags")), [])
        for full in ("trunk", "assets"):
            self.assertEqual(self.depth(os.path.join(target, full)), "infinity")
        self.assertTrue(os.path.isfile(os.path.join(target, "trunk", "plugin.php")))
        self.assertTrue(os.path.isfile(os.path.join(target, "trunk", "inc", "util.php")))
        self.assertTrue(os.path.isfile(os.path.join(target, "assets", "icon-128x128.png")))
        self.assertFalse(os.path.exists(os.path.join(target, "tags", "1.0")))
        # The plugin directory's working copy shows the WordPress tab.
        wait_until(self.app, "return [...document.querySelectorAll('.tabs button')].some(b => b.textContent === 'WordPress')",
                   what="the WordPress tab")

    def test_plugin_layout_box_cleared_makes_a_full_checkout(self):
        target = self.box.path("wp", "completo")
        self.app.session.find("[title='Checkout…']").click()
        field(self.app, "URL del repositorio").type("http://plugins.svn.wordpress.org/mi-plugin")
        wait_until(self.app, "return document.querySelector('.modal label.check') !== null", what="the WordPress box")
        self.app.session.find(".modal label.check input").click()
        field(self.app, "Carpeta destino").type(target)
        button(self.app, "Checkout").click()
        wait_open(self.app, target)
        self.assertEqual(self.depth(os.path.join(target, "tags")), "infinity")
        self.assertTrue(os.path.isfile(os.path.join(target, "tags", "1.0", "plugin.php")))

    def test_export_into_a_new_and_into_an_empty_existing_folder(self):
        repo = self.box.create_repo("exported", {"readme.txt": "hola\n", "src/a.php": "<?php\n"})
        wc = self.box.checkout("file://" + repo, "wc-exported")
        reload_page(self.app, {"dorlemix.wc": wc})
        wait_until(self.app, "return document.querySelector('.repo-line') !== null", what="the working copy")

        menu_entry(self.app, "Export…")
        self.assertEqual(modal_title(self.app), "Export (árbol limpio, sin .svn)")
        self.assertEqual(field(self.app, "Origen").property("value"), f"file://{repo}")
        export = button(self.app, "Export")
        self.assertTrue(export.property("disabled"))
        new_folder = self.box.path("salida", "nueva")
        field(self.app, "Carpeta destino").type(f" {new_folder} ")
        export.click()
        wait_until(self.app, "return document.querySelector('.modal') === null", what="the export to finish")
        self.assertIsNone(text_of(self.app, ".banner"))
        self.assertEqual(sorted(os.listdir(new_folder)), ["readme.txt", "src"])
        self.assertEqual(text_of(self.app, ".wc-path"), wc)

        # A folder that exists and holds a file is refused; the dialog keeps what was typed.
        busy_folder = self.box.path("salida", "ocupada")
        write(os.path.join(busy_folder, "mio.txt"), "no tocar\n")
        menu_entry(self.app, "Export…")
        field(self.app, "Carpeta destino").type(busy_folder)
        button(self.app, "Export").click()
        wait_until(self.app, "return document.querySelector('.banner.error') !== null", what="the refusal")
        self.assertIn("E155000", text_of(self.app, ".banner.error"))
        self.assertEqual(field(self.app, "Carpeta destino").property("value"), busy_folder)
        with open(os.path.join(busy_folder, "mio.txt")) as f:
            self.assertEqual(f.read(), "no tocar\n")
        self.assertEqual(sorted(os.listdir(busy_folder)), ["mio.txt"])

        # An empty folder chosen with "Elegir…" (the native dialog) takes the export.
        empty = self.box.path("salida", "vacia")
        os.makedirs(empty)
        destination = field(self.app, "Carpeta destino")
        destination.clear()
        field(self.app, "Origen").clear()
        field(self.app, "Origen").type(wc)
        self.choose_folder(button(self.app, "Elegir…"), empty, destination)
        button(self.app, "Export").click()
        wait_until(self.app, "return document.querySelector('.modal') === null", what="the second export")
        self.assertIsNone(text_of(self.app, ".banner"))
        self.assertEqual(sorted(os.listdir(empty)), ["readme.txt", "src"])

    def test_projects_add_open_and_checkout_through_a_project(self):
        repo = self.box.create_repo("proj", {"readme.txt": "proyecto\n"})
        url = "file://" + repo
        live = self.box.checkout(url, "wc-proj")
        menu_entry(self.app, "Proyectos…")
        self.assertEqual(modal_title(self.app), "Proyectos")
        self.assertEqual(text_of(self.app, ".modal-body p.muted"), "Aún no hay proyectos. Añade el primero.")

        button(self.app, "+ Añadir proyecto").click()
        self.assertEqual(text_of(self.app, ".project-form h3"), "Nuevo proyecto")
        save = button(self.app, "Guardar")
        field(self.app, "Nombre").type("   ")
        self.assertTrue(save.property("disabled"))
        field(self.app, "Nombre").type(" Vivo ")
        field(self.app, "URL del repositorio").type(f" {url} ")
        field(self.app, "Ruta local").type(live)
        field(self.app, "Usuario").type(" ana ")
        save.click()
        stored = json.loads(storage_item(self.app, "dorlemix.projects"))
        self.assertEqual(len(stored), 1)
        self.assertEqual({k: v for k, v in stored[0].items() if k != "id"},
                         {"name": "Vivo", "url": url, "wc": live, "username": " ana "})
        self.assertRegex(stored[0]["id"], r"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")

        # A second project without a folder yet.
        button(self.app, "+ Añadir proyecto").click()
        field(self.app, "Nombre").type("Nuevo")
        field(self.app, "URL del repositorio").type(url)
        button(self.app, "Guardar").click()
        lines = self.app.session.run("return [...document.querySelectorAll('.project-info')].map(i => "
                                     "[...i.children].map(c => c.textContent))")
        self.assertEqual(lines, [["Vivo", url, live], ["Nuevo", url, "sin descargar (hará checkout)"]])
        screenshot(self.app, "projects")

        # Editing keeps the id and the place.
        button(self.app, "Editar", ".project-list li:first-child").click()
        self.assertEqual(text_of(self.app, ".project-form h3"), "Editar proyecto")
        field(self.app, "Nombre").type(" 2")
        button(self.app, "Guardar").click()
        after = json.loads(storage_item(self.app, "dorlemix.projects"))
        self.assertEqual([p["name"] for p in after], ["Vivo 2", "Nuevo"])
        self.assertEqual(after[0]["id"], stored[0]["id"])

        # Opening the live one opens its working copy at once.
        button(self.app, "Abrir", ".project-list li:first-child").click()
        wait_open(self.app, live)
        self.assertEqual(storage_item(self.app, "dorlemix.lastProject"), stored[0]["id"])
        self.assertEqual(storage_item(self.app, "dorlemix.wc"), live)

        # The one without a folder goes through a prefilled checkout that writes the folder back.
        menu_entry(self.app, "Proyectos…")
        button(self.app, "Abrir", ".project-list li:nth-child(2)").click()
        wait_until(self.app, "const h = document.querySelector('.modal h2'); return h && h.textContent === 'Checkout'",
                   what="the checkout dialog")
        self.assertEqual(field(self.app, "URL del repositorio").property("value"), url)
        self.assertEqual(field(self.app, "Carpeta destino").property("value"), "")
        target = self.box.path("desde-proyecto")
        field(self.app, "Carpeta destino").type(target)
        field(self.app, "Usuario").type("bea")
        field(self.app, "Contraseña").type("nunca-guardada")
        button(self.app, "Checkout").click()
        wait_open(self.app, target)
        final = json.loads(storage_item(self.app, "dorlemix.projects"))
        self.assertEqual(final[1]["wc"], target)
        self.assertEqual(final[1]["username"], "bea")
        self.assertEqual(final[1]["id"], after[1]["id"])
        self.assertNotIn("nunca-guardada", all_storage(self.app))

        # A project whose folder is no working copy also goes through the checkout, folder prefilled.
        plain = self.box.path("no-es-wc")
        os.makedirs(plain)
        menu_entry(self.app, "Proyectos…")
        button(self.app, "Editar", ".project-list li:nth-child(2)").click()
        field(self.app, "Ruta local").clear()
        field(self.app, "Ruta local").type(plain)
        button(self.app, "Guardar").click()
        button(self.app, "Abrir", ".project-list li:nth-child(2)").click()
        wait_until(self.app, "const h = document.querySelector('.modal h2'); return h && h.textContent === 'Checkout'",
                   what="the checkout dialog")
        self.assertEqual(field(self.app, "Carpeta destino").property("value"), plain)
        self.assertEqual(field(self.app, "Usuario").property("value"), "bea")
        self.assertIsNone(text_of(self.app, ".banner"))
        button(self.app, "Checkout").click()
        wait_open(self.app, plain)
        self.assertTrue(os.path.isfile(os.path.join(plain, "readme.txt")))

        # "Borrar" removes at once.
        menu_entry(self.app, "Proyectos…")
        button(self.app, "Borrar", ".project-list li:first-child").click()
        self.assertEqual([p["name"] for p in json.loads(storage_item(self.app, "dorlemix.projects"))], ["Nuevo"])
        button(self.app, "Cerrar").click()
        self.assertIsNone(text_of(self.app, ".modal"))

    def test_corrupt_project_lists_read_as_none(self):
        for text in ("null", "42", "[null]", "{\"id\":\"x\"}", "no es json"):
            reload_page(self.app, {"dorlemix.projects": text})
            menu_entry(self.app, "Proyectos…")
            self.assertEqual(text_of(self.app, ".modal-body p.muted"), "Aún no hay proyectos. Añade el primero.",
                             f"stored {text!r}")
            click_at(self.app, 4, 4)  # the overlay, beside the box, closes it
            self.assertIsNone(text_of(self.app, ".modal"))
        reload_page(self.app, {"dorlemix.projects": json.dumps([None, {"id": "a", "name": "Uno", "password": "x"}])})
        menu_entry(self.app, "Proyectos…")
        self.assertEqual(text_of(self.app, ".project-info strong"), "Uno")
        button(self.app, "+ Añadir proyecto").click()
        field(self.app, "Nombre").type("Dos")
        button(self.app, "Guardar").click()
        self.assertEqual(json.loads(storage_item(self.app, "dorlemix.projects")),
                         [{"id": "a", "name": "Uno"}, json.loads(storage_item(self.app, "dorlemix.projects"))[1]])
        self.assertNotIn("password", storage_item(self.app, "dorlemix.projects"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
