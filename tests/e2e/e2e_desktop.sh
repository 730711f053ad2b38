#!/usr/bin/env bash
# Korvalo and the desktop around it, on a session bus of the scenario's own.
#   mpris:        the desktop's media controls (playerctl): status, play-pause,
#                 position set and read back, the length, Seeked, next and
#                 previous through the file list, a second
#                 copy's name, Quit, the name gone after exit, the bus going away.
#   xscreensaver: with no screen saver service on the bus, the X server's
#                 screen saver does not start while a movie plays, and does
#                 once it is paused. Argument: korvalo_xscreensaverstate.
source "$(dirname "$0")/lib.sh"

SCENARIO=${1:?mpris or xscreensaver}
BUS_PID=
trap '[ -n "$BUS_PID" ] && kill "$BUS_PID" 2>/dev/null; e2e_cleanup' EXIT

start_bus() {
    local address=
    mkfifo "$WORK/busaddress"
    dbus-daemon --session --nofork --nosyslog --print-address=3 3>"$WORK/busaddress" >/dev/null 2>&1 &
    BUS_PID=$!
    read -r -t 20 address <"$WORK/busaddress" || true
    [ -n "$address" ] || fail "no session bus could be started"
    export DBUS_SESSION_BUS_ADDRESS=$address
}

# bus_has NAME: a name is owned on the bus.
bus_has() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.ListNames 2>/dev/null | grep -q "\"$1\""
}

bus_lacks() {
    ! bus_has "$1"
}

# status_is PLAYER STATUS
status_is() {
    [ "$(timeout 5 playerctl -p "$1" status 2>/dev/null)" = "$2" ]
}

# position_near PLAYER SECONDS: playerctl reads a position within 1.5 s after it.
position_near() {
    local position
    position=$(timeout 5 playerctl -p "$1" position 2>/dev/null) || return 1
    awk -v p="$position" -v t="$2" 'BEGIN { exit !(p >= t - 0.2 && p <= t + 1.5) }'
}

# length_near PLAYER SECONDS: mpris:length in microseconds, within 0.3 s.
length_near() {
    local length
    length=$(timeout 5 playerctl -p "$1" metadata mpris:length 2>/dev/null) || return 1
    [ -n "$length" ] && awk -v l="$length" -v t="$2" 'BEGIN { exit !(l >= (t - 0.3) * 1e6 && l <= (t + 0.3) * 1e6) }'
}

# flag_is PROPERTY true|false: a flag of the player as the desktop reads it.
flag_is() {
    timeout 5 gdbus call --session --dest org.mpris.MediaPlayer2.korvalo --object-path /org/mpris/MediaPlayer2 \
        --method org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2.Player "$1" 2>/dev/null |
        grep -qx "(<$2>,)"
}

# title_is TITLE
title_is() {
    [ "$(timeout 5 playerctl -p korvalo metadata xesam:title 2>/dev/null)" = "$1" ]
}

seeked_signalled() {
    grep -q 'member=Seeked' "$WORK/monitor.log"
}

# player_still: the player area shows the same picture a moment apart.
player_still() {
    e2e_shot "$WORK/s1.png" "$PLAYER_X" "$PLAYER_Y" 498 373
    sleep 0.5
    e2e_shot "$WORK/s2.png" "$PLAYER_X" "$PLAYER_Y" 498 373
    [ "$(e2e_differing_pixels "$WORK/s1.png" "$WORK/s2.png")" = 0 ]
}

e2e_install
e2e_start_x 1024 768
start_bus
e2e_fixture "$WORK/clip.flv" 30
# The file list around it: a.flv, clip.flv, z.flv.
cp "$WORK/clip.flv" "$WORK/a.flv"
cp "$WORK/clip.flv" "$WORK/z.flv"

case $SCENARIO in
mpris)
    dbus-monitor --session "type='signal',interface='org.mpris.MediaPlayer2.Player'" >"$WORK/monitor.log" 2>&1 &
    MONITOR_PID=$!
    e2e_launch "$WORK/clip.flv"
    window=$(e2e_wait_window "Korvalo v1.0")
    e2e_player_area_moves "$window" "command-line file"
    e2e_until 10 status_is korvalo Playing || fail "status: '$(playerctl -p korvalo status 2>&1)', not Playing"
    title=$(playerctl -p korvalo metadata xesam:title 2>&1)
    [ "$title" = clip.flv ] || fail "title '$title'"
    e2e_until 10 length_near korvalo 30 || fail "length '$(playerctl -p korvalo metadata mpris:length 2>&1)'"

    playerctl -p korvalo play-pause
    e2e_until 10 status_is korvalo Paused || fail "play-pause: status '$(playerctl -p korvalo status 2>&1)'"
    e2e_until 10 player_still || fail "play-pause: the picture still moves"
    playerctl -p korvalo play-pause
    e2e_until 10 status_is korvalo Playing || fail "play-pause again: status '$(playerctl -p korvalo status 2>&1)'"
    e2e_player_area_moves "$window" "played on"

    playerctl -p korvalo position 20
    e2e_until 10 position_near korvalo 20 || fail "position set to 20 s, read back $(playerctl -p korvalo position 2>&1)"
    e2e_until 10 seeked_signalled || fail "no Seeked signal after the position was set"

    # Next and previous walk the file list, as its arrow keys do.
    e2e_until 10 flag_is CanGoNext true || fail "CanGoNext is not true on clip.flv, between a.flv and z.flv"
    flag_is CanGoPrevious true || fail "CanGoPrevious is not true on clip.flv"
    playerctl -p korvalo next
    e2e_until 10 title_is z.flv || fail "next: title '$(playerctl -p korvalo metadata xesam:title 2>&1)'"
    e2e_until 10 status_is korvalo Playing || fail "next: status '$(playerctl -p korvalo status 2>&1)'"
    e2e_until 10 flag_is CanGoNext false || fail "CanGoNext is not false on the last file"
    # playerctl itself asks no more once the flag is false: the call goes as is.
    gdbus call --session --dest org.mpris.MediaPlayer2.korvalo --object-path /org/mpris/MediaPlayer2 \
        --method org.mpris.MediaPlayer2.Player.Next >/dev/null || fail "Next on the last file: an error"
    sleep 1.5
    title_is z.flv || fail "next on the last file played '$(playerctl -p korvalo metadata xesam:title 2>&1)'"
    playerctl -p korvalo previous
    e2e_until 10 title_is clip.flv || fail "previous: title '$(playerctl -p korvalo metadata xesam:title 2>&1)'"
    playerctl -p korvalo previous
    e2e_until 10 title_is a.flv || fail "previous again: title '$(playerctl -p korvalo metadata xesam:title 2>&1)'"
    e2e_until 10 flag_is CanGoPrevious false || fail "CanGoPrevious is not false on the first file"
    e2e_player_area_moves "$window" "the first file of the list"

    # A second copy takes a name of its own.
    FIRST_PID=$APP_PID
    (cd "$WORK" && HOME="$WORK/home" exec "$WORK/app/korvalo" "$WORK/clip.flv" >"$WORK/second.log" 2>&1) &
    SECOND_PID=$!
    e2e_until 30 bus_has "org.mpris.MediaPlayer2.korvalo.instance$SECOND_PID" ||
        fail "the second copy took no name of its own: $(playerctl -l 2>&1 | tr '\n' ' ')"
    bus_has org.mpris.MediaPlayer2.korvalo || fail "the first copy lost its name"
    # Quit closes it as File > Exit does.
    dbus-send --session --type=method_call --dest="org.mpris.MediaPlayer2.korvalo.instance$SECOND_PID" \
        /org/mpris/MediaPlayer2 org.mpris.MediaPlayer2.Quit
    APP_PID=$SECOND_PID
    e2e_wait_exit 20
    [ "$EXIT_CODE" = 0 ] || fail "Quit: exit code $EXIT_CODE"
    ! [ -s "$WORK/second.log" ] || fail "the second copy printed: $(head -c 600 "$WORK/second.log")"
    e2e_until 10 bus_lacks "org.mpris.MediaPlayer2.korvalo.instance$SECOND_PID" || fail "the second copy's name stayed"

    APP_PID=$FIRST_PID
    e2e_exit_through_menu "$window"
    bus_lacks org.mpris.MediaPlayer2.korvalo || fail "the name stayed after exit"
    ! [ -s "$WORK/korvalo.log" ] || fail "korvalo printed: $(head -c 600 "$WORK/korvalo.log")"
    kill "$MONITOR_PID" 2>/dev/null || true

    # The bus going away is survived.
    e2e_launch "$WORK/clip.flv"
    window=$(e2e_wait_window "Korvalo v1.0")
    e2e_until 10 status_is korvalo Playing || fail "status after a new start: '$(playerctl -p korvalo status 2>&1)'"
    kill "$BUS_PID"
    wait "$BUS_PID" 2>/dev/null || true
    BUS_PID=
    e2e_player_area_moves "$window" "the bus gone"
    e2e_exit_through_menu "$window"
    ! [ -s "$WORK/korvalo.log" ] || fail "korvalo printed once the bus had gone: $(head -c 600 "$WORK/korvalo.log")"
    ;;
xscreensaver)
    STATE=${2:?korvalo_xscreensaverstate}
    [ "$("$STATE")" != none ] || fail "the X server has no screen saver extension"
    # Starts after one idle second.
    "$STATE" 1 >/dev/null
    saver_is() {
        [ "$("$STATE")" = "$1" ]
    }
    e2e_until 10 saver_is on || fail "the screen saver never started before korvalo: $("$STATE")"
    e2e_launch "$WORK/clip.flv"
    window=$(e2e_wait_window "Korvalo v1.0")
    e2e_player_area_moves "$window" "command-line file"
    # Held off while the movie plays: three idle seconds and more.
    e2e_until 10 saver_is off || fail "the screen saver stays on while a movie plays"
    sleep 3
    saver_is off || fail "the screen saver started while a movie plays: $("$STATE")"
    # The control bar's play/pause button, at its left end below the picture.
    xdotool mousemove $((PLAYER_X + 8)) $((PLAYER_Y + 382)) click 1
    e2e_until 10 saver_is on || fail "the screen saver stayed off after the movie was paused: $("$STATE")"
    e2e_exit_through_menu "$window"
    ! [ -s "$WORK/korvalo.log" ] || fail "korvalo printed: $(head -c 600 "$WORK/korvalo.log")"
    ;;
esac
echo "PASS"
