#!/usr/bin/env bash
# An address served over HTTP by the test's own server: opened through
# File > "Open FLV URL...", it plays as moving video and goes into Url.dat;
# Favorites > "Add To Favorites" stores it, and after a restart the Favorites
# menu plays it again.
source "$(dirname "$0")/lib.sh"

FLV_SERVER=${1:?the korvalo_flvserver helper}
SERVER_PID=
trap '[ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null; e2e_cleanup' EXIT

e2e_start_x 1024 768
e2e_install
e2e_fixture "$WORK/clip.flv" 12
"$FLV_SERVER" "$WORK/clip.flv" >"$WORK/port" &
SERVER_PID=$!
e2e_until 10 test -s "$WORK/port" || fail "the HTTP server did not start"
url="http://127.0.0.1:$(head -n 1 "$WORK/port")/clips/clip.flv"

e2e_launch
window=$(e2e_wait_window "Korvalo v1.0")

# File > "Open FLV URL...": type the address, Tab to "Open", press it.
e2e_open_file_menu "$window"
xdotool key Down Down Return
e2e_wait_window "Open FLV URL" >/dev/null
xdotool type --delay 5 "$url"
xdotool key Tab space
dialog_closed() { [ -z "$(xdotool search --onlyvisible --name '^Open FLV URL$' 2>/dev/null)" ]; }
e2e_until 15 dialog_closed || fail "the dialog stayed open"
e2e_player_area_moves "$window" "opened address"
printf '%s\r\n' "$url" >"$WORK/expected"
e2e_until 10 cmp -s "$WORK/expected" "$WORK/app/Url.dat" || fail "Url.dat holds '$(od -c "$WORK/app/Url.dat" | head)'"

# Favorites > "Add To Favorites": Right from the File menu opens Favorites.
e2e_open_file_menu "$window"
e2e_menu_keys Right
e2e_menu_keys Return
e2e_until 10 cmp -s "$WORK/expected" "$WORK/app/Favorites.dat" || fail "Favorites.dat holds '$(od -c "$WORK/app/Favorites.dat" | head)'"

# File > Exit, then a new start plays the favourite: the menu's last entry.
e2e_exit_through_menu "$window"

e2e_launch
window=$(e2e_wait_window "Korvalo v1.0")
e2e_open_file_menu "$window"
e2e_menu_keys Right
e2e_menu_keys Up Return
e2e_player_area_moves "$window" "favourite after restart"
cmp -s "$WORK/expected" "$WORK/app/Favorites.dat" || fail "Favorites.dat changed"
cmp -s "$WORK/expected" "$WORK/app/Url.dat" || fail "Url.dat changed"
echo "PASS"
