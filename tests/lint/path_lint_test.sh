#!/usr/bin/env bash
# The path lint on its fixture: it must report the lines marked "reported", with the line of
# each, and nothing else; status 77 (skipped) where clang-query is missing.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
fixture="$here/narrow_paths_fixture.cpp"
output="$("$root/scripts/path-lint" --files "$fixture" -- -std=c++20)"
status=$?
if [ "$status" -eq 77 ]; then
    echo "$output"
    exit 77
fi
echo "$output"
expected="$(grep -n '// reported$' "$fixture" | cut -d: -f1)"
got="$(sed -nE 's|^tests/lint/narrow_paths_fixture\.cpp:([0-9]+):[0-9]+: .*|\1|p' <<<"$output" | sort -un)"
if [ "$status" -ne 1 ]; then
    echo "FAILED: path-lint ended with status $status, expected 1"
    exit 1
fi
if [ "$got" != "$expected" ]; then
    echo "FAILED: reported lines differ from the marked ones"
    diff <(echo "$expected") <(echo "$got")
    exit 1
fi
echo "path-lint reported the $(wc -l <<<"$expected") marked lines and nothing else"
