#!/usr/bin/env bash
# The homepage of a Korvalo run from a copy of its build folder, moved
# elsewhere, as a user may carry it: Help > "Korvalo Homepage" hands the
# desktop the page of that copy, and the page is there to be opened.
source "$(dirname "$0")/lib.sh"
BUILD=${1:?the build folder}
COPY="$WORK/moved/build"

# What a person would carry: everything but the tests and their fixtures.
mkdir -p "$COPY"
COPY=$(realpath "$COPY")
tar -C "$BUILD" --exclude=./tests --exclude=./bench --exclude=./Testing -cf - . | tar -C "$COPY" -xf -
[ -x "$COPY/korvalo" ] || fail "no korvalo in the copy of $BUILD"

# The desktop's address opener: records what it is handed, and the OpenGL
# setting it was started with (Korvalo's own choice must not reach it).
mkdir -p "$WORK/bin" "$WORK/home"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"$HOME/opened"\nprintf "[%%s]\\n" "$QT_XCB_GL_INTEGRATION" >>"$HOME/integration"\n' >"$WORK/bin/xdg-open"
chmod 755 "$WORK/bin/xdg-open"

e2e_start_x 1024 768
(cd "$WORK" && exec env HOME="$WORK/home" PATH="$WORK/bin:$PATH" XDG_CURRENT_DESKTOP= \
    "$COPY/korvalo" >"$WORK/korvalo.log" 2>&1) &
APP_PID=$!
window=$(e2e_wait_window "Korvalo v1.0")

# Help > "Korvalo Homepage": Left from File wraps to Help, Up to its last entry.
e2e_open_file_menu "$window"
xdotool key Left Up Return
e2e_until 10 test -s "$WORK/home/opened" || fail "the homepage command handed the desktop nothing"
opened=$(cat "$WORK/home/opened")
[ "$(cat "$WORK/home/integration")" = "[]" ] || fail "the browser was started with QT_XCB_GL_INTEGRATION=$(cat "$WORK/home/integration")"
page=${opened#file://}
[ "$page" != "$opened" ] || fail "handed '$opened', not a file:// address"
case $page in
"$COPY"/*) ;;
*) fail "handed $opened, outside the copy in $COPY" ;;
esac
[ -f "$page" ] || fail "handed $opened, which does not exist"
grep -q '<title>Korvalo</title>' "$page" || fail "handed $opened, which is not Korvalo's page"
# The page's logo, beside it.
[ -f "$(dirname "$page")/korvalo-logo.svg" ] || fail "the page's logo is missing beside $page"

e2e_exit_through_menu "$window"
echo "PASS"
