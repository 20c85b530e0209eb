"""A password typed for one server reaches only that server, in the real app: a pair given through
the credentials prompt for an svnserve working copy is never sent to another server (the
emulated plugin directory's Apache, which asks for a password on every request and logs each
request's Authorization header) by the Export dialog or by the destination check of a branch copy,
and after a reload of the page it is gone, so neither a file:// commit nor the svnserve server sees
it. The app's svn keeps no password of its own (store-passwords = no), so only the session's pair
can authenticate anything. Screenshots go to artifacts/e2e/."""

import base64
import os
import shutil
import tempfile
import unittest

from harness import Velmo
from page import button, labelled_input, menu_entry, reload_page, screenshot, text_of, wait_until
from sandbox import Sandbox, write
from wp_server import PluginServer, svn_config

USER, PASSWORD = "ana", "pw-ana-A"
PAIR_HEADER = "Basic " + base64.b64encode(f"{USER}:{PASSWORD}".encode()).decode()


class CredentialScope(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.box = Sandbox()
        repo = cls.box.create_repo("a", {"trunk/readme.txt": "hola\n"})
        cls.url_a = cls.box.serve(repo, {USER: PASSWORD})
        cls.creds = ("--username", USER, "--password", PASSWORD, "--no-auth-cache")
        cls.wc_a = cls.box.checkout(cls.url_a + "/trunk", "wc-a", *cls.creds)
        other = cls.box.checkout(cls.url_a + "/trunk", "wc-a-other", *cls.creds)
        write(os.path.join(other, "readme.txt"), "hola de nuevo\n")
        cls.box.svn("commit", *cls.creds, "-m", "Segunda", other)
        cls.local_repo = cls.box.create_repo("local", {"a.txt": "uno\n"})
        cls.wc_local = cls.box.checkout("file://" + cls.local_repo, "wc-local")
        cls.apache = PluginServer("privado", users={"autor": "clave"}, trunk={"readme.txt": "x\n"},
                                  anonymous_reads=False).__enter__()
        cls.home = tempfile.mkdtemp(prefix="velmo-e2e-credentials-home-")
        svn_config(os.path.join(cls.home, ".subversion"), cls.apache.port, store_passwords=False)
        cls.app = Velmo(home=cls.home).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.app.__exit__(None, None, None)
        shutil.rmtree(cls.home, ignore_errors=True)
        cls.apache.close()
        cls.box.close()

    def wait_prompt(self):
        wait_until(self.app, "const h = document.querySelector('.modal h2'); return h && h.textContent === 'Autenticación'",
                   what="the credentials prompt")

    def prompt_fields(self):
        return self.app.session.run("return [...document.querySelectorAll('.modal input')].map(i => i.value)")

    def test_the_pair_reaches_only_its_server_and_not_after_a_reload(self):
        reload_page(self.app, {"dorlemix.wc": self.wc_a})
        wait_until(self.app, "return document.querySelector('.repo-line') !== null", what="the working copy")

        # A wrong password: the repeat fails, the next Update asks again with the user name kept.
        self.app.session.find("[title='Update']").click()
        self.wait_prompt()
        self.app.session.find(".modal input[type='text']").type(USER)
        self.app.session.find(".modal input[type='password']").type("mal")
        self.app.session.find(".modal button.primary").click()
        wait_until(self.app, "return document.querySelector('.modal') === null && "
                             "document.querySelector('.banner.error') !== null", what="the refused repeat")
        self.app.session.find("[title='Update']").click()
        self.wait_prompt()
        self.assertEqual(self.prompt_fields(), [USER, ""])
        screenshot(self.app, "credentials-prompt-again")
        self.app.session.find(".modal input[type='password']").type(PASSWORD)
        self.app.session.find(".modal button.primary").click()
        wait_until(self.app, "return document.querySelector('.modal') === null && "
                             "document.querySelector('.repo-line').textContent.endsWith(' · r2')",
                   what="the repeated update to reach r2")
        self.assertIsNone(text_of(self.app, ".banner"))

        # Export from the other server: it asks, and is sent nothing.
        menu_entry(self.app, "Export…")
        source = labelled_input(self.app, "Origen")
        source.clear()
        source.type(self.apache.url + "/trunk")
        labelled_input(self.app, "Carpeta destino").type(self.box.path("exportado"))
        button(self.app, "Export").click()
        wait_until(self.app, "return document.querySelector('.banner.error') !== null", what="the refused export")
        self.assertFalse(os.path.exists(self.box.path("exportado", "readme.txt")))
        button(self.app, "Cancelar").click()
        self.assertEqual(self.apache.authorizations(), [])

        # A tag whose destination is on the other server: neither the destination check nor the
        # copy sends the pair there.
        self.app.session.run("""
            const b = [...document.querySelectorAll('nav.tabs button')].find(b => b.textContent.startsWith('Ramas'));
            b.click();""")
        wait_until(self.app, "return document.querySelectorAll('.tool-card').length === 3", what="the branch cards")
        destination = labelled_input(self.app, "Destino (URL)", ".tool-card")
        destination.clear()
        destination.type(self.apache.url + "/tags/9.9")
        labelled_input(self.app, "Mensaje", ".tool-card").type("Tag en otro servidor")
        button(self.app, "Crear", ".tool-card").click()
        # The copy itself fails: svnmucc refuses a copy between two repositories outright (a banner),
        # svn's copy would be refused for want of credentials (they stay A's alone: the prompt asks).
        wait_until(self.app, "return document.querySelector('.modal input[type=\"password\"]') !== null || "
                             "document.querySelector('.banner.error') !== null", what="the refused copy")
        if self.app.session.run("return document.querySelector('.modal') !== null"):
            button(self.app, "Cancelar").click()
        self.assertNotIn(PAIR_HEADER, self.apache.authorizations())
        self.assertEqual(self.apache.authorizations(), [])

        # Still held for its own server.
        held = self.app.invoke("svn_log", {"path": self.wc_a, "limit": 5})
        self.assertTrue(held["ok"], held)

        # A reload (as Settings does after a language change) forgets what the pair was for: the back
        # end's pair is cleared before anything else is sent.
        reload_page(self.app, {"dorlemix.wc": self.wc_a})
        wait_until(self.app, "return document.querySelector('.repo-line') !== null", what="the working copy again")
        after = self.app.invoke("svn_log", {"path": self.wc_a, "limit": 5})
        self.assertFalse(after["ok"], after)
        self.assertIn("E170001", after["error"])

        write(os.path.join(self.wc_local, "a.txt"), "dos\n")
        committed = self.app.invoke("svn_commit", {"paths": [self.wc_local], "message": "local"})
        self.assertTrue(committed["ok"], committed)
        author = self.box.svn("log", "-q", "-l1", "file://" + self.local_repo)
        self.assertNotIn(f"| {USER} |", author)
        self.assertEqual(self.apache.authorizations(), [])


if __name__ == "__main__":
    unittest.main()
