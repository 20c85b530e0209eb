"""The WordPress plugin directory's Subversion server, emulated on loopback: Apache with mod_dav_svn
serving one repository at "/", anonymous reads allowed and writes behind Basic authentication.

Clients reach it through svn's proxy setting (`http-proxy-host`/`http-proxy-port` in the `servers`
file of their config folder), so working copies keep the real URL
`http://plugins.svn.wordpress.org/<plugin>`: svn sends the absolute URL in the request line and the
virtual host named plugins.svn.wordpress.org answers it. Apache runs in the foreground with its own
config, pid and log files under a temp folder and is started and stopped by its pid.
"""

import os
import pwd
import re
import grp
import shutil
import signal
import socket
import subprocess
import tempfile
import time

HOST = "plugins.svn.wordpress.org"
MODULES = "/usr/lib/apache2/modules"
APACHE = shutil.which("apache2") or "/usr/sbin/apache2"


def _free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def svn_config(folder, proxy_port, store_passwords=True):
    """An svn config folder that sends every http request through the emulated server and keeps
    passwords in its own plain-text store (never a desktop keyring), or with store_passwords=False
    keeps nothing at all."""
    os.makedirs(folder, exist_ok=True)
    store = ("store-passwords = yes\nstore-plaintext-passwords = yes\n" if store_passwords
             else "store-passwords = no\nstore-auth-creds = no\n")
    with open(os.path.join(folder, "servers"), "w") as f:
        f.write("[global]\n"
                "http-proxy-host = 127.0.0.1\n"
                f"http-proxy-port = {proxy_port}\n"
                "http-timeout = 60\n" + store)
    with open(os.path.join(folder, "config"), "w") as f:
        f.write("[auth]\npassword-stores =\n\n[miscellany]\nenable-auto-props = no\n")
    return folder


class PluginServer:
    """`with PluginServer("mi-plugin", users={"ana": "pw"}) as server:` then server.url,
    server.svn(...) (as the author, anonymous unless given --username), server.stop().
    `anonymous_reads=False` asks for a password on reads too. The access log records each request's
    Authorization header (`authorizations()`)."""

    def __init__(self, plugin, users, trunk=None, tags=(), authz=None, anonymous_reads=True):
        self.plugin = plugin
        self.authz = authz
        self.anonymous_reads = anonymous_reads
        self.users = dict(users)
        self.trunk = dict(trunk or {})
        self.tags = list(tags)
        self.root = tempfile.mkdtemp(prefix="velmo-e2e-wpsvn-")
        os.chmod(self.root, 0o755)  # Apache's children may run as another user
        self.repo = os.path.join(self.root, "repo")
        self.port = None
        self.proc = None
        self.config = svn_config(os.path.join(self.root, "svn-config"), 0)

    @property
    def url(self):
        return f"http://{HOST}/{self.plugin}"

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def _run_as(self):
        """Apache switches to an unprivileged user when started as root; otherwise it stays the
        current user."""
        if os.geteuid() != 0:
            return pwd.getpwuid(os.getuid()).pw_name, grp.getgrgid(os.getgid()).gr_name
        for user in ("nobody", "www-data"):
            try:
                entry = pwd.getpwnam(user)
                return user, grp.getgrgid(entry.pw_gid).gr_name
            except KeyError:
                continue
        raise RuntimeError("no unprivileged user for Apache")

    def start(self):
        subprocess.run(["svnadmin", "create", self.repo], check=True)
        self._seed()
        htpasswd = os.path.join(self.root, "htpasswd")
        for n, (user, password) in enumerate(self.users.items()):
            subprocess.run(["htpasswd", "-B", "-i"] + (["-c"] if n == 0 else []) + [htpasswd, user],
                           input=password.encode(), check=True, capture_output=True)
        if not self.users:
            open(htpasswd, "w").close()
        user, group = self._run_as()
        if os.geteuid() == 0:
            entry = pwd.getpwnam(user)
            for base, dirs, files in os.walk(self.repo):
                for name in dirs + files:
                    os.chown(os.path.join(base, name), entry.pw_uid, entry.pw_gid)
            os.chown(self.repo, entry.pw_uid, entry.pw_gid)
        self.port = _free_port()
        svn_config(self.config, self.port)
        conf = os.path.join(self.root, "httpd.conf")
        modules = ["mpm_prefork", "authn_core", "authz_core", "authn_file", "authz_user", "auth_basic",
                   "dav", "dav_svn"] + (["authz_svn"] if self.authz is not None else [])
        authz_line = ""
        if self.authz is not None:
            self.set_authz(self.authz)
            authz_line = f'    AuthzSVNAccessFile "{self.root}/authz"\n'
        access = ("    <LimitExcept GET PROPFIND OPTIONS REPORT>\n      Require valid-user\n    </LimitExcept>"
                  if self.anonymous_reads else "    Require valid-user")
        with open(conf, "w") as f:
            f.write("".join(f"LoadModule {m}_module {MODULES}/mod_{m}.so\n" for m in modules))
            f.write(f"""
ServerRoot "{self.root}"
ServerName 127.0.0.1
Listen 127.0.0.1:{self.port}
PidFile "{self.root}/httpd.pid"
ErrorLog "{self.root}/error.log"
LogLevel warn
LogFormat "%h %m %U %>s %{{Host}}i %v \\"%{{Authorization}}i\\"" velmo
CustomLog "{self.root}/access.log" velmo
User {user}
Group {group}
StartServers 2
MinSpareServers 1
MaxSpareServers 4
Mutex file:{self.root}
DefaultRuntimeDir "{self.root}"
<VirtualHost 127.0.0.1:{self.port}>
  ServerName {HOST}
  <Location />
    DAV svn
    SVNPath "{self.repo}"
    AuthType Basic
    AuthName "WordPress.org plugin directory (e2e)"
    AuthUserFile "{htpasswd}"
{authz_line}{access}
  </Location>
</VirtualHost>
""")
        self.log = open(os.path.join(self.root, "stderr.log"), "wb")
        # Its own process group: on shutdown Apache signals its whole group to end its children.
        self.proc = subprocess.Popen([APACHE, "-f", conf, "-DFOREGROUND"], stdout=self.log, stderr=subprocess.STDOUT,
                                     start_new_session=True)
        deadline = time.monotonic() + 15
        while True:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                break
            except OSError:
                if self.proc.poll() is not None or time.monotonic() > deadline:
                    raise RuntimeError("Apache did not start: " + self.error_log())
                time.sleep(0.05)
        return self

    def _seed(self):
        """The plugin directory's layout, written straight into the repository before Apache
        serves it: <plugin>/trunk with `trunk` ({path: bytes or text}), tags/<t> copied from it
        for each of `tags`, and an empty assets folder."""
        seed = os.path.join(self.root, "seed")
        for folder in ("trunk", "tags", "assets"):
            os.makedirs(os.path.join(seed, folder), exist_ok=True)
        for rel, data in self.trunk.items():
            full = os.path.join(seed, "trunk", rel)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "wb") as f:
                f.write(data if isinstance(data, bytes) else data.encode())
        local = f"file://{self.repo}/{self.plugin}"
        self.svn("import", "-m", "Plugin directory layout", seed, local)
        for tag in self.tags:
            self.svn("copy", "-m", f"Tagging {tag}", local + "/trunk", f"{local}/tags/{tag}")
        shutil.rmtree(seed)

    def set_authz(self, rules):
        """Path rules for mod_authz_svn (svn's authz file format); the server reads them again
        on the next request."""
        with open(os.path.join(self.root, "authz"), "w") as f:
            f.write(rules)

    def authorizations(self):
        """The Authorization header of every request logged so far that carried one."""
        try:
            with open(os.path.join(self.root, "access.log"), errors="replace") as f:
                lines = f.read().splitlines()
        except OSError:
            return []
        found = [re.search(r'"([^"]*)"$', line) for line in lines]
        return [m.group(1) for m in found if m and m.group(1) != "-"]

    def error_log(self):
        text = ""
        for name in ("stderr.log", "error.log"):
            try:
                with open(os.path.join(self.root, name), errors="replace") as f:
                    text += f.read()
            except OSError:
                pass
        return text

    def svn(self, *args, cwd=None, config=None, check=True):
        """The author's own svn, through the proxy setting, never interactive."""
        env = dict(os.environ, HOME=self.root, LC_ALL="C.UTF-8")
        done = subprocess.run(["svn", "--config-dir", config or self.config, "--non-interactive", *args],
                              cwd=cwd, env=env, capture_output=True, text=True)
        if check and done.returncode != 0:
            raise RuntimeError(f"svn {' '.join(args)} failed: {done.stderr}")
        return done if not check else done.stdout

    def store_credentials(self, config, user, password):
        """Leaves `user`'s password in the svn store of `config` the way svn itself does after an
        authenticated request: a directory creation that the server authenticates and then refuses
        (trunk exists), so nothing is committed."""
        env = dict(os.environ, HOME=self.root, LC_ALL="C.UTF-8")
        done = subprocess.run(["svn", "--config-dir", config, "--non-interactive", "mkdir", "-m", "login",
                               "--username", user, "--password-from-stdin", self.url + "/trunk"],
                              input=password + "\n", env=env, capture_output=True, text=True)
        if "E160020" not in done.stderr:
            raise RuntimeError("the server did not authenticate the author: " + done.stderr)

    def ls(self, path=""):
        """Names under <plugin>/<path> on the server, anonymously, or None when it does not exist."""
        done = self.svn("ls", f"{self.url}/{path}".rstrip("/"), check=False)
        return done.stdout.splitlines() if done.returncode == 0 else None

    def log_messages(self):
        """Every commit message of the repository, oldest first."""
        out = self.svn("log", "--xml", "-r", "1:HEAD", f"file://{self.repo}")
        return [m.replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">")
                for m in re.findall(r"<msg>(.*?)</msg>", out, re.S)]

    def stop(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(15)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(5)
        self.proc = None
        if getattr(self, "log", None):
            self.log.close()
            self.log = None

    def close(self):
        self.stop()
        shutil.rmtree(self.root, ignore_errors=True)


FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "wp_plugin")


def png(width, height, rgb=(10, 108, 255)):
    """A small valid PNG image (binary content for the binary-file cases)."""
    import struct
    import zlib

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)

    rows = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def plugin_source(dest):
    """The folder the author develops in: the fixture (header 1.0.0, readme, .distignore, includes/,
    tests/), plus images/logo@2x.png and a .git folder, which never ships."""
    shutil.copytree(FIXTURE, dest)
    os.makedirs(os.path.join(dest, "images"))
    with open(os.path.join(dest, "images", "logo@2x.png"), "wb") as f:
        f.write(png(4, 4))
    os.makedirs(os.path.join(dest, ".git"))
    with open(os.path.join(dest, ".git", "HEAD"), "w") as f:
        f.write("ref: refs/heads/main\n")
    return dest


def released_trunk():
    """What the server's trunk holds before the release: version 0.9.0 with a file the new version
    dropped."""
    with open(os.path.join(FIXTURE, "mi-plugin.php")) as f:
        main = f.read().replace("Version: 1.0.0", "Version: 0.9.0").replace(
            "require_once __DIR__ . '/includes/class-ajustes.php';\n", "")
    with open(os.path.join(FIXTURE, "readme.txt")) as f:
        readme = f.read().replace("Stable tag: 1.0.0", "Stable tag: 0.9.0")
    with open(os.path.join(FIXTURE, "includes", "class-saludo.php")) as f:
        saludo = f.read()
    return {"mi-plugin.php": main, "readme.txt": readme, "includes/class-saludo.php": saludo,
            "antiguo.php": "<?php\n// Código de la 0.9.0 que ya no se usa.\n"}
