#!/usr/bin/env bash
# A screen narrower than 800 pixels: the message, a clean exit with 0, and no
# file written; at exactly 800 the program starts.
source "$(dirname "$0")/lib.sh"

width=${1:?screen width}
e2e_start_x "$width" 600
e2e_install
e2e_launch
if [ "$width" -lt 800 ]; then
    box=$(e2e_wait_window "Korvalo")
    xdotool windowactivate --sync "$box" key Return 2>/dev/null || xdotool key Return
    e2e_wait_exit 20
    [ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
    [ "$(ls -A "$WORK/app")" = korvalo ] || fail "files written: $(ls -A "$WORK/app")"
else
    e2e_wait_window "Korvalo v1.0" >/dev/null
    kill -0 "$APP_PID" || fail "korvalo ended"
fi
echo "PASS"
