#!/usr/bin/env bash
# The movie's keys, as a user presses them: a click on the picture pauses it
# and gives it the keyboard, Space plays it again, Down lowers the volume, and
# the volume is kept in Volume.dat for the next run.
source "$(dirname "$0")/lib.sh"

e2e_start_x 1024 768
e2e_install
e2e_fixture "$WORK/clip.flv" 30
e2e_launch "$WORK/clip.flv"
window=$(e2e_wait_window "Korvalo v1.0")
e2e_player_area_moves "$window" "started"

# A click in the middle of the picture.
xdotool mousemove $((PLAYER_X + 250)) $((PLAYER_Y + 180)) click 1
player_still() {
    e2e_shot "$WORK/a.png" "$PLAYER_X" "$PLAYER_Y" 498 373
    sleep 0.5
    e2e_shot "$WORK/b.png" "$PLAYER_X" "$PLAYER_Y" 498 373
    [ "$(e2e_differing_pixels "$WORK/a.png" "$WORK/b.png")" = 0 ]
}
e2e_until 10 player_still || fail "the click did not pause the movie"

xdotool key space
e2e_client_player_moves "Space after the pause"

xdotool key Down Down Down Down
e2e_exit_through_menu "$window"
printf 'volume=80\r\nmute=no\r\n' >"$WORK/expected"
cmp -s "$WORK/expected" "$WORK/app/Volume.dat" || fail "Volume.dat holds '$(od -c "$WORK/app/Volume.dat" | head)'"
echo "PASS"
