#!/usr/bin/env python3
"""The include check itself: an include up or across the layers is found, one down or within a
layer is not."""
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from check_include_direction import violations  # noqa: E402

CASES = [
    # (file below src/, its include, counted as pointing up)
    ("platform/shell/shell.hpp", "lib/invocation.hpp", True),
    ("platform/os/process.hpp", "svn/runner.hpp", True),
    ("platform/updater/x.cpp", "wp/records.hpp", True),
    ("svn/runner.cpp", "lib/dispatcher.hpp", True),
    ("wp/sync_apply.cpp", "lib/answers.hpp", True),
    ("svn/runner.cpp", "platform/os/process.hpp", False),
    ("lib/dispatcher.cpp", "svn/runner.hpp", False),
    ("lib/app/main.cpp", "platform/shell/shell.hpp", False),
    ("platform/shell/ipc.cpp", "platform/shell/invocation.hpp", False),
    # The OS layer and the portable helpers include nothing above them.
    ("platform/os/fs_files.hpp", "platform/shell/shell.hpp", True),
    ("platform/os/process_posix.cpp", "platform/updater/updater.hpp", True),
    ("platform/os/windows_wide.cpp", "lib/answers.hpp", True),
    ("platform/common/text.cpp", "platform/updater/manifest.hpp", True),
    ("platform/common/json_writer.cpp", "svn/records.hpp", True),
    ("platform/common/json_read.cpp", "wp/records.hpp", True),
    # common/ is the lowest: not even the OS layer.
    ("platform/common/text.cpp", "platform/os/os_error.hpp", True),
    ("platform/os/os_error.cpp", "platform/common/text.hpp", False),
    ("platform/os/utf8_path.hpp", "platform/os/windows_wide.hpp", False),
    # The shell and the updater stand on os/ and common/, below svn/, wp/ and lib/.
    ("platform/shell/win/app_win.cpp", "svn/runner.hpp", True),
    ("platform/updater/updater.cpp", "lib/answers.hpp", True),
    ("platform/shell/gtk/process_linux.cpp", "platform/os/running_executable.hpp", False),
    ("platform/updater/updater.cpp", "platform/common/json_writer.hpp", False),
    ("platform/updater/shell_service.hpp", "platform/shell/service.hpp", False),
    # svn/ and wp/ never reach the window or the updater; lib/ may.
    ("svn/runner.cpp", "platform/shell/invocation.hpp", True),
    ("wp/file_set.cpp", "platform/updater/manifest.hpp", True),
    ("lib/commands/commands.hpp", "platform/shell/invocation.hpp", False),
    # Side by side: the shell and the updater never include each other, but for the one service
    # interface the updater implements; svn/ and wp/ never include each other.
    ("platform/shell/gtk/app_gtk.cpp", "platform/updater/updater.hpp", True),
    ("platform/shell/services.cpp", "platform/updater/shell_service.hpp", True),
    ("platform/updater/updater.cpp", "platform/shell/context.hpp", True),
    ("platform/updater/shell_service.cpp", "platform/shell/ipc.hpp", True),
    ("platform/updater/shell_service.cpp", "platform/shell/service.hpp", False),
    ("svn/queries.cpp", "platform/shell/service.hpp", True),
    ("svn/queries.cpp", "wp/records.hpp", True),
    ("wp/sync_apply.cpp", "svn/runner.hpp", True),
    ("wp/inspection.cpp", "wp/file_set.hpp", False),
    # A folder's name is matched whole: "platform/osx" is not "platform/os".
    ("platform/common/text.cpp", "platform/osx/x.hpp", False),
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
