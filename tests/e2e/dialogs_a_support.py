"""An Apache with mod_dav_svn on 127.0.0.1 that answers for the WordPress plugin directory's host
name, and the svn configuration of the app's HOME that reaches it: a proxy setting for that one
host (svn sends the full URL to the proxy, and Apache serves it as its own), plain-text passwords
kept in svn's store. Apache is started and stopped by its pid."""

import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time

PLUGIN_HOST = "plugins.svn.wordpress.org"
MODULES = "/usr/lib/apache2/modules"

PLUGIN_FILES = {
    "trunk/plugin.php": "<?php\n/* Plugin Name: Mi plugin */\n",
    "trunk/inc/util.php": "<?php\n",
    "trunk/readme.txt": "=== Mi plugin ===\nStable tag: 1.0\n",
    "assets/icon-128x128.png": "png\n",
    "tags/1.0/plugin.php": "<?php\n/* 1.0 */\n",
    "tags/1.0/readme.txt": "=== Mi plugin ===\n",
}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class PluginServer:
    """Serves one plugin repository at http://plugins.svn.wordpress.org/mi-plugin (through the proxy)."""

    def __init__(self, parent):
        self.root = tempfile.mkdtemp(prefix="apache-", dir=parent)
        self.repo = os.path.join(self.root, "mi-plugin")
        subprocess.run(["svnadmin", "create", self.repo], check=True)
        seed = os.path.join(self.root, "seed")
        for rel, text in PLUGIN_FILES.items():
            full = os.path.join(seed, rel)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
        subprocess.run(["svn", "import", "-q", "--config-dir", os.path.join(self.root, "cfg"), "-m", "Primera",
                        seed, "file://" + self.repo], check=True, env=dict(os.environ, HOME=self.root))
        self.port = free_port()
        conf = os.path.join(self.root, "httpd.conf")
        with open(conf, "w") as f:
            f.write(f"""ServerRoot {self.root}
ServerName {PLUGIN_HOST}
Listen 127.0.0.1:{self.port}
PidFile {self.root}/httpd.pid
ErrorLog {self.root}/error.log
LoadModule mpm_prefork_module {MODULES}/mod_mpm_prefork.so
LoadModule authz_core_module {MODULES}/mod_authz_core.so
LoadModule dav_module {MODULES}/mod_dav.so
LoadModule dav_svn_module {MODULES}/mod_dav_svn.so
<Location /mi-plugin>
  DAV svn
  SVNPath {self.repo}
  Require all granted
</Location>
""")
        # Its own session: on shutdown the prefork parent signals its whole process group.
        self.proc = subprocess.Popen(["/usr/sbin/apache2", "-f", conf, "-DFOREGROUND"], start_new_session=True,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 15
        while True:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                break
            except OSError:
                if time.monotonic() > deadline or self.proc.poll() is not None:
                    self.stop()
                    raise RuntimeError("apache2 did not start")
                time.sleep(0.05)

    def stop(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(15)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc = None
        shutil.rmtree(self.root, ignore_errors=True)


def write_svn_config(home, proxy_port):
    """svn's configuration in the app's HOME: no keyring, plain-text passwords kept, and the plugin
    directory's host reached through the local Apache."""
    folder = os.path.join(home, ".subversion")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "config"), "w") as f:
        f.write("[auth]\npassword-stores =\n")
    with open(os.path.join(folder, "servers"), "w") as f:
        f.write("[groups]\nwordpress = " + PLUGIN_HOST + "\n\n"
                "[global]\nstore-passwords = yes\nstore-plaintext-passwords = yes\n\n"
                f"[wordpress]\nhttp-proxy-host = 127.0.0.1\nhttp-proxy-port = {proxy_port}\n")
