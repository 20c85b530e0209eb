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
    ("shell/shell.hpp", "commands/invocation.hpp", True),
    ("os/process.hpp", "svn/runner.hpp", True),
    ("updater/x.cpp", "wp/records.hpp", True),
    ("svn/runner.cpp", "commands/dispatcher.hpp", True),
    ("wp/sync_apply.cpp", "commands/answers.hpp", True),
    ("svn/runner.cpp", "os/process.hpp", False),
    ("commands/dispatcher.cpp", "svn/runner.hpp", False),
    ("app/main.cpp", "shell/shell.hpp", False),
    ("shell/ipc.cpp", "shell/invocation.hpp", False),
    # The OS layer and the portable helpers include nothing above them.
    ("os/fs_files.hpp", "shell/shell.hpp", True),
    ("os/process_posix.cpp", "updater/updater.hpp", True),
    ("os/windows_wide.cpp", "commands/answers.hpp", True),
    ("common/text.cpp", "updater/manifest.hpp", True),
    ("common/json_writer.cpp", "svn/records.hpp", True),
    ("common/json_read.cpp", "wp/records.hpp", True),
    # common/ is the lowest: not even the OS layer.
    ("common/text.cpp", "os/os_error.hpp", True),
    ("os/os_error.cpp", "common/text.hpp", False),
    ("os/utf8_path.hpp", "os/windows_wide.hpp", False),
    # The shell and the updater stand on os/ and common/, below svn/, wp/ and the commands.
    ("shell/win/app_win.cpp", "svn/runner.hpp", True),
    ("updater/updater.cpp", "commands/answers.hpp", True),
    ("shell/gtk/process_linux.cpp", "os/running_executable.hpp", False),
    ("updater/updater.cpp", "common/json_writer.hpp", False),
    ("updater/shell_service.hpp", "shell/service.hpp", False),
    # svn/ and wp/ never reach the window or the updater; commands/ may.
    ("svn/runner.cpp", "shell/invocation.hpp", True),
    ("wp/file_set.cpp", "updater/manifest.hpp", True),
    ("commands/command_table.hpp", "shell/invocation.hpp", False),
    # Side by side: the shell and the updater never include each other, but for the one service
    # interface the updater implements; svn/ and wp/ never include each other.
    ("shell/gtk/app_gtk.cpp", "updater/updater.hpp", True),
    ("shell/services.cpp", "updater/shell_service.hpp", True),
    ("updater/updater.cpp", "shell/context.hpp", True),
    ("updater/shell_service.cpp", "shell/ipc.hpp", True),
    ("updater/shell_service.cpp", "shell/service.hpp", False),
    ("svn/queries.cpp", "shell/service.hpp", True),
    ("svn/queries.cpp", "wp/records.hpp", True),
    ("wp/sync_apply.cpp", "svn/runner.hpp", True),
    ("wp/inspection.cpp", "wp/file_set.hpp", False),
    # A folder's name is matched whole: "osx" is not "os".
    ("common/text.cpp", "osx/x.hpp", False),
    # The command surface stands below start-up; start-up may include anything.
    ("commands/dispatcher.cpp", "app/build_context.hpp", True),
    ("app/startup.cpp", "commands/dispatcher.hpp", False),
    ("app/main.cpp", "updater/updater.hpp", False),
    # A folder the layers do not name is held to the lowest rule.
    ("extras/x.cpp", "os/process.hpp", True),
    ("extras/x.cpp", "common/text.hpp", False),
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
