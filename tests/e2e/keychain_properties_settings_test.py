"""The keychain, properties, settings and About dialogs in the real app, against real repositories
(svnadmin, svn, svnserve on 127.0.0.1 with a passwd file). The app's HOME is a temp folder whose svn
configuration keeps plain-text passwords, so the keychain reads and writes a throw-away store."""

import json
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from page import (AppCase, BACKSPACE, CONTROL, ENTER, press, reload_page, screenshot, text_of, wait_keychain_shows_store,
                  wait_settled, wait_until)
from sandbox import write
from webdriver import ELEMENT_KEY, Element


def button(app, text, scope=".modal"):
    found = app.session.run("""
        const root = document.querySelector(arguments[1]);
        return root ? [...root.querySelectorAll('button')].find((b) => b.textContent === arguments[0]) || null : null;""",
                            text, scope)
    if not found:
        raise AssertionError(f"no button {text!r} in {scope}")
    return Element(app.session, found[ELEMENT_KEY])


def element(app, script, *args):
    found = app.session.run(script, *args)
    if not found:
        raise AssertionError("element not found")
    return Element(app.session, found[ELEMENT_KEY])


def menu_entry(app, text):
    app.session.find("[title='Más acciones']").click()
    button(app, text, ".menu-pop").click()


def modal_title(app):
    return text_of(app, ".modal h2")


def app_home():
    """A HOME whose svn keeps passwords in plain text in its own store (no keyring is asked)."""
    home = tempfile.mkdtemp(prefix="velmo-e2e-dialogs-home-")
    write(os.path.join(home, ".subversion", "servers"), "[global]\nstore-plaintext-passwords = yes\n")
    write(os.path.join(home, ".subversion", "config"), "[auth]\npassword-stores =\n")
    return home


def svn_as_app(home, *args, stdin=None):
    """svn with the app's HOME, so it reads and writes the store that the app's keychain shows."""
    env = dict(os.environ, HOME=home, LC_ALL="C.UTF-8")
    return subprocess.run(["svn", "--non-interactive", *args], env=env, input=stdin,
                          capture_output=True, text=True)


class DialogsBase(AppCase):
    @classmethod
    def prepare(cls):
        cls.home = app_home()

    @classmethod
    def velmo_options(cls):
        return {"home": cls.home}

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        shutil.rmtree(cls.home, ignore_errors=True)

    def open_wc(self, wc, settings=None):
        reload_page(self.app, {"dorlemix.wc": wc, "dorlemix.settings": json.dumps(settings or {"theme": "light"})})
        wait_until(self.app, "return document.querySelector('.repo-line') !== null", what="the working copy to open")

    def close_modal(self):
        button(self.app, "Cerrar").click()
        wait_until(self.app, "return document.querySelector('.modal') === null", what="the dialog to close")


class Keychain(DialogsBase):
    def stored_realms(self):
        done = svn_as_app(self.home, "auth")
        self.assertEqual(done.returncode, 0, done.stderr)
        return [line.split(": ", 1)[1] for line in done.stdout.splitlines() if line.startswith("Authentication realm:")]

    def keychain_rows(self):
        return self.app.session.run("""
            return [...document.querySelectorAll('.keychain-list > li')].map((li) => ({
              host: li.querySelector('.keychain-host').textContent,
              user: li.querySelector('.keychain-user').textContent,
              cache: li.querySelector('.keychain-cache').textContent,
              realm: li.querySelector('.keychain-realm').textContent,
              title: li.querySelector('.keychain-realm').title,
              secret: li.querySelector('.keychain-secret') ? li.querySelector('.keychain-secret').textContent : null,
            }));""")


    def open_keychain(self):
        menu_entry(self.app, "Llavero…")
        wait_until(self.app, "return document.querySelector('.modal.keychain') !== null && "
                             "!document.querySelector('.modal.keychain').textContent.includes('Leyendo…')",
                   what="the keychain list")

    def test_stored_credential_reveal_forget_and_add(self):
        shutil.rmtree(os.path.join(self.home, ".subversion", "auth"), ignore_errors=True)
        stored_repo = self.box.create_repo("kc-stored", {"a.txt": "a\n"})
        stored_url = self.box.serve(stored_repo, {"ana": "s3cr3t A"})
        done = svn_as_app(self.home, "info", "--username", "ana", "--password-from-stdin", stored_url,
                          stdin="s3cr3t A\n")
        self.assertEqual(done.returncode, 0, done.stderr)
        stored_realm = f"<{stored_url}> Velmo e2e"
        self.assertEqual(self.stored_realms(), [stored_realm])

        reload_page(self.app, {"dorlemix.settings": "{}"}, remove=["dorlemix.wc"])
        self.open_keychain()
        self.assertEqual(modal_title(self.app), "Llavero")
        self.assertEqual(self.keychain_rows(), [{"host": "127.0.0.1", "user": "ana", "cache": "En claro, sin cifrar",
                                                 "realm": stored_realm, "title": stored_realm, "secret": None}])
        self.assertIsNone(text_of(self.app, ".modal .banner"))

        button(self.app, "Mostrar contraseña").click()
        wait_until(self.app, "return document.querySelector('.keychain-secret') !== null", what="the password")
        self.assertEqual(self.keychain_rows()[0]["secret"], "s3cr3t A")
        button(self.app, "Ocultar").click()
        self.assertIsNone(self.keychain_rows()[0]["secret"])
        button(self.app, "Mostrar contraseña").click()
        wait_until(self.app, "return document.querySelector('.keychain-secret') !== null", what="the password again")
        screenshot(self.app, "dialogs-keychain")

        button(self.app, "Olvidar").click()
        wait_until(self.app, "return document.querySelector('.modal.keychain').textContent"
                             ".includes('No hay ninguna credencial guardada todavía.')", what="the emptied list")
        self.assertEqual(self.stored_realms(), [])
        self.assertIsNone(text_of(self.app, ".keychain-secret"))
        self.close_modal()

        # Add one for a server that refuses anonymous access; then an update of a working copy that
        # needs it succeeds without the credentials prompt.
        guarded_repo = self.box.create_repo("kc-guarded", {"readme.txt": "hola\n"})
        guarded_url = self.box.serve(guarded_repo, {"bea": "clave de bea"})
        creds = ("--username", "bea", "--password", "clave de bea", "--no-auth-cache")
        wc = self.box.checkout(guarded_url, "wc-kc-guarded", *creds)
        other = self.box.checkout(guarded_url, "wc-kc-other", *creds)
        write(os.path.join(other, "readme.txt"), "hola otra vez\n")
        self.box.svn("commit", *creds, "-m", "Segunda", other)

        self.open_wc(wc)
        self.open_keychain()
        button(self.app, "Añadir…").click()
        focused = self.app.session.run("return document.activeElement.placeholder")
        self.assertEqual(focused, "https://plugins.svn.wordpress.org/tu-plugin")
        save = button(self.app, "Guardar")
        self.assertTrue(save.property("disabled"))
        self.app.session.find(".keychain-add input[type='text']").type("  " + guarded_url + " ")
        user, password = self.app.session.find_all(".keychain-add .row input")
        user.type("bea")
        self.assertTrue(button(self.app, "Guardar").property("disabled") is False)
        password.type("wrong")
        button(self.app, "Guardar").click()
        wait_until(self.app, "return document.querySelector('.modal .banner.error') !== null", what="the refusal")
        self.assertIsNotNone(text_of(self.app, ".keychain-add"))  # the form stays open with its fields
        self.assertEqual(self.app.session.run(
            "return [...document.querySelectorAll('.keychain-add input')].map(i => i.value)"),
            ["  " + guarded_url + " ", "bea", "wrong"])

        password.clear()
        password.type("clave de bea")
        button(self.app, "Guardar").click()
        wait_until(self.app, "return document.querySelector('.keychain-add') === null && "
                             "document.querySelectorAll('.keychain-list > li').length === 1", what="the added credential")
        self.assertIsNone(text_of(self.app, ".modal .banner.error"))
        # This HOME's svn keeps passwords in clear text: a warning that says so, never the green report.
        self.assertIsNone(text_of(self.app, ".modal .banner.ok"))
        self.assertEqual(text_of(self.app, ".modal .banner.warn"),
                         "Comprobadas, pero svn ha guardado la contraseña en claro, sin cifrar, en ~/.subversion/auth: "
                         "no hay llavero del sistema disponible y su configuración guarda contraseñas en claro.")
        screenshot(self.app, "dialogs-keychain-plaintext")
        row = self.keychain_rows()[0]
        self.assertEqual((row["host"], row["user"], row["realm"]), ("127.0.0.1", "bea", f"<{guarded_url}> Velmo e2e"))
        self.assertEqual(self.stored_realms(), [f"<{guarded_url}> Velmo e2e"])
        # "Añadir…" again shows an emptied form.
        button(self.app, "Añadir…").click()
        self.assertEqual(self.app.session.run(
            "return [...document.querySelectorAll('.keychain-add input')].map(i => i.value)"), ["", "", ""])
        button(self.app, "Cancelar").click()
        self.close_modal()

        self.app.session.find("[title='Update']").click()
        wait_until(self.app, "return document.querySelector('.repo-line').textContent.endsWith(' · r2')",
                   what="the update to reach r2")
        self.assertIsNone(text_of(self.app, ".modal"))
        self.assertIsNone(text_of(self.app, ".banner"))
        with open(os.path.join(wc, "readme.txt")) as f:
            self.assertEqual(f.read(), "hola otra vez\n")

    def test_add_for_a_server_that_lets_anyone_read(self):
        # Reading needs no password, so a login may leave nothing in svn's store; the pair still
        # reaches the session, and a commit (which needs it) goes through.
        repo = self.box.create_repo("kc-open", {"notes.txt": "uno\n"})
        url = self.box.serve(repo, {"cai": "cai pass"}, anon="read", realm="Lectura libre")
        wc = self.box.checkout(url, "wc-kc-open")
        write(os.path.join(wc, "notes.txt"), "dos\n")
        refused = self.app.invoke("svn_set_credentials", {"username": "", "password": ""})
        self.assertTrue(refused["ok"], refused)
        before = self.app.invoke("svn_commit", {"paths": [os.path.join(wc, "notes.txt")], "message": "sin clave"})
        self.assertFalse(before["ok"], before)

        reload_page(self.app, remove=["dorlemix.wc"])
        self.open_keychain()
        button(self.app, "Añadir…").click()
        self.app.session.find(".keychain-add input[type='text']").type(url)
        user, password = self.app.session.find_all(".keychain-add .row input")
        user.type("cai")
        password.type("cai pass")
        button(self.app, "Guardar").click()
        wait_until(self.app, "return document.querySelector('.keychain-add') === null", what="the login")
        wait_keychain_shows_store(self.app)
        # The server never asked for the pair, so svn neither checked nor kept it: the dialog says so.
        self.assertEqual(text_of(self.app, ".modal .banner.warn"),
                         "El servidor no ha pedido credenciales, así que no se han comprobado ni guardado. "
                         "Velmo las usará solo en esta sesión.")
        self.assertIsNone(text_of(self.app, ".modal .banner.ok"))
        screenshot(self.app, "dialogs-keychain-unchecked")
        self.close_modal()
        # Whatever svn kept in its store is dropped: the commit can only use the session's pair.
        shutil.rmtree(os.path.join(self.home, ".subversion", "auth"), ignore_errors=True)
        self.assertNotIn(f"<{url}> Lectura libre", self.stored_realms())

        after = self.app.invoke("svn_commit", {"paths": [os.path.join(wc, "notes.txt")], "message": "con clave"})
        self.assertTrue(after["ok"], after)
        self.assertEqual(self.box.svn("info", "--show-item", "last-changed-revision", url + "/notes.txt").strip(), "2")


class Properties(DialogsBase):
    def propget(self, wc, name):
        done = subprocess.run(["svn", "--config-dir", self.box.config, "propget", "--strict", name, wc],
                              capture_output=True)
        return done.stdout if done.returncode == 0 else None

    def prop_rows(self):
        return self.app.session.run("""
            return [...document.querySelectorAll('.prop-row')].map((row) => [
              row.querySelector('.prop-head b').textContent,
              row.querySelector('textarea').value,
              row.querySelector('textarea').rows]);""")

    def field_of(self, name):
        return element(self.app, """
            const row = [...document.querySelectorAll('.prop-row')]
              .find((r) => r.querySelector('.prop-head b').textContent === arguments[0]);
            return row ? row.querySelector('textarea') : null;""", name)

    def blur(self):
        self.app.session.find(".prop-new h3").click()

    def test_list_set_add_delete_multiline_and_base64(self):
        repo = self.box.create_repo("props", {"a.txt": "a\n"})
        wc = self.box.checkout("file://" + repo, "wc-props")
        binary = b"a\x01b\r\nc"
        with open(self.box.path("binary-value"), "wb") as f:
            f.write(binary)
        self.box.svn("propset", "svn:ignore", "*.log\n*.tmp\n", wc)
        self.box.svn("propset", "-F", self.box.path("binary-value"), "velmo:binario", wc)
        self.box.svn("commit", "-m", "Propiedades", wc)
        self.box.svn("update", wc)
        listing = self.box.svn("proplist", "--xml", "-v", wc)
        self.assertIn('encoding="base64"', listing)  # svn sends that value base64-encoded

        self.open_wc(wc)
        menu_entry(self.app, "Propiedades de la raíz…")
        wait_until(self.app, "return document.querySelectorAll('.prop-row').length === 2", what="the properties")
        self.assertEqual(modal_title(self.app), "Propiedades · wc-props")
        # Values are shown exactly as svn keeps them, the final line break of svn:ignore included;
        # the CRLF of the base64-stored value shows as LF in the text box.
        self.assertEqual(self.prop_rows(), [["svn:ignore", "*.log\n*.tmp\n", 3], ["velmo:binario", "a\x01b\nc", 3]])
        screenshot(self.app, "dialogs-properties")

        # Leaving a field unchanged sends nothing: the CRLF value read back as LF stays as it was.
        self.field_of("velmo:binario").click()
        self.blur()
        wait_settled(self.app)
        self.field_of("svn:ignore").click()
        self.blur()
        wait_settled(self.app)
        self.assertEqual(self.propget(wc, "velmo:binario"), binary)
        self.assertEqual(self.propget(wc, "svn:ignore"), b"*.log\n*.tmp\n")
        self.assertEqual(self.box.status_count(wc), 0)

        # Change the multi-line value.
        self.field_of("svn:ignore").click()
        press(self.app, CONTROL, "a")
        self.field_of("svn:ignore").type("*.log" + ENTER + "*.bak")
        self.blur()
        wait_until(self.app, "return document.querySelector('.tabs button').textContent === 'Cambios (1)'",
                   what="the main view's refresh after the change")
        wait_until(self.app, "return document.querySelectorAll('.prop-row').length === 2", what="the re-reading")
        self.assertEqual(self.propget(wc, "svn:ignore"), b"*.log\n*.bak\n")  # svn ends svn:ignore with a line break
        self.assertEqual(self.prop_rows()[0], ["svn:ignore", "*.log\n*.bak\n", 3])
        self.assertEqual(self.propget(wc, "velmo:binario"), binary)

        # Add: name trimmed, value as typed; both fields empty afterwards.
        self.app.session.find(".prop-new input").type("  velmo:nota ")
        self.app.session.find(".prop-new textarea").type(" hola  mundo ")
        button(self.app, "Guardar propiedad").click()
        wait_until(self.app, "return document.querySelectorAll('.prop-row').length === 3", what="the added property")
        self.assertEqual(self.propget(wc, "velmo:nota"), b" hola  mundo ")
        self.assertEqual(self.app.session.run(
            "return [document.querySelector('.prop-new input').value, document.querySelector('.prop-new textarea').value]"),
            ["", ""])
        # The listing keeps the blanks around the value; leaving its field untouched keeps them in svn.
        self.assertEqual(self.prop_rows()[2], ["velmo:nota", " hola  mundo ", 1])
        self.field_of("velmo:nota").click()
        self.blur()
        wait_settled(self.app)
        self.assertEqual(self.propget(wc, "velmo:nota"), b" hola  mundo ")

        # Delete.
        element(self.app, """
            return [...document.querySelectorAll('.prop-row')]
              .find((r) => r.querySelector('.prop-head b').textContent === 'velmo:nota').querySelector('button');""").click()
        wait_until(self.app, "return document.querySelectorAll('.prop-row').length === 2", what="the deleted property")
        self.assertIsNone(self.propget(wc, "velmo:nota"))
        self.assertIsNone(text_of(self.app, ".modal .banner"))
        self.close_modal()

    def test_a_file_without_properties_and_a_refused_change(self):
        repo = self.box.create_repo("props-file", {"plain.txt": "x\n"})
        wc = self.box.checkout("file://" + repo, "wc-props-file")
        self.open_wc(wc)
        menu_entry(self.app, "Propiedades de la raíz…")
        wait_until(self.app, "return document.querySelector('.modal-body .muted') !== null && "
                             "document.querySelector('.modal-body .muted').textContent === 'Sin propiedades.'",
                   what="the empty list")
        # svn refuses an svn:eol-style value it does not know: the text shows in the dialog's banner.
        self.app.session.find(".prop-new input").type("svn:eol-style")
        self.app.session.find(".prop-new textarea").type("de lado")
        button(self.app, "Guardar propiedad").click()
        wait_until(self.app, "return document.querySelector('.modal .banner.error') !== null", what="the refusal")
        self.assertIn("svn: E", text_of(self.app, ".modal .banner.error"))
        self.assertEqual(self.app.session.run("return document.querySelector('.prop-new input').value"), "svn:eol-style")
        self.assertIsNone(text_of(self.app, "main > .banner"))
        self.close_modal()


class SettingsAndAbout(DialogsBase):
    def open_settings(self):
        self.app.session.find("header [title='Ajustes']").click()
        wait_until(self.app, "return document.querySelector('.modal h2') && "
                             "document.querySelector('.modal h2').textContent === 'Ajustes'", what="the settings dialog")

    def choose(self, select_index, option_text):
        element(self.app, """
            return [...document.querySelectorAll('.modal select')[arguments[0]].options]
              .find((o) => o.textContent === arguments[1]) || null;""", select_index, option_text).click()

    def styles(self):
        return self.app.session.run("""
            return {
              attr: document.documentElement.getAttribute('data-theme'),
              body: getComputedStyle(document.body).backgroundColor,
              text: getComputedStyle(document.body).color,
            };""")

    def test_theme_changes_at_once_and_cancel_changes_nothing(self):
        reload_page(self.app, {"dorlemix.settings": json.dumps({"theme": "light"})}, remove=["dorlemix.wc"])
        self.app.session.run("window.__sameDocument = true;")
        self.assertEqual(self.styles()["body"], "rgb(232, 232, 234)")

        self.open_settings()
        self.choose(0, "Oscuro")
        button(self.app, "Guardar").click()
        wait_until(self.app, "return document.querySelector('.modal') === null", what="the dialog to close")
        self.assertEqual(self.styles(), {"attr": "dark", "body": "rgb(22, 22, 24)", "text": "rgb(242, 242, 245)"})
        self.assertTrue(self.app.session.run("return window.__sameDocument === true"), "the theme reloaded the page")
        self.assertEqual(json.loads(self.app.session.run("return localStorage.getItem('dorlemix.settings')")),
                         {"theme": "dark", "lang": "es", "externalTool": ""})
        screenshot(self.app, "dialogs-settings-dark")

        self.open_settings()
        self.choose(0, "Claro")
        button(self.app, "Cancelar").click()
        self.assertEqual(self.styles()["attr"], "dark")
        self.assertEqual(json.loads(self.app.session.run("return localStorage.getItem('dorlemix.settings')"))["theme"],
                         "dark")

        self.open_settings()
        self.choose(0, "Automático (sistema)")
        self.app.session.find(".modal input[type='text']").type("meld")
        button(self.app, "Guardar").click()
        wait_until(self.app, "return document.querySelector('.modal') === null", what="the dialog to close")
        self.assertIsNone(self.styles()["attr"])
        self.assertEqual(json.loads(self.app.session.run("return localStorage.getItem('dorlemix.settings')")),
                         {"theme": "auto", "lang": "es", "externalTool": "meld"})
        self.assertTrue(self.app.session.run("return window.__sameDocument === true"))

    def test_language_reloads_and_changes_the_labels(self):
        reload_page(self.app, {"dorlemix.settings": "{}"}, remove=["dorlemix.wc"])
        self.app.session.run("window.__sameDocument = true;")
        self.open_settings()
        self.choose(1, "English")
        self.choose(1, "Español")
        button(self.app, "Guardar").click()
        wait_until(self.app, "return document.querySelector('.modal') === null", what="the dialog to close")
        self.assertTrue(self.app.session.run("return window.__sameDocument === true"), "same language reloaded")

        self.open_settings()
        self.choose(1, "English")
        button(self.app, "Guardar").click()
        wait_until(self.app, "return window.__sameDocument !== true && document.readyState === 'complete' && "
                             "document.querySelector('.wc-path') !== null", what="the reload", across_reload=True)
        self.assertEqual(text_of(self.app, ".wc-path"), "No working copy open")
        self.assertEqual(text_of(self.app, ".empty p"), "Open an SVN working copy to get started.")
        titles = self.app.session.run("return [...document.querySelectorAll('header .icon-btn')].map(b => b.title)")
        self.assertEqual(titles, ["Open…", "Checkout…", "Update", "Refresh", "Más acciones", "Settings", "Acerca de"])
        self.app.session.find("header [title='Settings']").click()
        wait_until(self.app, "return document.querySelector('.modal h2') !== null", what="the settings dialog")
        self.assertEqual(modal_title(self.app), "Ajustes")  # every other text stays Spanish
        button(self.app, "Cancelar").click()
        reload_page(self.app, {"dorlemix.settings": "{}"})
        self.assertEqual(text_of(self.app, ".wc-path"), "Ninguna working copy abierta")

    def test_external_tool_gets_the_file_path_as_its_one_argument(self):
        repo = self.box.create_repo("tool", {"a & b.txt": "uno\n"})
        wc = self.box.checkout("file://" + repo, "wc-tool")
        target = os.path.join(wc, "a & b.txt")
        write(target, "dos\n")
        record = self.box.path("tool-args.txt")
        tool = self.box.path("record-args")
        write(tool, f"#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '{record}'\n")
        os.chmod(tool, 0o755)

        self.open_wc(wc)
        self.open_settings()
        self.app.session.find(".modal input[type='text']").type(tool)
        button(self.app, "Guardar").click()
        wait_until(self.app, "return document.querySelector('.modal') === null", what="the dialog to close")
        element(self.app, """
            return [...document.querySelectorAll('.status-list .path')].find((p) => p.textContent === arguments[0]) || null;""",
                target).click()
        wait_until(self.app, "return [...document.querySelectorAll('button')]"
                             ".some((b) => b.textContent === 'Abrir en herramienta externa')", what="the tool button")
        button(self.app, "Abrir en herramienta externa", "main").click()
        expected = f"1\n{target}\n"
        deadline = time.monotonic() + 10
        recorded = None
        while recorded != expected and time.monotonic() < deadline:
            time.sleep(0.1)
            try:
                with open(record) as f:
                    recorded = f.read()
            except FileNotFoundError:
                pass
        self.assertEqual(recorded, expected)
        self.assertIsNone(text_of(self.app, "main > .banner"))

        # An emptied tool hides the button as soon as the dialog closes.
        self.open_settings()
        self.app.session.find(".modal input[type='text']").click()
        press(self.app, CONTROL, "a")
        press(self.app, BACKSPACE)
        button(self.app, "Guardar").click()
        wait_until(self.app, "return document.querySelector('.modal') === null", what="the dialog to close")
        self.assertFalse(self.app.session.run(
            "return [...document.querySelectorAll('button')].some((b) => b.textContent === 'Abrir en herramienta externa')"))
        self.assertEqual(json.loads(self.app.session.run("return localStorage.getItem('dorlemix.settings')")),
                         {"theme": "light", "lang": "es", "externalTool": ""})

    def test_about_shows_the_version_and_checks_for_updates(self):
        reload_page(self.app, {"dorlemix.settings": "{}"}, remove=["dorlemix.wc"])
        self.app.session.find("header [title='Acerca de']").click()
        wait_until(self.app, "return document.querySelector('.modal.about') !== null", what="the About dialog")
        wait_until(self.app, "return document.querySelector('.modal.about .muted').textContent === 'Versión 0.5.4'",
                   what="the version")
        self.assertEqual(modal_title(self.app), "Velmo")
        self.assertEqual(text_of(self.app, ".about-credit .linklike"), "dorlemix.com")
        # A finished check shows one outcome: the header's update button, "up to date" when the
        # endpoint answered without an update, or, when nothing answered it (as here, offline), that
        # the check could not be made; a failed start-up check says nothing.
        for what in ("the start-up check to end", "the manual check to end"):
            wait_until(self.app, """
                const check = [...document.querySelectorAll('.modal.about button')]
                  .find((b) => b.textContent === 'Buscar actualizaciones');
                return check && !check.disabled;""", timeout=60, what=what)
            about = text_of(self.app, ".modal.about")
            outcomes = ["Estás en la última versión." in about,
                        "No se ha podido comprobar si hay actualizaciones. Inténtalo más tarde." in about,
                        self.app.session.run("return !!document.querySelector('.update-btn')")]
            if what.startswith("the start-up"):
                self.assertFalse(outcomes[1])
                self.assertLessEqual(sum(outcomes), 1)
                button(self.app, "Buscar actualizaciones").click()
            else:
                self.assertEqual(sum(outcomes), 1, about)
        screenshot(self.app, "dialogs-about")
        # A click inside never closes; a click on the overlay does.
        self.app.session.find(".modal.about h2").click()
        self.assertIsNotNone(text_of(self.app, ".modal.about"))
        self.app.session.run("document.querySelector('.modal-overlay').dispatchEvent(new MouseEvent('click', {bubbles: true}))")
        wait_until(self.app, "return document.querySelector('.modal') === null", what="the overlay click to close it")


if __name__ == "__main__":
    unittest.main(verbosity=2)
