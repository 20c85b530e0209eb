#!/usr/bin/env python3
"""Fails when an include points up the layers.

The back end's layers, lowest first: platform/ (the OS, portable helpers, the shell and the
updater), then svn/ and wp/ (on platform/), then lib/ (start-up and the commands, on everything).
A file may include its own layer and those below it, never one above.
"""
import pathlib
import re
import sys

# For each layer, the layers its files must not include.
FORBIDDEN = {
    "platform": ("lib", "svn", "wp"),
    "svn": ("lib",),
    "wp": ("lib",),
}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def violations(src: pathlib.Path):
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".cpp", ".hpp", ".h", ".in") or not path.is_file():
            continue
        layer = path.relative_to(src).parts[0]
        banned = FORBIDDEN.get(layer, ())
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if match and match.group(1).split("/")[0] in banned:
                yield f"{path.relative_to(src.parent)}:{number}: {layer}/ includes {match.group(1)}"


def main() -> int:
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2] / "src")
    found = list(violations(src))
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} include(s) point up the layers (platform < svn, wp < lib).")
        return 1
    print("Every include points down the layers.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
