#!/usr/bin/env bash
# An address served over HTTP by the test's own server: opened through
# File > "Open FLV URL...", it plays as moving video and goes into Url.dat;
# Favorites > "Add To Favorites" stores it, and after a restart the Favorites
# menu plays it again.
source "$(dirname "$0")/lib.sh"

FLV_SERVER=${1:?the korvalo_flvserver helper}
SERVER_PID=
trap '[ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null; e2e_cleanup' EXIT

# player_area_moves WINDOW WHAT: two shots of the player area a second apart
# must differ and show a picture.
player_area_moves() {
    local x y menu_height area_x area_y changed colours
    read -r x y < <(e2e_window_origin "$1")
    menu_height=$(( $(xwininfo -id "$1" | awk '/Height:/ {print $2}') - 432 ))
    area_x=$((x + 9 + 2)); area_y=$((y + menu_height + 9 + 2))
    e2e_shot "$WORK/a.png" "$area_x" "$area_y" 498 373
    sleep 1
    e2e_shot "$WORK/b.png" "$area_x" "$area_y" 498 373
    changed=$(e2e_differing_pixels "$WORK/a.png" "$WORK/b.png")
    [ "${changed%.*}" -gt 1000 ] || fail "$2: the player area did not change ($changed pixels)"
    colours=$(convert "$WORK/a.png" -format %k info:)
    [ "$colours" -gt 50 ] || fail "$2: the player area shows no picture ($colours colours)"
}

# open_file_menu WINDOW: clicks the File menu open; Right moves on to Favorites.
open_file_menu() {
    local x y menu_height
    read -r x y < <(e2e_window_origin "$1")
    menu_height=$(( $(xwininfo -id "$1" | awk '/Height:/ {print $2}') - 432 ))
    xdotool mousemove $((x + 15)) $((y + menu_height / 2)) click 1
    sleep 0.5
}

e2e_start_x 1024 768
e2e_install
e2e_fixture "$WORK/clip.flv" 12
"$FLV_SERVER" "$WORK/clip.flv" >"$WORK/port" &
SERVER_PID=$!
for _ in $(seq 50); do
    [ -s "$WORK/port" ] && break
    sleep 0.1
done
[ -s "$WORK/port" ] || fail "the HTTP server did not start"
url="http://127.0.0.1:$(head -n 1 "$WORK/port")/clips/clip.flv"

e2e_launch
window=$(e2e_wait_window "Korvalo v1.0")
sleep 1.5

# File > "Open FLV URL...": type the address, Tab to "Open", press it.
open_file_menu "$window"
xdotool key Down Down Return
e2e_wait_window "Open FLV URL" >/dev/null
xdotool type --delay 5 "$url"
xdotool key Tab space
sleep 2.5
[ -z "$(xdotool search --onlyvisible --name '^Open FLV URL$' 2>/dev/null)" ] || fail "the dialog stayed open"
player_area_moves "$window" "opened address"
printf '%s\r\n' "$url" >"$WORK/expected"
cmp -s "$WORK/expected" "$WORK/app/Url.dat" || fail "Url.dat holds '$(od -c "$WORK/app/Url.dat" | head)'"

# Favorites > "Add To Favorites": Right from the File menu opens Favorites.
open_file_menu "$window"
xdotool key Right
sleep 0.3
xdotool key Return
sleep 0.5
cmp -s "$WORK/expected" "$WORK/app/Favorites.dat" || fail "Favorites.dat holds '$(od -c "$WORK/app/Favorites.dat" | head)'"

# File > Exit, then a new start plays the favourite: the menu's last entry.
open_file_menu "$window"
xdotool key Up Return
e2e_wait_exit 20
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"

e2e_launch
window=$(e2e_wait_window "Korvalo v1.0")
sleep 1.5
open_file_menu "$window"
xdotool key Right
sleep 0.3
xdotool key Up Return
sleep 2.5
player_area_moves "$window" "favourite after restart"
cmp -s "$WORK/expected" "$WORK/app/Favorites.dat" || fail "Favorites.dat changed"
cmp -s "$WORK/expected" "$WORK/app/Url.dat" || fail "Url.dat changed"
echo "PASS"
