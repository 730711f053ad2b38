#!/usr/bin/env bash
# Start-up without Recent.dat shows the home folder; a click on the second
# file of the file list plays it in the player area, and on closing Recent.dat
# holds that folder.
source "$(dirname "$0")/lib.sh"

e2e_start_x 1024 768
e2e_install
mkdir -p "$WORK/home"
# The first file is a still picture, so only the second one can move.
ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "color=c=red:size=320x240:rate=25:duration=2" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -f flv "$WORK/home/a-still.flv"
e2e_fixture "$WORK/home/b-moving.flv" 15
e2e_launch
window=$(e2e_wait_window "Korvalo v1.0")
sleep 1
read -r x y < <(e2e_window_origin "$window")
menu_height=$(( $(xwininfo -id "$window" | awk '/Height:/ {print $2}') - 432 ))

# The file list's top left is at client (520, 154); its frame is 1 px and
# its entries 16 px high. Click the middle of the second entry.
list_x=$((x + 520)); list_y=$((y + menu_height + 154))
xdotool mousemove $((list_x + 40)) $((list_y + 1 + 16 + 8)) click 1

# Playing selects the entry again: the second row is highlighted, while the
# first looks like the empty list below the entries. On a busy machine that
# takes a while, so look a few times.
second_selected() {
    e2e_shot "$WORK/list.png" "$((list_x + 140))" "$((list_y + 1))" 1 64
    local first second empty
    first=$(convert "$WORK/list.png" -format '%[pixel:p{0,8}]' info:)
    second=$(convert "$WORK/list.png" -format '%[pixel:p{0,24}]' info:)
    empty=$(convert "$WORK/list.png" -format '%[pixel:p{0,56}]' info:)
    [ "$first" = "$empty" ] && [ "$second" != "$empty" ]
}
for _ in $(seq 20); do second_selected && break; sleep 0.5; done
second_selected || fail "the second entry is not selected"

# Moving video: two moments of the player area differ.
area_x=$((x + 9 + 2)); area_y=$((y + menu_height + 9 + 2))
changed=0
for _ in $(seq 5); do
    e2e_shot "$WORK/a.png" "$area_x" "$area_y" 498 373
    sleep 1
    e2e_shot "$WORK/b.png" "$area_x" "$area_y" 498 373
    changed=$(e2e_differing_pixels "$WORK/a.png" "$WORK/b.png")
    [ "${changed%.*}" -gt 1000 ] && break
done
[ "${changed%.*}" -gt 1000 ] || fail "the player area did not change between two moments ($changed pixels)"

# File > Exit: open the menu, Up wraps to its last entry.
xdotool mousemove $((x + 15)) $((y + menu_height / 2)) click 1
sleep 0.5
xdotool key Up Return
e2e_wait_exit 20
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
printf '%s\r\n' "$WORK/home" >"$WORK/expected-recent"
cmp -s "$WORK/expected-recent" "$WORK/app/Recent.dat" || fail "Recent.dat holds '$(od -c "$WORK/app/Recent.dat")'"
echo "PASS"
