"""A small W3C WebDriver client (Python standard library only) for WebKitWebDriver."""

import base64
import json
import time
import urllib.error
import urllib.request

ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf"


class WebDriverError(Exception):
    def __init__(self, status, error, message):
        super().__init__(f"{status} {error}: {message}")
        self.status = status
        self.error = error
        self.message = message


def _request(method, url, body=None, timeout=120):
    data = None if body is None else json.dumps(body).encode()
    req = urllib.request.Request(url, data=data, method=method,
                                 headers={"Content-Type": "application/json; charset=utf-8"})
    try:
        with urllib.request.urlopen(req, timeout=timeout) as resp:
            payload = json.loads(resp.read() or b"{}")
    except urllib.error.HTTPError as err:
        payload = json.loads(err.read() or b"{}")
        value = payload.get("value", {})
        raise WebDriverError(err.code, value.get("error"), value.get("message")) from None
    return payload.get("value")


def wait_for_driver(base_url, timeout=30):
    """Waits until the driver answers /status."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            return _request("GET", base_url + "/status", timeout=5)
        except (urllib.error.URLError, ConnectionError, OSError):
            if time.monotonic() > deadline:
                raise
            time.sleep(0.1)


class Element:
    def __init__(self, session, element_id):
        self.session = session
        self.id = element_id

    def _url(self, suffix=""):
        return f"/element/{self.id}{suffix}"

    def click(self):
        self.session._cmd("POST", self._url("/click"), {})

    def type(self, text):
        self.session._cmd("POST", self._url("/value"), {"text": text})

    def clear(self):
        self.session._cmd("POST", self._url("/clear"), {})

    @property
    def text(self):
        return self.session._cmd("GET", self._url("/text"))

    def attribute(self, name):
        return self.session._cmd("GET", self._url(f"/attribute/{name}"))

    def property(self, name):
        return self.session._cmd("GET", self._url(f"/property/{name}"))

    def find(self, css):
        found = self.session._cmd("POST", self._url("/element"), {"using": "css selector", "value": css})
        return Element(self.session, found[ELEMENT_KEY])


class Session:
    """One WebDriver session on one browser (here: the Velmo executable itself)."""

    def __init__(self, base_url, capabilities):
        self.base_url = base_url
        created = _request("POST", base_url + "/session", {"capabilities": capabilities})
        self.id = created["sessionId"]
        self.capabilities = created.get("capabilities", {})

    def _cmd(self, method, suffix, body=None):
        return _request(method, f"{self.base_url}/session/{self.id}{suffix}", body)

    def close(self):
        try:
            self._cmd("DELETE", "")
        except (WebDriverError, urllib.error.URLError, OSError):
            pass

    def set_timeouts(self, script_ms=60000, implicit_ms=0, page_load_ms=60000):
        self._cmd("POST", "/timeouts", {"script": script_ms, "implicit": implicit_ms, "pageLoad": page_load_ms})

    @property
    def title(self):
        return self._cmd("GET", "/title")

    @property
    def url(self):
        return self._cmd("GET", "/url")

    def window_rect(self):
        return self._cmd("GET", "/window/rect")

    def set_window_rect(self, **rect):
        """width, height, x, y; answers the rect the window got."""
        return self._cmd("POST", "/window/rect", rect)

    def run(self, script, *args):
        """Runs a synchronous script (a function body; arguments as `arguments[i]`)."""
        return self._cmd("POST", "/execute/sync", {"script": script, "args": list(args)})

    def run_async(self, script, *args):
        """Runs a script that ends by calling `arguments[arguments.length - 1](value)`."""
        return self._cmd("POST", "/execute/async", {"script": script, "args": list(args)})

    def find(self, css):
        found = self._cmd("POST", "/element", {"using": "css selector", "value": css})
        return Element(self, found[ELEMENT_KEY])

    def find_all(self, css):
        found = self._cmd("POST", "/elements", {"using": "css selector", "value": css})
        return [Element(self, f[ELEMENT_KEY]) for f in found]

    def wait_for(self, css, timeout=20):
        deadline = time.monotonic() + timeout
        while True:
            try:
                return self.find(css)
            except WebDriverError as err:
                if err.error != "no such element" or time.monotonic() > deadline:
                    raise
                time.sleep(0.1)

    def screenshot(self, path):
        png = base64.b64decode(self._cmd("GET", "/screenshot"))
        with open(path, "wb") as out:
            out.write(png)
        return path
