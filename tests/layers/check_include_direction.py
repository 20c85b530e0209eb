#!/usr/bin/env python3
"""Fails when an include points up or across the layers.

The back end's layers (folders of src/), lowest first:
- common/ (portable helpers: text, JSON), which includes only itself;
- os/ (the operating-system layer), on common/;
- shell/ (the window) and updater/ (the application's updater), side by side on os/ and common/:
  neither includes the other, except that the updater may include the shell's service interface
  (shell/service.hpp), the one thing its shell service implements;
- svn/ and wp/, side by side on os/ and common/: neither includes the other, the shell or the
  updater;
- commands/ (the command surface: table, dispatcher, task pool), on everything below;
- app/ (start-up), on everything.
A file may include its own layer and those below it, never one above or one beside it. A folder of
src/ the table does not name belongs to no layer and is held to the lowest rule.
"""
import pathlib
import re
import sys

LAYERS = ("common", "os", "shell", "updater", "svn", "wp", "commands", "app")
ABOVE_OS = ("shell", "updater", "svn", "wp", "commands", "app")
# For each layer, the folders (below src/) its files must not include.
FORBIDDEN = {
    "common": ("os",) + ABOVE_OS,
    "os": ABOVE_OS,
    "shell": ("updater", "svn", "wp", "commands", "app"),
    "updater": ("shell", "svn", "wp", "commands", "app"),
    "svn": ("shell", "updater", "wp", "commands", "app"),
    "wp": ("shell", "updater", "svn", "commands", "app"),
    "commands": ("app",),
    "app": (),
}
UNPLACED = tuple(layer for layer in LAYERS if layer != "common")
# The single header a layer may include from a folder the table above forbids it.
ALLOWED = {
    "updater": ("shell/service.hpp",),
}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def layer_of(relative: pathlib.PurePath) -> str:
    return relative.parts[0]


def points_into(include: str, folder: str) -> bool:
    return include == folder or include.startswith(folder + "/")


def violations(src: pathlib.Path):
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".cpp", ".hpp", ".h", ".in") or not path.is_file():
            continue
        layer = layer_of(path.relative_to(src))
        banned = FORBIDDEN.get(layer, UNPLACED)
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match or match.group(1) in ALLOWED.get(layer, ()):
                continue
            if any(points_into(match.group(1), folder) for folder in banned):
                yield f"{path.relative_to(src.parent)}:{number}: {layer}/ includes {match.group(1)}"


def main() -> int:
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2] / "src")
    found = list(violations(src))
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} include(s) point up or across the layers "
              "(common < os < shell | updater | svn | wp < commands < app).")
        return 1
    print("Every include points down the layers.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
