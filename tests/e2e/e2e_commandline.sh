#!/usr/bin/env bash
# korvalo clip.flv: moving video in the player area, the pages gone once
# loaded, and on closing Recent.dat with the folder pane's folder; exit code 0.
source "$(dirname "$0")/lib.sh"

e2e_start_x 1024 768
e2e_install
e2e_fixture "$WORK/clip.flv" 8
e2e_launch "$WORK/clip.flv"
window=$(e2e_wait_window "Korvalo v1.0")
sleep 2
read -r x y < <(e2e_window_origin "$window")
menu_height=$(( $(xwininfo -id "$window" | awk '/Height:/ {print $2}') - 432 ))
# The player area: 9 px in from the client area's left and top, 502 x 395;
# its bottom 20 px are the movie's control bar.
area_x=$((x + 9 + 2)); area_y=$((y + menu_height + 9 + 2))
e2e_shot "$WORK/a.png" "$area_x" "$area_y" 498 373
sleep 1
e2e_shot "$WORK/b.png" "$area_x" "$area_y" 498 373
changed=$(e2e_differing_pixels "$WORK/a.png" "$WORK/b.png")
[ "${changed%.*}" -gt 1000 ] || fail "the player area did not change between two moments ($changed pixels)"
colours=$(convert "$WORK/a.png" -format %k info:)
[ "$colours" -gt 50 ] || fail "the player area shows no picture ($colours colours)"

[ ! -e "$WORK/app/temp.html" ] || fail "temp.html left after loading"
[ ! -e "$WORK/app/reset.html" ] || fail "reset.html left after loading"

# File > Exit: open the menu, Up wraps to its last entry.
xdotool mousemove $((x + 15)) $((y + menu_height / 2)) click 1
sleep 0.5
xdotool key Up Return
e2e_wait_exit 20
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
printf '%s\r\n' "$WORK" >"$WORK/expected-recent"
cmp -s "$WORK/expected-recent" "$WORK/app/Recent.dat" || fail "Recent.dat holds '$(od -c "$WORK/app/Recent.dat")'"
[ ! -e "$WORK/app/temp.html" ] && [ ! -e "$WORK/app/reset.html" ] || fail "pages left after closing"
echo "PASS"
