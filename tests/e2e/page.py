"""What the page's end-to-end tests share: a test class with real repositories and a running app,
waiting on a script, reloading with local-storage values, reading texts, pressing keys and taking
a screenshot once the view has painted."""

import time
import unittest

from harness import Velmo
from sandbox import Sandbox
from webdriver import WebDriverError

# WebDriver key codes.
BACKSPACE = "\ue003"
TAB = "\ue004"
ENTER = "\ue007"
SHIFT = "\ue008"
CONTROL = "\ue009"
ESCAPE = "\ue00c"
F5 = "\ue035"


def wait_until(app, script, *args, timeout=30, what="condition", across_reload=False):
    """Runs `script` until it answers a truthy value, which it returns."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            value = app.session.run(script, *args)
        except WebDriverError:
            # While the page unloads and loads again a script may find no document to run in;
            # only a wait across a reload expects that.
            if not across_reload or time.monotonic() > deadline:
                raise
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.1)


SETTLED_SCRIPT = """
const done = arguments[arguments.length - 1];
const inFlight = () => window.__VELMO_CALLS_IN_FLIGHT__;
if (typeof inFlight() !== 'number') { done('the page counts no calls'); return; }
if (inFlight() > 0) { done(false); return; }
// Two frames on, nothing sent since: what the last answer or event set off has drawn and asked.
requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => done(inFlight() === 0))));"""


def wait_settled(app, timeout=60, what="the page to settle"):
    """Waits until the page has no call to the back end in flight and has drawn two frames since
    without sending another. A check that something did NOT happen runs after this, so that a
    late write or dialog is still on its way when the check fails, not past it."""
    deadline = time.monotonic() + timeout
    while True:
        settled = app.session.run_async(SETTLED_SCRIPT)
        if isinstance(settled, str):
            raise AssertionError(settled)
        if settled:
            return
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.05)


def reload_page(app, storage=None, remove=(), clear=False):
    """Writes (or removes) local-storage values, after emptying the storage when `clear` is set,
    and loads the page afresh. The reload is queued so that the script answers before the page
    goes away."""
    app.session.run("""
        if (arguments[2]) localStorage.clear();
        for (const [k, v] of Object.entries(arguments[0])) localStorage.setItem(k, v);
        for (const k of arguments[1]) localStorage.removeItem(k);
        window.__beforeReload = true;
        setTimeout(() => location.reload(), 0);""", storage or {}, list(remove), clear)
    wait_until(app, "return !window.__beforeReload && document.readyState === 'complete' && "
                    "!!document.querySelector('main')", what="the page to reload", across_reload=True)


def wait_keychain_shows_store(app):
    """Waits until the open keychain dialog shows as many rows as svn's store holds. The dialog
    reads the store when it opens and again after a save; its rows, and the buttons below them,
    change when that answer comes."""
    stored = app.invoke("svn_auth_list")
    if not stored["ok"]:
        raise AssertionError(f"svn_auth_list failed: {stored}")
    wait_until(app, """
        const d = document.querySelector('.modal.keychain');
        if (!d) return false;
        const rows = d.querySelectorAll('.keychain-list > li').length;
        const empty = [...d.querySelectorAll('p.muted')]
          .some((p) => p.textContent === 'No hay ninguna credencial guardada todavía.');
        return arguments[0] === 0 ? empty && rows === 0 : rows === arguments[0];""",
               len(stored["value"]), what="the keychain list")


def text_of(app, css):
    """The text of the first element matching `css`, or None."""
    return app.session.run("const e = document.querySelector(arguments[0]); return e ? e.textContent : null;", css)


def texts_of(app, css):
    """The texts of all elements matching `css`, in document order."""
    return app.session.run("return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent)", css)


def button(app, text, scope=".modal"):
    """The button inside `scope` whose text is `text`."""
    found = [b for b in app.session.find_all(f"{scope} button") if b.text == text]
    if not found:
        raise AssertionError(f"no button {text!r} in {scope}")
    return found[0]


def labelled_input(app, label_text, scope=".modal"):
    """The first input of the label inside `scope` whose text starts with `label_text`."""
    for label in app.session.find_all(f"{scope} label"):
        if label.text.startswith(label_text):
            return label.find("input")
    raise AssertionError(f"no field {label_text!r} in {scope}")


def menu_entry(app, text):
    """Opens "Más acciones" and picks the entry `text`."""
    app.session.find("[title='Más acciones']").click()
    button(app, text, ".menu-pop").click()


def click_at(app, x, y):
    """A real mouse click at viewport point (x, y), on whatever element lies there."""
    pointer = [{"type": "pointerMove", "origin": "viewport", "x": int(x), "y": int(y), "duration": 0},
               {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]
    app.session._cmd("POST", "/actions", {"actions": [
        {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": pointer}]})
    app.session._cmd("DELETE", "/actions")


def press(app, *keys):
    """Presses `keys` together (as a chord) and lets them go in reverse order."""
    actions = [{"type": "keyDown", "value": k} for k in keys] + [{"type": "keyUp", "value": k} for k in reversed(keys)]
    app.session._cmd("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})
    app.session._cmd("DELETE", "/actions")


def screenshot(app, name):
    """Lets the web view paint the current state, then saves artifacts/e2e/<name>.png."""
    app.session.run_async("const done = arguments[arguments.length - 1];"
                          "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));")
    time.sleep(0.5)
    return app.screenshot(name)


class AppCase(unittest.TestCase):
    """One sandbox of real repositories (`cls.box`) and one running app (`cls.app`), shared by the
    tests of a class. `prepare()` runs with the sandbox ready and before the app starts;
    `velmo_options()` names the app's arguments (its HOME, extra environment)."""

    @classmethod
    def prepare(cls):
        pass

    @classmethod
    def velmo_options(cls):
        return {}

    @classmethod
    def setUpClass(cls):
        cls.box = Sandbox()
        cls.prepare()
        cls.app = Velmo(**cls.velmo_options()).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.app.__exit__(None, None, None)
        cls.box.close()
