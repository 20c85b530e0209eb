"""The Debian package installed into a scratch root (dpkg --root, with its own empty package
database), its files where they belong, and its velmo started from there in the real window on a
private X display: the packaged executable knows that the package manager updates it.

Run: python3 tests/packaging/deb_test.py PACKAGE.deb   (tools/package-deb.sh makes it)
"""

import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
from harness import Velmo  # noqa: E402

PACKAGE = None
PACKAGE_MANAGER_TEXT = "Velmo se instaló con un paquete del sistema: actualiza con el gestor de paquetes."


def field(name):
    return subprocess.run(["dpkg-deb", "-f", PACKAGE, name], check=True, capture_output=True, text=True).stdout.strip()


class InstalledPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="velmo-deb-root-")
        for folder in ("var/lib/dpkg/info", "var/lib/dpkg/updates"):
            os.makedirs(os.path.join(cls.root, folder))
        open(os.path.join(cls.root, "var/lib/dpkg/status"), "w").close()
        # The scratch root holds no other package: the dependencies are the host's.
        installed = subprocess.run(["dpkg", f"--root={cls.root}", "--force-depends", "--force-script-chrootless", "-i",
                                    PACKAGE], capture_output=True, text=True)
        if installed.returncode != 0:
            raise RuntimeError(f"dpkg --root -i failed:\n{installed.stdout}{installed.stderr}")
        cls.listed = subprocess.run(["dpkg", f"--root={cls.root}", "-L", "velmo"], check=True, capture_output=True,
                                    text=True).stdout.split()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def test_files_are_where_they_belong(self):
        expected = {
            "/usr/bin/velmo": 0o755,
            "/usr/share/applications/com.dorlemix.velmo.desktop": 0o644,
            "/usr/share/icons/hicolor/32x32/apps/velmo.png": 0o644,
            "/usr/share/icons/hicolor/128x128/apps/velmo.png": 0o644,
            "/usr/share/icons/hicolor/256x256/apps/velmo.png": 0o644,
            "/usr/share/velmo/installed-by-package-manager": 0o644,
        }
        files = sorted(p for p in self.listed if os.path.isfile(self.root + p))
        self.assertEqual(files, sorted([*expected, "/usr/share/doc/velmo/copyright"]))
        for path, mode in expected.items():
            info = os.stat(self.root + path)
            self.assertEqual(stat.S_IMODE(info.st_mode), mode, path)
            self.assertEqual((info.st_uid, info.st_gid), (0, 0), path)
        with open(self.root + "/usr/share/applications/com.dorlemix.velmo.desktop", encoding="utf-8") as f:
            entry = f.read().splitlines()
        for line in ("[Desktop Entry]", "Type=Application", "Name=Velmo", "Exec=velmo", "Icon=velmo"):
            self.assertIn(line, entry)
        with open(self.root + "/usr/share/icons/hicolor/256x256/apps/velmo.png", "rb") as f:
            png = f.read(24)
        self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual((int.from_bytes(png[16:20], "big"), int.from_bytes(png[20:24], "big")), (256, 256))

    def test_depends_on_what_the_app_runs_with(self):
        depends = [d.strip().split(" ")[0] for d in field("Depends").split(",")]
        for package in ("libgtk-3-0", "libwebkit2gtk-4.1-0", "libsodium23", "libcurl4", "libbrotli1", "subversion", "ca-certificates"):
            self.assertIn(package, depends)
        with open(os.path.join(REPO, "CMakeLists.txt"), encoding="utf-8") as f:
            version = next(line for line in f if line.startswith("project(velmo VERSION")).split()[2]
        self.assertEqual(field("Version"), version)

    def test_packaged_velmo_starts_and_leaves_updates_to_the_package_manager(self):
        # The page checks for updates as it starts: the packaged build's endpoint is the maker's
        # server, so its requests go to a proxy on the loopback that refuses them.
        refused = {"https_proxy": "http://127.0.0.1:9", "HTTPS_PROXY": "http://127.0.0.1:9", "no_proxy": "",
                   "NO_PROXY": ""}
        with Velmo(app=self.root + "/usr/bin/velmo", extra_env=refused) as app:
            self.assertEqual(app.session.run("return document.title"), "Velmo")
            self.assertEqual(app.invoke("plugin:app|version"), {"ok": True, "value": field("Version")})
            installed = app.invoke("plugin:updater|download_and_install", {"rid": 1, "onEvent": "__CHANNEL__:1"})
            self.assertEqual(installed, {"ok": False, "error": PACKAGE_MANAGER_TEXT, "type": "string"})
            app.screenshot("packaged-velmo")


if __name__ == "__main__":
    PACKAGE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
