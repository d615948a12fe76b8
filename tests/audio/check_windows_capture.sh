#!/usr/bin/env bash
# Compiles the Windows loopback back end with the mingw-w64 cross compiler
# (syntax and type check against the Windows headers), so that it keeps
# building although it cannot run here.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
compiler=${MINGW_CXX:-x86_64-w64-mingw32-g++-posix}
command -v "$compiler" >/dev/null || { echo "$compiler not installed" >&2; exit 1; }
status=0
for source in "$root"/audio/*_win.cpp; do
    echo "checking ${source#"$root"/}"
    "$compiler" -std=c++17 -Wall -Wextra -Werror -fsyntax-only -I"$root" "$source" || status=1
done
exit $status
