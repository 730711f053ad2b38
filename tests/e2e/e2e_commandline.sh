#!/usr/bin/env bash
# korvalo clip.flv: moving video in the player area, the pages gone once
# loaded, and on closing Recent.dat with the folder pane's folder; exit code 0.
# With "bytes", the file and its folder have names that are not UTF-8, as a
# file manager may hand over: played all the same, and Recent.dat holds
# exactly the folder's bytes.
source "$(dirname "$0")/lib.sh"

folder=$WORK
name=clip.flv
if [ "${1:-}" = bytes ]; then
    folder="$WORK/caf"$'\xe9 \xff'
    name=$'clip\xfe.flv'
    mkdir "$folder"
fi

e2e_start_x 1024 768
e2e_install
e2e_fixture "$folder/$name" 8
e2e_launch "$folder/$name"
window=$(e2e_wait_window "Korvalo v1.0")
e2e_player_area_moves "$window" "command-line file"

[ ! -e "$WORK/app/temp.html" ] || fail "temp.html left after loading"
[ ! -e "$WORK/app/reset.html" ] || fail "reset.html left after loading"

e2e_exit_through_menu "$window"
printf '%s\r\n' "$folder" >"$WORK/expected-recent"
cmp -s "$WORK/expected-recent" "$WORK/app/Recent.dat" || fail "Recent.dat holds '$(od -c "$WORK/app/Recent.dat")'"
[ ! -e "$WORK/app/temp.html" ] && [ ! -e "$WORK/app/reset.html" ] || fail "pages left after closing"
echo "PASS"
