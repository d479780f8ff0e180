#!/bin/bash
# Runs one Windows test program under Wine on a private X screen: Wine makes no window without
# a display. Xvfb picks a free display number itself (-displayfd), so runs may go side by side.
# Usage: run_wine_xvfb.sh <wine64> <test program> [arguments]
set -u
wine="$1"
shift
coproc XVFB { exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null; }
xvfb=$XVFB_PID
display=""
# Xvfb writes the number once it listens; the bound covers a slow machine.
read -r -t 20 display <&"${XVFB[0]}" || true
if [ -z "$display" ]; then
    echo "run_wine_xvfb: Xvfb reported no display" >&2
    kill "$xvfb" 2>/dev/null
    exit 1
fi
DISPLAY=":$display" WINEDEBUG=-all "$wine" "$@"
code=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
exit $code
