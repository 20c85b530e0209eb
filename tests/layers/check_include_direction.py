#!/usr/bin/env python3
"""Fails when an include points up the layers.

The back end's layers, lowest first:
- platform/common/ (portable helpers: text, JSON), which includes only itself;
- platform/os/ (the operating-system layer), on common/;
- platform/shell/ (the window) and platform/updater/ (the application's updater), side by side on
  os/ and common/: neither includes the other, except that the updater may include the shell's
  service interface (platform/shell/service.hpp), the one thing its shell service implements;
- svn/ and wp/, side by side on os/ and common/: neither includes the other, the shell or the
  updater;
- lib/ (start-up and the commands), on everything.
A file may include its own layer and those below it, never one above or one beside it.
"""
import pathlib
import re
import sys

ABOVE_OS = ("platform/shell", "platform/updater", "lib", "svn", "wp")
# For each layer, the folders (below src/) its files must not include.
FORBIDDEN = {
    "platform/common": ("platform/os",) + ABOVE_OS,
    "platform/os": ABOVE_OS,
    "platform/shell": ("platform/updater", "lib", "svn", "wp"),
    "platform/updater": ("platform/shell", "lib", "svn", "wp"),
    # Anything else directly in platform/ belongs to no layer of its own: held to the lowest rule.
    "platform": ("platform/os", "platform/common") + ABOVE_OS,
    "svn": ("platform/shell", "platform/updater", "lib", "wp"),
    "wp": ("platform/shell", "platform/updater", "lib", "svn"),
}
# The single header a layer may include from a folder the table above forbids it.
ALLOWED = {
    "platform/updater": ("platform/shell/service.hpp",),
}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def layer_of(relative: pathlib.PurePath) -> str:
    parts = relative.parts
    if parts[0] == "platform" and len(parts) > 2:
        return f"platform/{parts[1]}"
    return parts[0]


def points_into(include: str, folder: str) -> bool:
    return include == folder or include.startswith(folder + "/")


def violations(src: pathlib.Path):
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".cpp", ".hpp", ".h", ".in") or not path.is_file():
            continue
        layer = layer_of(path.relative_to(src))
        banned = FORBIDDEN.get(layer, ())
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
              "(platform/common < platform/os < platform/shell | platform/updater | svn | wp < lib).")
        return 1
    print("Every include points down the layers.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
