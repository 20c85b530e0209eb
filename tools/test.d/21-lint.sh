#!/usr/bin/env bash
# The linters: ESLint over the page (ui/eslint.config.js: the recommended rules, React's hook
# rules and the direction of imports between the page's folders), no warning let through; and the
# C++ layout of every tracked C++ file against .clang-format (clang-format 14, Debian 12's).
set -euo pipefail
cd "$(dirname "$0")/../.."
(cd ui && npx eslint --max-warnings 0 .)
echo "ESLint: no problems."
# The tracked files; a copy of the tree without git: the sources' own folders.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t cpp_files < <(git ls-files '*.cpp' '*.hpp' '*.h' '*.cc')
else
  mapfile -t cpp_files < <(find src tests bench tools -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' -o -name '*.cc' \) | sort)
fi
if ! clang-format --dry-run --Werror "${cpp_files[@]}"; then
  echo "clang-format: the files above differ from .clang-format; run: clang-format -i <file>" >&2
  exit 1
fi
echo "clang-format: ${#cpp_files[@]} files as .clang-format lays them out."
