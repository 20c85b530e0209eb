#!/usr/bin/env python3
"""velmo.exe under Wine with the stand-in WebView2 runtime (tests/windows/webview2_standin).

Run by tools/test.d/41-windows-shell.sh inside its throw-away Wine prefix (WINEPREFIX set, Wine's
null graphics driver). Each case lays out a folder with velmo.exe (and the stand-in where the case
puts it), writes the scene the stand-in plays, runs the executable and reads the stand-in's log.
  shell_test.py BUILD_DIR UI_DIST ARTIFACTS [CASE...]
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
ORIGIN = "http://velmo.localhost"
RUNTIME_GUID = "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"

build, ui_dist, artifacts = sys.argv[1:4]
only = set(sys.argv[4:])
prefix = os.environ["WINEPREFIX"]
drive_c = os.path.join(prefix, "drive_c")
work = tempfile.mkdtemp(prefix="velmo-shell-test.")
failures = []


def check(condition, what, detail=""):
    if not condition:
        failures.append(f"{what}\n    {detail}" if detail else what)
        print(f"  FAIL {what}", flush=True)


def quiet(command, **kw):
    """Runs a Wine program to its end; its output goes to a file (Wine's helpers keep pipes open)."""
    with tempfile.TemporaryFile() as out:
        try:
            subprocess.run(command, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL, **kw)
        except subprocess.TimeoutExpired:
            pass
        out.seek(0)
        return out.read().decode("utf-8", "replace")


def winepath(path):
    """The Windows form of a Unix path: a fresh prefix maps Z: to /."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def reg(*args):
    quiet([WINE, "reg", *args])


def link_or_copy(source, target):
    os.makedirs(os.path.dirname(target), exist_ok=True)
    if os.path.exists(target):
        os.remove(target)
    try:
        os.link(source, target)
    except OSError:
        shutil.copyfile(source, target)


STANDIN = os.path.join(build, "tests/windows/standin/WebView2Loader.dll")
FAKE_SVN = os.path.join(build, "tests/windows/fake/svn.exe")


def crc(data):
    return f"{zlib.crc32(data):08x}"


class Case:
    """One folder with velmo.exe, one scene, one or more starts."""

    def __init__(self, name, exe="velmo.exe", loader=True):
        self.name = name
        self.folder = os.path.join(work, name)
        os.makedirs(self.folder)
        self.exe = os.path.join(self.folder, "velmo.exe")
        link_or_copy(os.path.join(build, exe) if exe == "velmo.exe" else os.path.join(build, "tests/windows", exe), self.exe)
        if loader:
            link_or_copy(STANDIN, os.path.join(self.folder, "WebView2Loader.dll"))
        self.log_path = os.path.join(self.folder, "log.txt")

    def run(self, scene, env=None, wait_all=False, timeout=90):
        with open(os.path.join(self.folder, "scene.txt"), "w") as f:
            f.write(scene.strip() + "\n")
        environment = dict(os.environ, VELMO_STANDIN_DIR=winepath(self.folder), **(env or {}))
        # Files, not pipes: Wine's own helper processes inherit the streams and outlive the app.
        stderr_path = os.path.join(self.folder, "stderr.txt")
        with open(stderr_path, "wb") as err:
            try:
                self.returncode = subprocess.run([WINE, self.exe], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                                 stderr=err, env=environment, timeout=timeout).returncode
            except subprocess.TimeoutExpired:
                self.returncode = "timed out"
                quiet([WINESERVER, "-k"])
        if wait_all:  # a restarted instance outlives the first
            self.wait_for_log("controller-close", 1, timeout)
        self.stderr = open(stderr_path, "rb").read().decode("utf-8", "replace")
        self.log = open(self.log_path, encoding="utf-8").read().splitlines() if os.path.exists(self.log_path) else []
        return self

    def wait_for_log(self, text, count, timeout):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if os.path.exists(self.log_path) and open(self.log_path, encoding="utf-8").read().count(text) >= count:
                return
            time.sleep(0.1)

    def posted(self):
        return [json.loads(line[5:]) for line in self.log if line.startswith("post ")]

    def answer(self, call_id):
        for message in self.posted():
            if message.get("id") == call_id:
                return message["answer"]
        return None

    def lines(self, start):
        return [line for line in self.log if line.startswith(start)]


def expected_type(key, data):
    if key.endswith(".svg"):
        return "image/svg+xml"
    if data.startswith(b"\x89PNG\r\n\x1a\n"):
        return "image/png"
    if data.startswith(b"\x00\x01\x00\x00\x00") or data.startswith(b"OTTO"):
        return "application/font-sfnt"
    return {"js": "text/javascript", "css": "text/css", "html": "text/html", "json": "application/json"}.get(
        key.rsplit(".", 1)[-1], "text/html")


def embedded_files():
    files = {}
    for folder, dirs, names in os.walk(ui_dist):
        dirs[:] = [d for d in dirs if not d.startswith(".")]
        for name in names:
            if name.startswith("."):
                continue
            path = os.path.join(folder, name)
            files["/" + os.path.relpath(path, ui_dist).replace(os.sep, "/")] = open(path, "rb").read()
    return files


def invoke(call_id, cmd, args=None):
    return f"message {call_id}:" + json.dumps({"kind": "invoke", "cmd": cmd, "args": args or {}})


# ---- the whole path with the loader beside the executable ----------------------------------------

def case_main():
    files = embedded_files()
    case = Case("main")
    # svn.exe shipped under the resource folder is the one svn_check runs (nothing on PATH).
    link_or_copy(FAKE_SVN, os.path.join(case.folder, "resources", "svn", "bin", "svn.exe"))
    requests = [f"request {ORIGIN}{key}" for key in sorted(files)]
    scene = "\n".join([
        "window",
        *requests,
        f"request {ORIGIN}/",
        f"request {ORIGIN}/settings",
        f"request {ORIGIN}/index.html?x=1#top",
        invoke(1, "plugin:app|version"),
        invoke(2, "plugin:process|exit"),
        "message 3:{this is not json",
        "message no number here",
        "json {\"kind\":\"invoke\",\"cmd\":\"plugin:app|version\"}",
        invoke(4, "svn_check"),
        invoke(5, "no_such_command"),
        f"message-from https://elsewhere.example/page {4 + 2}:" + json.dumps({"kind": "invoke", "cmd": "plugin:app|version", "args": {}}),
        # The configured updater answers (a check would go to the real endpoint, off loopback).
        invoke(7, "plugin:updater|download_and_install", {"onEvent": "__CHANNEL__:5"}),
        invoke(8, "plugin:window|set_size"),
        "wait \"id\":1,", "wait \"id\":2,", "wait \"id\":3,", "wait \"id\":4,", "wait \"id\":5,", "wait \"id\":6,",
        "wait \"id\":7,", "wait \"id\":8,",
        f"navigate {ORIGIN}/settings 1",
        "navigate https://example.com/ 1",
        "navigate file:///C:/windows/win.ini 0",
        "frame-navigate https://example.com/frame 0",
        # Requests the filter cannot answer from the table still get an answer of the shell's.
        f"request-unreadable {ORIGIN}/unreadable",
        "fail-response-now 0x8007000E",
        f"request {ORIGIN}/index.html?after-failure",
        "close",
    ])
    case.run(scene, env={"FAKE_SVN_OUT": "1.14.2\r\n"})
    log = case.log
    check(case.returncode == 0, "main: a normal close exits with 0", f"exit {case.returncode}, stderr {case.stderr!r}")
    check(any(l.startswith("entry loader module=") and l.endswith("com.dorlemix.velmo") for l in log),
          "main: the loader beside the executable creates the environment, data under LocalAppData\\com.dorlemix.velmo",
          "\n    ".join(case.lines("entry")))
    check(case.lines("controller ") == ["controller parent-visible=0"], "main: the window is hidden until the web view is ready")
    settings = [l for l in log if l.startswith("setting ")]
    check(settings == [
        "setting IsScriptEnabled=1", "setting IsWebMessageEnabled=1", "setting AreDefaultScriptDialogsEnabled=1",
        "setting IsStatusBarEnabled=0", "setting AreDevToolsEnabled=0", "setting AreDefaultContextMenusEnabled=0",
        "setting AreHostObjectsAllowed=0", "setting IsZoomControlEnabled=0", "setting IsBuiltInErrorPageEnabled=1"],
        "main: settings as configured", "\n    ".join(settings))
    check(case.lines("filter ") == [f"filter {ORIGIN}/* context=0"], "main: one resource filter for the app's origin")
    check(case.lines("script ")[:1] and case.lines("script ")[0].endswith("defines-global=1"), "main: the page script is added")
    order = [l.split(" ")[0] for l in log if l.split(" ")[0] in ("script", "script-added", "navigate")]
    check(order == ["script", "script-added", "navigate"], "main: the script is in place before the page loads",
          str(order))
    window = case.lines("window ")
    check(window and "title=Velmo visible=1 resizable=1 maximizable=1 minimizable=1" in window[0] and
          "min-client=860x600" in window[0] and "icon=32x32" in window[0] and "dpi-awareness=2" in window[0],
          "main: the window as configured, per-monitor DPI aware by its manifest",
          str(window))
    check(not case.lines("unexpected-slot"), "main: the shell calls only the slots the stand-in implements",
          "\n    ".join(case.lines("unexpected-slot")))

    responses = {}
    for line in case.lines("response "):
        parts = line.split(" ", 2)
        responses.setdefault(parts[1], parts[2])
    for key, data in sorted(files.items()):
        got = responses.get(ORIGIN + key, "none")
        want = f"status=200 reason=OK size={len(data)} crc={crc(data)} headers=Content-Type: {expected_type(key, data)}"
        check(got == want, f"main: {key} served from the embedded table", f"got {got}\n    want {want}")
    index = files["/index.html"]
    host_document = f"status=200 reason=OK size={len(index)} crc={crc(index)} headers=Content-Type: text/html"
    for path in ("/", "/settings", "/index.html?x=1#top"):
        check(responses.get(ORIGIN + path) == host_document, f"main: {path} answers the host document",
              str(responses.get(ORIGIN + path)))

    failure = "status=500 reason=Internal Server Error size=0 crc=00000000 headers="
    for path in ("/unreadable", "/index.html?after-failure"):
        check(responses.get(ORIGIN + path) == failure, f"main: {path} is answered with a 500 when no answer can be built",
              str(responses.get(ORIGIN + path)))

    check(case.answer(1) == [True, "0.5.4"], "main: plugin:app|version answered by id", str(case.answer(1)))
    check(case.answer(2) == [False, "Command plugin:process|exit not allowed"], "main: plugin:process|exit refused",
          str(case.answer(2)))
    check(case.answer(3) == [False, "malformed message from the page"], "main: a malformed message is answered by id",
          str(case.answer(3)))
    check(case.answer(4) == [True, "1.14.2"], "main: svn_check runs resources\\svn\\bin\\svn.exe", str(case.answer(4)))
    check(case.answer(5) == [False, "Command no_such_command not found"], "main: an unknown command", str(case.answer(5)))
    check(case.answer(6) == [False, "Command plugin:app|version not allowed from this page"],
          "main: a message from another origin is refused", str(case.answer(6)))
    check(case.answer(7) == [False, "invalid args `rid` for command `download_and_install`: expected a resource number"],
          "main: the updater service answers", str(case.answer(7)))
    check(case.answer(8) == [False, "Command plugin:window|set_size not allowed"], "main: a window change is refused",
          str(case.answer(8)))
    check(len(case.posted()) == 8, "main: nothing answers the message without an id or the non-text one",
          str(case.posted()))
    check(case.lines("navigation ") == [
        f"navigation {ORIGIN}/settings cancel=0", "navigation https://example.com/ cancel=1",
        "navigation file:///C:/windows/win.ini cancel=1"], "main: navigation stays on the app's origin",
        "\n    ".join(case.lines("navigation ")))
    check(case.lines("frame-navigation ") == ["frame-navigation https://example.com/frame cancel=1"],
          "main: a frame cannot leave the origin either")
    check(log[-2:] == ["closing", "controller-close"], "main: closing the window closes the web view", str(log[-2:]))


# ---- progress channel, restart ---------------------------------------------------------------------

def case_progress():
    case = Case("progress", exe="velmo_shell_progress.exe")
    case.run("\n".join([
        invoke(1, "plugin:updater|download_and_install", {"rid": 1, "onEvent": "__CHANNEL__:7"}),
        "wait \"id\":1,",
        "close",
    ]))
    got = case.posted()
    want = [{"callback": 7, "payload": {"index": i, "message": {"event": "Progress", "data": {"chunkLength": i + 1}}}}
            for i in range(3)] + [{"callback": 7, "payload": {"index": 3, "end": True}}, {"id": 1, "answer": [True, None]}]
    check(got == want, "progress: the channel's messages in order, then the answer", json.dumps(got))


def case_reload():
    """A reload while an answer is in flight: the new document numbers its calls from 1 again."""
    case = Case("reload")
    link_or_copy(FAKE_SVN, os.path.join(case.folder, "resources", "svn", "bin", "svn.exe"))
    wc = os.path.join(case.folder, "wc")
    os.makedirs(os.path.join(wc, ".svn"))
    # Every svn run waits until the scene has made the file "go".
    env = {"FAKE_SVN_OUT": "Updating '.':\r\nAt revision 5.\r\n", "FAKE_SVN_WAIT_FILE": winepath(os.path.join(case.folder, "go"))}
    case.run("\n".join([
        invoke(1, "svn_update", {"path": winepath(wc)}),
        f"navigate {ORIGIN}/ 0",
        invoke(1, "svn_info", {"path": winepath(wc)}),
        "touch go",
        "wait \"id\":1,",
        # The second update takes its turn on the working copy after the first one has answered.
        invoke(2, "svn_update", {"path": winepath(wc)}),
        "wait \"id\":2,",
        "close",
    ]), env=env)
    answers = [m for m in case.posted() if "id" in m]
    firsts = [m["answer"] for m in answers if m["id"] == 1]
    check(len(firsts) == 1 and firsts[0][0] is False,
          "reload: the new document's call 1 gets its own answer (svn_info's error), never the earlier update's",
          json.dumps(answers))
    check(case.answer(2) == [True, "Updating '.':\r\nAt revision 5.\r\n"],
          "reload: a call of the new document is answered", str(case.answer(2)))
    check(case.lines("navigation ") == [f"navigation {ORIGIN}/ cancel=0"], "reload: the reload is followed",
          "\n    ".join(case.lines("navigation ")))


def case_reload_progress():
    """Progress of a call made before a reload never reaches the new document's callback of that number."""
    case = Case("reload-progress", exe="velmo_shell_progress.exe")
    go, done = winepath(os.path.join(case.folder, "go")), winepath(os.path.join(case.folder, "done"))
    case.run("\n".join([
        invoke(1, "plugin:updater|download_and_install", {"rid": 1, "onEvent": "__CHANNEL__:7", "waitFile": go,
                                                          "doneFile": done}),
        f"navigate {ORIGIN}/ 0",
        invoke(1, "plugin:updater|download_and_install", {"rid": 1, "onEvent": "__CHANNEL__:7"}),
        "wait \"id\":1,",
        "touch go",
        # Whatever the earlier call posted was handled before the scene's next turn sees the file.
        "wait-file done",
        "close",
    ]))
    got = case.posted()
    want = [{"callback": 7, "payload": {"index": i, "message": {"event": "Progress", "data": {"chunkLength": i + 1}}}}
            for i in range(3)] + [{"callback": 7, "payload": {"index": 3, "end": True}}, {"id": 1, "answer": [True, None]}]
    check(got == want, "reload: only the new document's progress and answer reach it", json.dumps(got))


def case_restart():
    case = Case("restart")
    case.run("\n".join([
        "run 1",
        invoke(1, "plugin:process|restart"),
        "sleep 5000",
        "run 2",
        invoke(1, "plugin:app|version"),
        "wait \"id\":1,",
        "close",
    ]), wait_all=True)
    starts = case.lines("start ")
    entries = [l.split(" user-data=")[-1] for l in case.lines("entry ")]
    check(starts == ["start run=1", "start run=2"], "restart: the executable starts again", str(starts))
    check(len(entries) == 2 and entries[0] == entries[1], "restart: both runs use the same data folder", str(entries))
    check(case.answer(1) == [True, "0.5.4"], "restart: the new instance answers", str(case.posted()))
    data_folder = os.path.join(drive_c, "users", os.environ.get("USER", "root"), "AppData", "Local", "com.dorlemix.velmo")
    check(os.path.isdir(data_folder) or any(os.path.isdir(os.path.join(drive_c, "users", u, "AppData", "Local",
                                                                            "com.dorlemix.velmo"))
                                            for u in os.listdir(os.path.join(drive_c, "users"))),
          "restart: the data folder exists on disk")


# ---- runtime lookups -------------------------------------------------------------------------------

MACHINE_VIEW = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Microsoft\\EdgeUpdate\\"  # the 32-bit view
USER_VIEW = "HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\EdgeUpdate\\"


def registrations(machine=None, user=None, machine_pv=None):
    """Sets the runtime's registration in one import: every key removed, then the given values."""
    reg_text = ["Windows Registry Editor Version 5.00", ""]
    for view in (MACHINE_VIEW, USER_VIEW):
        for key in ("ClientState", "Clients"):
            reg_text += [f"[-{view}{key}\\{RUNTIME_GUID}]", ""]
    quote = lambda text: '"' + text.replace("\\", "\\\\") + '"'
    for view, key, name, value in ((MACHINE_VIEW, "ClientState", "EBWebView", machine),
                                   (USER_VIEW, "ClientState", "EBWebView", user),
                                   (MACHINE_VIEW, "Clients", "pv", machine_pv)):
        if value is not None:
            reg_text += [f"[{view}{key}\\{RUNTIME_GUID}]", f"{quote(name)}={quote(value)}", ""]
    path = os.path.join(work, "runtime.reg")
    with open(path, "w", encoding="utf-16") as f:
        f.write("\r\n".join(reg_text) + "\r\n")
    quiet([WINE, "regedit", "/S", winepath(path)])


def install_runtime(windows_folder):
    """The stand-in as an installed runtime in the version folder C:\\<windows_folder>."""
    unix = os.path.join(drive_c, *windows_folder.split("\\"))
    link_or_copy(STANDIN, os.path.join(unix, "EBWebView", "x64", "EmbeddedBrowserWebView.dll"))
    return "C:\\" + windows_folder


def one_line_101(case, what, needles):
    lines = case.stderr.replace("\r\n", "\n").strip("\n").split("\n")
    check(case.returncode == 101 and len(lines) == 1 and all(n in lines[0] for n in needles),
          f"lookup: {what}: exit 101 with one line naming what was tried",
          f"exit {case.returncode}, stderr {case.stderr!r}")
    check(not case.lines("visible 1"), f"lookup: {what}: no window was shown")


def case_lookup():
    module = lambda case: (case.lines("entry ") or ["?"])[0].split(" module=")[-1].split(" user-data=")[0]
    registrations()
    case = Case("none", loader=False).run("close")
    one_line_101(case, "nothing installed", ["WebView2Loader.dll (not present)", "ClientState", "EBWebView", "pv"])

    machine = install_runtime("standin\\machine\\1.0.0")
    registrations(machine=machine)
    case = Case("machine", loader=False).run("close")
    check(case.returncode == 0 and module(case).lower() == (machine + "\\EBWebView\\x64\\EmbeddedBrowserWebView.dll").lower()
          and case.lines("entry installed"), "lookup: the per-machine registration", f"{module(case)} {case.stderr!r}")

    user = install_runtime("standin\\user\\1.0.0")
    registrations(machine="C:\\standin\\gone\\9.9.9", user=user)
    case = Case("stale", loader=False).run("close")
    check(case.returncode == 0 and module(case).lower().startswith(user.lower()),
          "lookup: a stale per-machine registration gives way to the per-user one", f"{module(case)} {case.stderr!r}")

    registrations(user=user)
    case = Case("user", loader=False).run("close")
    check(case.returncode == 0 and module(case).lower().startswith(user.lower()), "lookup: the per-user registration",
          f"{module(case)} {case.stderr!r}")

    versioned = install_runtime("Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\1.2.3")
    registrations(machine_pv="1.2.3")
    case = Case("version-key", loader=False).run("close")
    check(case.returncode == 0 and module(case).lower().startswith(versioned.lower()), "lookup: the version key",
          f"{module(case)} {case.stderr!r}")

    case = Case("loader-first").run("close")
    check(case.returncode == 0 and module(case).lower().endswith("loader-first\\webview2loader.dll"),
          "lookup: the loader beside the executable comes first", module(case))

    registrations()
    case = Case("broken-file", loader=False)
    with open(os.path.join(case.folder, "WebView2Loader.dll"), "wb") as f:
        f.write(b"MZ this is no library")
    case.run("close")
    one_line_101(case, "a loader that does not load", ["WebView2Loader.dll (cannot be loaded"])

    case = Case("broken-environment").run("fail-environment 0x80004005\nclose")
    one_line_101(case, "an environment that fails", ["could not create its environment (0x80004005", "(found)"])
    case = Case("broken-call").run("fail-environment-call 0x80070002\nclose")
    one_line_101(case, "an entry point that fails", ["could not create its environment (0x80070002"])
    case = Case("broken-controller").run("fail-controller 0x8007139F\nclose")
    one_line_101(case, "a web view that cannot be made", ["could not create the web view (0x8007139F"])
    case = Case("broken-response").run("fail-response 0x8007000E\nclose")
    one_line_101(case, "no response can be made", ["could not make a response (0x8007000E"])


def case_missing_runtime_box():
    """Started as Explorer starts it (through cmd's start: no standard streams), velmo.exe without
    a runtime also shows its exit-101 line in a message box, which a helper reads and closes."""
    registrations()
    case = Case("box", loader=False)
    with open(os.path.join(case.folder, "scene.txt"), "w") as f:
        f.write("close\n")
    report = os.path.join(case.folder, "box.txt")
    environment = dict(os.environ, VELMO_STANDIN_DIR=winepath(case.folder))
    status = os.path.join(case.folder, "status.txt")
    launcher = os.path.join(case.folder, "start.cmd")
    with open(launcher, "w") as f:
        f.write(f'@start "" /wait "{winepath(case.exe)}"\r\n@echo %errorlevel%> "{winepath(status)}"\r\n')
    app = subprocess.Popen([WINE, "cmd", "/c", winepath(launcher)], env=environment, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # The helper gives up after 60 s when no box appears; velmo.exe waits for the box's OK.
    quiet([WINE, os.path.join(build, "tests/windows/shell_helper.exe"), "message", "Velmo", winepath(report)],
          env=environment, timeout=90)
    try:
        app.wait(timeout=60)
    except subprocess.TimeoutExpired:
        app.kill()
        quiet([WINESERVER, "-k"])
    shown = open(report, encoding="utf-8").read() if os.path.exists(report) else None
    exit_status = open(status).read().strip() if os.path.exists(status) else None
    check(shown is not None and shown.startswith("velmo: error while running the application: ") and
          "WebView2Loader.dll (not present)" in shown and
          "https://developer.microsoft.com/microsoft-edge/webview2/" in shown,
          "lookup: without a runtime and without standard error the line is shown in a message box, with where to get the runtime",
          repr(shown))
    check(exit_status == "101", "lookup: the process still exits with 101 once the box is closed", repr(exit_status))


# ---- native dialogs and the system's handler ------------------------------------------------------

def case_dialogs():
    files = os.path.join(drive_c, "files")
    os.makedirs(files, exist_ok=True)
    open(os.path.join(files, "a.txt"), "w").write("a")
    record = os.path.join(work, "opened.txt")
    browser = os.path.join(work, "record-url.sh")
    with open(browser, "w") as f:
        f.write(f"#!/bin/sh\nprintf '%s\\n' \"$1\" >> '{record}'\n")
    os.chmod(browser, 0o755)
    reg("add", "HKCU\\Software\\Wine\\WineBrowser", "/v", "Browsers", "/d", browser, "/f")
    reg("add", "HKCU\\Software\\Wine\\WineBrowser", "/v", "Mailers", "/d", browser, "/f")
    helper = os.path.join(build, "tests/windows/shell_helper.exe")
    answers = [("answer", "Velmo open test", "C:\\files\\a.txt"), ("answer", "Velmo folder test", "C:\\files"),
               ("answer", "Velmo save test", "C:\\files\\new.patch"), ("cancel", "Velmo cancel test")]
    # Default paths the page gives: a local one fills the name box; one naming a host or a device
    # is ignored before anything looks at it (the name box stays empty).
    default_paths = [("save", "C:\\files\\kept.patch", "kept.patch"), ("save", "\\\\velmo-smb-host\\share\\unc.patch", ""),
                     ("save", "//velmo-smb-host/share/slash.patch", ""), ("open", "\\\\velmo-smb-host\\share\\open.patch", ""),
                     ("save", "\\\\?\\C:\\files\\device.patch", ""), ("save", "\\??\\UNC\\velmo-smb-host\\share\\nt.patch", "")]
    reports = [os.path.join(work, f"name-box-{i}.txt") for i in range(len(default_paths))]
    answers += [("report", f"Velmo default path {i}", winepath(reports[i])) for i in range(len(default_paths))]
    # One helper after the other, each waiting for its dialog by title, so a slow machine only
    # makes them wait longer.
    helpers = threading.Thread(target=lambda: [quiet([WINE, helper, *a], timeout=90) for a in answers], daemon=True)
    helpers.start()
    case = Case("dialogs")
    case.run("\n".join([
        invoke(1, "plugin:dialog|open", {"options": {"title": "Velmo open test"}}),
        "wait \"id\":1,",
        invoke(2, "plugin:dialog|open", {"options": {"title": "Velmo folder test", "directory": True}}),
        "wait \"id\":2,",
        invoke(3, "plugin:dialog|save", {"options": {"title": "Velmo save test", "defaultPath": "C:\\files\\out.patch"}}),
        "wait \"id\":3,",
        invoke(4, "plugin:dialog|open", {"options": {"title": "Velmo cancel test"}}),
        "wait \"id\":4,",
        *[line for i, (kind, path, _) in enumerate(default_paths) for line in (
            invoke(20 + i, f"plugin:dialog|{kind}", {"options": {"title": f"Velmo default path {i}", "defaultPath": path}}),
            f"wait \"id\":{20 + i},")],
        invoke(5, "plugin:opener|open_url", {"url": "https://example.com/velmo?a=1&b=two"}),
        invoke(6, "plugin:opener|open_url", {"url": "file:///C:/windows/win.ini"}),
        invoke(7, "plugin:opener|open_url", {"url": "mailto:ana@example.com"}),
        invoke(8, "plugin:opener|open_url", {"url": 'https://example.com/q" --quoted-arg "x'}),
        "wait \"id\":5,", "wait \"id\":6,", "wait \"id\":7,", "wait \"id\":8,",
        "new-window https://example.com/new-tab 1",
        'new-window https://example.com/new tab" 1',
        "new-window https://example.com/popup 0",
        "new-window file:///C:/windows/win.ini 1",
        "sleep 1500",
        "close",
    ]), timeout=240)
    helpers.join(timeout=30)
    check(case.answer(1) == [True, "C:\\files\\a.txt"], "dialogs: open answers the chosen file", str(case.answer(1)))
    check(case.answer(2) == [True, "C:\\files"], "dialogs: a folder", str(case.answer(2)))
    check(case.answer(3) == [True, "C:\\files\\new.patch"], "dialogs: save answers the chosen path", str(case.answer(3)))
    check(case.answer(4) == [True, None], "dialogs: a cancelled dialog answers null", str(case.answer(4)))
    for i, (kind, path, name_box) in enumerate(default_paths):
        shown = open(reports[i], encoding="utf-8").read() if os.path.exists(reports[i]) else None
        check(shown == name_box and case.answer(20 + i) == [True, None],
              f"dialogs: {kind} with the default path {path!r} fills the name box with {name_box!r}",
              f"name box {shown!r}, answer {case.answer(20 + i)}")
    check(case.answer(5) == [True, None] and case.answer(7) == [True, None], "opener: URLs in scope are opened",
          f"{case.answer(5)} {case.answer(7)}")
    check(case.answer(6) == [False, "Not allowed to open url file:///C:/windows/win.ini"], "opener: a file URL is refused",
          str(case.answer(6)))
    check(case.lines("new-window ") == ["new-window https://example.com/new-tab handled=1",
                                        'new-window https://example.com/new tab" handled=1',
                                        "new-window https://example.com/popup handled=1",
                                        "new-window file:///C:/windows/win.ini handled=1"],
          "new window: never a second web view", "\n    ".join(case.lines("new-window ")))
    deadline = time.time() + 10
    opened = []
    while time.time() < deadline:
        opened = open(record).read().split() if os.path.exists(record) else []
        if len(opened) >= 5:
            break
        time.sleep(0.2)
    # Canonical forms only: a quote in the page's text would end the handler's quoted "%1".
    check(sorted(opened) == sorted(["https://example.com/velmo?a=1&b=two", "mailto:ana@example.com",
                                    "https://example.com/q%22%20--quoted-arg%20%22x", "https://example.com/new-tab",
                                    "https://example.com/new%20tab%22"]),
          "opener: ShellExecuteW hands exactly these URLs to the system", str(opened))


# ---- a screenshot of the window under Xvfb, in Wine's virtual desktop ----------------------------

def bmp_to_png(bmp_path, png_path):
    data = open(bmp_path, "rb").read()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    row = ((width * 3 + 3) // 4) * 4
    raw = bytearray()
    for y in range(height - 1, -1, -1):
        line = data[offset + y * row: offset + y * row + width * 3]
        raw.append(0)
        for x in range(0, len(line), 3):
            raw += bytes((line[x + 2], line[x + 1], line[x]))
    chunk = lambda kind, body: struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 6)) + chunk(b"IEND", b"")
    open(png_path, "wb").write(png)


def case_screenshot():
    display = ":%d" % (90 + os.getpid() % 100)
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1)
        reg("add", "HKCU\\Software\\Wine\\Drivers", "/v", "Graphics", "/d", "x11", "/f")
        quiet([WINESERVER, "-k"])
        env = {"DISPLAY": display}
        case = Case("screenshot")
        bmp = os.path.join(case.folder, "screen.bmp")
        scene = "sleep 1000\nwindow\nwait-file screen.bmp\nsleep 500\nclose"
        with open(os.path.join(case.folder, "scene.txt"), "w") as f:
            f.write(scene + "\n")
        environment = dict(os.environ, VELMO_STANDIN_DIR=winepath(case.folder), **env)
        desktop = "/desktop=velmo,1280x900"
        app = subprocess.Popen([WINE, "explorer", desktop, case.exe], env=environment, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 60
        while time.time() < deadline and not (os.path.exists(case.log_path) and "window " in open(case.log_path).read()):
            time.sleep(0.2)
        subprocess.run([WINE, "explorer", desktop, os.path.join(build, "tests/windows/shell_helper.exe"), "screenshot",
                        winepath(bmp)], env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)
        deadline = time.time() + 20
        while time.time() < deadline and not os.path.exists(bmp):
            time.sleep(0.2)
        app.wait(timeout=60)
        case.log = open(case.log_path).read().splitlines()
        window = case.lines("window ")
        check(window and "client=1100x720" in window[0] and "min-client=860x600" in window[0],
              "screenshot: under X the client area is exactly 1100x720", str(window))
        check(os.path.exists(bmp), "screenshot: the screen was captured")
        if os.path.exists(bmp):
            os.makedirs(artifacts, exist_ok=True)
            bmp_to_png(bmp, os.path.join(artifacts, "velmo-window.png"))
    finally:
        quiet([WINESERVER, "-k"])
        reg("add", "HKCU\\Software\\Wine\\Drivers", "/v", "Graphics", "/d", "null", "/f")
        xvfb.kill()
        xvfb.wait()


CASES = {"main": case_main, "progress": case_progress, "reload": case_reload, "reload-progress": case_reload_progress, "restart": case_restart, "lookup": case_lookup, "box": case_missing_runtime_box,
         "dialogs": case_dialogs, "screenshot": case_screenshot}

try:
    for name, case in CASES.items():
        if only and name not in only:
            continue
        started = time.time()
        case()
        print(f"{name}: {time.time() - started:.1f} s", flush=True)
finally:
    shutil.rmtree(work, ignore_errors=True)

if failures:
    print(f"\n{len(failures)} failure(s):\n" + "\n".join(failures), file=sys.stderr)
    sys.exit(1)
print("velmo.exe under Wine: every case as expected")
