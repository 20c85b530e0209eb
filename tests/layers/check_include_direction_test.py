#!/usr/bin/env python3
"""The include check itself: an include up the layers is found, one down or sideways is not."""
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from check_include_direction import violations  # noqa: E402

CASES = [
    # (file below src/, its include, counted as pointing up)
    ("platform/shell/shell.hpp", "lib/invocation.hpp", True),
    ("platform/process.hpp", "svn/runner.hpp", True),
    ("platform/updater/x.cpp", "wp/records.hpp", True),
    ("svn/runner.cpp", "lib/dispatcher.hpp", True),
    ("wp/sync_apply.cpp", "lib/answers.hpp", True),
    ("svn/runner.cpp", "platform/process.hpp", False),
    ("lib/dispatcher.cpp", "svn/runner.hpp", False),
    ("lib/app/main.cpp", "platform/shell/shell.hpp", False),
    ("platform/shell/ipc.cpp", "platform/shell/invocation.hpp", False),
]


class IncludeDirection(unittest.TestCase):
    def test_cases(self):
        for relative, include, up in CASES:
            with self.subTest(file=relative, include=include), tempfile.TemporaryDirectory() as top:
                src = pathlib.Path(top) / "src"
                path = src / relative
                path.parent.mkdir(parents=True)
                path.write_text(f'#pragma once\n#include <string>\n  #  include "{include}"\n', encoding="utf-8")
                self.assertEqual(len(list(violations(src))), 1 if up else 0)


if __name__ == "__main__":
    unittest.main()
