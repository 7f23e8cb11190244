#!/usr/bin/env bash
# Checks that every C++ file of the suite is laid out as .clang-format says;
# prints each place that is not and fails. To mend a file:
# clang-format -i <file>.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -d '' files < <(find . -path ./build -prune -o -path ./.git -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
clang-format --dry-run --Werror "${files[@]}"
echo "Formatting: ${#files[@]} files as .clang-format has them"
