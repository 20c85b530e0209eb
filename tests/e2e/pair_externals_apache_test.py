"""The in-memory pair and svn:externals over http, where the password itself shows: two Apache +
mod_dav_svn servers on loopback (wp_server.PluginServer, reached by their own 127.0.0.1 ports),
both asking for a password on every request and both knowing the same user with the same password.
Their access logs record each request's Authorization header. Velmo's commands run through
velmo-invoke in a temp HOME whose svn keeps no password; a pair set for A must never reach B.
"""

import base64
import json
import os
import shutil
import subprocess
import tempfile
import unittest

from wp_server import PluginServer

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
INVOKE = os.environ.get("VELMO_INVOKE", os.path.join(ROOT, "build", "tests", "tools", "velmo-invoke"))
USER, PASSWORD = "ana", "pw-only-for-a"
BASIC = "Basic " + base64.b64encode(f"{USER}:{PASSWORD}".encode()).decode()
LEFT_OUT = "No se han descargado las externals de otros servidores"


class Invoke:
    """One velmo-invoke session: each call waits for its answer, so they run one after another."""

    def __init__(self, home):
        env = dict(os.environ, HOME=home, LC_ALL="C.UTF-8")
        self.proc = subprocess.Popen([INVOKE], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True)
        self.count = 0

    def call(self, cmd, **args):
        self.count += 1
        self.proc.stdin.write(json.dumps({"id": self.count, "cmd": cmd, "args": args}) + "\n")
        self.proc.stdin.flush()
        return json.loads(self.proc.stdout.readline())

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=120)
        self.proc.stdout.close()


def direct(server, path):
    return f"http://127.0.0.1:{server.port}/{server.plugin}/{path}"


class PairAndExternalsOverHttp(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="velmo-e2e-pairext-")
        config = os.path.join(self.home, ".subversion")
        os.makedirs(config)
        with open(os.path.join(config, "servers"), "w") as f:
            f.write("[global]\nhttp-timeout = 60\nstore-passwords = no\nstore-auth-creds = no\n")
        with open(os.path.join(config, "config"), "w") as f:
            f.write("[auth]\npassword-stores =\n")
        self.a = PluginServer("plug-a", users={USER: PASSWORD}, anonymous_reads=False).start()
        self.b = PluginServer("plug-b", users={USER: PASSWORD}, anonymous_reads=False).start()
        self.invoke = Invoke(self.home)
        answer = self.invoke.call("svn_set_credentials", username=USER, password=PASSWORD,
                                  server=f"http://127.0.0.1:{self.a.port}")
        self.assertIn("ok", answer)

    def tearDown(self):
        self.invoke.close()
        self.a.close()
        self.b.close()
        shutil.rmtree(self.home, ignore_errors=True)

    def set_externals(self, value):
        """A commit on A, by its author, that sets trunk's svn:externals."""
        subprocess.run(["svnmucc", "--config-dir", self.a.config, "--non-interactive", "-m", "externals",
                        "--username", USER, "--password", PASSWORD, "propset", "svn:externals", value,
                        self.a.url + "/trunk"], env=dict(os.environ, HOME=self.a.root), check=True,
                       capture_output=True)

    def test_externals_on_a_are_fetched_with_the_pair_and_b_never_sees_it(self):
        self.set_externals("^/plug-a/assets ext-a\n")
        wc = os.path.join(self.home, "wc")
        answer = self.invoke.call("svn_checkout", url=direct(self.a, "trunk"), dir=wc)
        self.assertIn("ok", answer, answer)
        self.assertTrue(os.path.isdir(os.path.join(wc, "ext-a")), answer)
        self.assertNotIn(LEFT_OUT, answer["ok"])

        # A later commit adds an external on B: it arrives in the update, which leaves it out.
        self.set_externals(f"^/plug-a/assets ext-a\n{direct(self.b, 'trunk')} ext-b\n")
        answer = self.invoke.call("svn_update", path=wc)
        self.assertIn("ok", answer, answer)
        self.assertNotIn(BASIC, self.b.authorizations(), "B was sent the pair")
        self.assertIn(LEFT_OUT, answer["ok"])
        self.assertIn("ext-b", answer["ok"])
        self.assertFalse(os.path.exists(os.path.join(wc, "ext-b")))

        exported = os.path.join(self.home, "exported")
        answer = self.invoke.call("svn_export", src=direct(self.a, "trunk"), dst=exported)
        self.assertIn("ok", answer, answer)
        self.assertIn(LEFT_OUT, answer["ok"])
        self.assertFalse(os.path.exists(os.path.join(exported, "ext-b")))

        self.assertIn(BASIC, self.a.authorizations(), "A was sent the pair")
        self.assertNotIn(BASIC, self.b.authorizations(), "B was sent the pair")


if __name__ == "__main__":
    unittest.main()
