"""Real repositories and working copies for the page's end-to-end tests: svnadmin, svn and an
svnserve on 127.0.0.1 that refuses anonymous access. Every svn run here uses its own config
folder, so no test reads or writes a real credential store."""

import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time


class Sandbox:
    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="velmo-e2e-")
        self.config = os.path.join(self.root, "svn-config")
        os.makedirs(self.config)
        self.servers = []

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def svn(self, *args, cwd=None):
        env = dict(os.environ, HOME=self.root, LC_ALL="C.UTF-8")
        done = subprocess.run(["svn", "--config-dir", self.config, "--non-interactive", *args],
                              cwd=cwd, env=env, capture_output=True, text=True)
        if done.returncode != 0:
            raise RuntimeError(f"svn {' '.join(args)} failed: {done.stderr}")
        return done.stdout

    def create_repo(self, name, files):
        """A repository whose first revision holds `files` ({relative path: text})."""
        repo = self.path(name)
        subprocess.run(["svnadmin", "create", repo], check=True)
        seed = self.path(name + "-seed")
        for rel, text in files.items():
            full = os.path.join(seed, rel)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
        self.svn("import", "-m", "Primera versión", seed, "file://" + repo)
        return repo

    def checkout(self, url, name, *extra):
        wc = self.path(name)
        self.svn("checkout", *extra, url, wc)
        return wc

    def status_count(self, wc):
        """Entries that `svn status` lists for the working copy, as the app's status list has them."""
        return self.svn("status", "--xml", wc).count("<entry")

    def serve(self, repo, users, anon="none", realm="Velmo e2e"):
        """svnserve on a free 127.0.0.1 port with the given anonymous access; `users`
        ({name: password}) may write. Stopped by pid in close()."""
        conf = os.path.join(repo, "conf")
        with open(os.path.join(conf, "svnserve.conf"), "w") as f:
            f.write(f"[general]\nanon-access = {anon}\nauth-access = write\npassword-db = passwd\nrealm = {realm}\n")
        with open(os.path.join(conf, "passwd"), "w") as f:
            f.write("[users]\n" + "".join(f"{u} = {p}\n" for u, p in users.items()))
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        server = subprocess.Popen(["svnserve", "--foreground", "-d", "--listen-host", "127.0.0.1",
                                   "--listen-port", str(port), "-r", repo],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.servers.append(server)
        deadline = time.monotonic() + 10
        while True:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                if time.monotonic() > deadline or server.poll() is not None:
                    raise RuntimeError("svnserve did not start")
                time.sleep(0.05)
        return f"svn://127.0.0.1:{port}"

    def close(self):
        for server in self.servers:
            if server.poll() is None:
                server.send_signal(signal.SIGTERM)
                try:
                    server.wait(10)
                except subprocess.TimeoutExpired:
                    server.kill()
                    server.wait()
        shutil.rmtree(self.root, ignore_errors=True)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
