#!/usr/bin/env bash
# The Favorites menu as a screen reader has it, over AT-SPI on a private
# session bus: each favourite is a menu item named by its text, focused when
# the keys reach it, and its press action plays it as a click does (the
# player moves, and the favourite's folder is the one Recent.dat keeps at
# exit). With no favourites the menu shows only its own two entries, the list
# hidden and empty.
# MODE: three, many (100,000 favourites) or none; or controls, the movie's
# control bar while a movie plays: Play and Mute are check boxes, checked
# while it plays or is muted, the reader told when that changes and their
# press doing what a click does; Position and Volume are sliders in seconds
# and percent, and a value set there seeks (the picture changes) and sets the
# volume (Volume.dat keeps it).
# Its own buses: nothing reaches a desktop the tests may run from (the bus
# launcher would mark that desktop's X screen with its address), and the
# accessibility bus's socket in a runtime folder of its own, so scenarios
# running side by side do not take each other's.
if [ -z "${KORVALO_E2E_BUS:-}" ]; then
    runtime=$(mktemp -d)
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u AT_SPI_BUS_ADDRESS XDG_RUNTIME_DIR="$runtime" KORVALO_E2E_BUS=1 \
        dbus-run-session -- bash "$0" "$@" || status=$?
    rm -rf "$runtime"
    exit "$status"
fi
source "$(dirname "$0")/lib.sh"

mode=${1:?three, many, none or controls}
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
READER="$(dirname "$0")/atspi_favorites.py"
[ "$mode" != controls ] || READER="$(dirname "$0")/atspi_controls.py"

# reader COMMAND ARGS...: what the reader finds (see atspi_favorites.py), in
# the system's Python, which the Debian package serves; never past the
# scenario's deadline.
reader() {
    local left=$(((E2E_DEADLINE - $(e2e_now)) / 1000000))
    [ "$left" -le 20 ] || left=20
    if [ "$left" -le 0 ]; then
        echo "the scenario's $E2E_SECONDS s ran out" >&2
        return 1
    fi
    timeout "$left" /usr/bin/python3 "$READER" "$APP_PID" "$@"
}

reader_sees_menu() {
    reader menu >/dev/null 2>&1
}

# bar_is PLAY MUTE VOLUME FROM TO: the bar reads Play's and Mute's states,
# the volume, and a position from FROM to TO seconds in the movie's LENGTH.
bar_is() {
    local expected
    BAR=$(reader read 2>&1) || return 1
    expected="Play	check box	$1
Position	slider	enabled
Mute	check box	$2
Volume	slider	enabled	$3.000	0.000	100.000"
    [ "$(awk -F'\t' -v OFS='\t' '$1 == "Position" { NF = 3 } { print }' <<<"$BAR")" = "$expected" ] &&
        awk -F'\t' -v from="$4" -v to="$5" -v len="$LENGTH" \
            '$1 == "Position" { exit !($5 == 0 && $6 > len - 1 && $6 < len + 1 && $4 >= from && $4 <= to) }' <<<"$BAR"
}

player_still() {
    e2e_shot "$WORK/a.png" "$PLAYER_X" "$PLAYER_Y" 498 373
    sleep 0.5
    e2e_shot "$WORK/b.png" "$PLAYER_X" "$PLAYER_Y" 498 373
    [ "$(e2e_differing_pixels "$WORK/a.png" "$WORK/b.png")" = 0 ]
}

# reader_press NAME TOLD: presses the control through the reader, which must
# be told its checked state changed to TOLD.
reader_press() {
    local told
    told=$(reader press "$1") || fail "the reader could not press $1"
    [ "$told" = "$2" ] || fail "pressing $1, the reader was told '$told' instead of '$2'"
}

controls_scenario() {
    LENGTH=60
    local playing=checked,enabled off=enabled
    e2e_fixture "$WORK/clip.flv" "$LENGTH"
    e2e_launch "$WORK/clip.flv"
    window=$(e2e_wait_window "Korvalo v1.0")
    e2e_until 30 bar_is_there || fail "no control bar on the accessibility bus: $(reader read 2>&1 | tail -c 300)"
    e2e_player_area_moves "$window" "started"
    e2e_until 10 bar_is "$playing" "$off" 100 0.1 "$LENGTH" || fail "playing, the bar reads:
$BAR"

    reader_press Play unchecked
    e2e_until 10 bar_is "$off" "$off" 100 0 "$LENGTH" || fail "paused by the reader, the bar reads:
$BAR"
    e2e_until 10 player_still || fail "Play pressed through the reader did not pause the movie"

    # The picture still, it changes only with the seek.
    reader set Position 20 || fail "the reader could not set the position"
    e2e_until 10 bar_is "$off" "$off" 100 19.5 20.5 || fail "the position set to 20 s, the bar reads:
$BAR"
    e2e_until 10 e2e_player_changed || fail "the position set to 20 s, the picture did not change"

    reader_press Mute checked
    reader set Volume 40 || fail "the reader could not set the volume"
    e2e_until 10 bar_is "$off" "$playing" 40 19.5 20.5 || fail "muted and at 40 %, the bar reads:
$BAR"

    reader_press Play checked
    e2e_client_player_moves "Play pressed again through the reader"
    e2e_exit_through_menu "$window"
    printf 'volume=40\r\nmute=yes\r\n' >"$WORK/expected"
    cmp -s "$WORK/expected" "$WORK/app/Volume.dat" || fail "Volume.dat holds '$(od -c "$WORK/app/Volume.dat" | head)'"
    echo "PASS"
}

bar_is_there() {
    reader read >/dev/null 2>&1
}

e2e_start_x 1024 768
e2e_install
if [ "$mode" = controls ]; then
    controls_scenario
    exit 0
fi
mkdir -p "$WORK/videos/a" "$WORK/videos/b" "$WORK/videos/c"
e2e_fixture "$WORK/videos/a/clip.flv" 15
cp "$WORK/videos/a/clip.flv" "$WORK/videos/b/Tom & Jerry.flv"
cp "$WORK/videos/a/clip.flv" "$WORK/videos/c/clip.flv"
chosen_file="$WORK/videos/b/Tom & Jerry.flv"

# far ROW: the name of a favourite that is not there, one of the many.
far() {
    printf '/media/archive/show %05d/episode %d.flv' "$1" "$1"
}

case $mode in
three)
    printf '%s\r\n' "$WORK/videos/a/clip.flv" "$chosen_file" "$WORK/videos/c/clip.flv" >"$WORK/app/Favorites.dat"
    rows=(0 1 2) chosen=1
    ;;
many)
    chosen=76543
    awk -v chosen="$chosen" -v file="$chosen_file" 'BEGIN {
        for (i = 0; i < 100000; i++)
            printf "%s\r\n", (i == chosen ? file : sprintf("/media/archive/show %05d/episode %d.flv", i, i))
    }' >"$WORK/app/Favorites.dat"
    rows=(0 1 54321 "$chosen" 99999)
    ;;
none)
    rows=()
    ;;
*) fail "unknown mode $mode" ;;
esac

e2e_launch
window=$(e2e_wait_window "Korvalo v1.0")
e2e_until 30 reader_sees_menu || fail "no Favorites menu on the accessibility bus: $(reader menu 2>&1 | tail -c 300)"

# Opened as a person opens it: File, then Right to Favorites.
e2e_open_file_menu "$window"
file_windows=$(e2e_shown_windows)
xdotool key Right
# Right closes File before Favorites shows (100,000 favourites take a while):
# the windows are taken once the main window and one menu, not File, show.
favorites_shown() {
    local shown
    shown=$(e2e_shown_windows)
    [ "$shown" != "$file_windows" ] && [ "$(wc -w <<<"$shown")" -eq 2 ]
}
e2e_until 10 favorites_shown || fail "Right did not move on to the Favorites menu"
open_windows=$(e2e_shown_windows)

# The menu's own entries, then the favourites' list, named, with one child
# per favourite; with none it is hidden and empty.
announced=$(reader menu) || fail "the reader could not walk the Favorites menu"
expected=$'menu item\tAdd To Favorites\tshown\t0\nmenu item\tReset and Clear\tshown\t0\n'
case $mode in
three) expected+=$'list\tFavorites\tshown\t3' ;;
many) expected+=$'list\tFavorites\tshown\t100000' ;;
none) expected+=$'list\tFavorites\thidden\t0' ;;
esac
[ "$announced" = "$expected" ] || fail "the Favorites menu announces:
$announced
instead of:
$expected"
if [ "$mode" = none ]; then
    xdotool key Escape
    echo "PASS"
    exit 0
fi

# Each favourite asked for: a menu item named by its text; those in view are
# shown, the rest below the list's end are not.
read_entries=$(reader list "${rows[@]}") || fail "the reader could not read the favourites"
expected="count	$([ "$mode" = three ] && echo 3 || echo 100000)"
for row in "${rows[@]}"; do
    case $mode:$row in
    three:0) name="$WORK/videos/a/clip.flv" ;;
    three:2) name="$WORK/videos/c/clip.flv" ;;
    *:"$chosen") name=$chosen_file ;;
    *) name=$(far "$row") ;;
    esac
    states=enabled
    [ "$row" -gt 10 ] || states=showing,enabled
    expected+=$'\n'"$row	menu item	$states	$name"
done
[ "$read_entries" = "$expected" ] || fail "the reader read:
$read_entries
instead of:
$expected"

# The menu opened on its own "Reset and Clear": Down reaches the first
# favourite, which the reader is told has the focus.
first_focused() {
    reader list 0 | grep -q $'^0\tmenu item\tshowing,enabled,focused\t'
}
xdotool key Down
e2e_until 10 first_focused || fail "Down did not take the reader to the first favourite: $(reader list 0)"

# Chosen through its action: the menu closes and the favourite plays.
reader press "$chosen" || fail "the reader could not press favourite $chosen"
e2e_until 10 e2e_windows_differ_from "$open_windows" || fail "the menu stayed open after the press action"
e2e_player_area_moves "$window" "favourite $chosen pressed"
e2e_exit_through_menu "$window"
printf '%s\r\n' "$WORK/videos/b" >"$WORK/expected-recent"
cmp -s "$WORK/expected-recent" "$WORK/app/Recent.dat" || fail "Recent.dat holds '$(od -c "$WORK/app/Recent.dat")'"
echo "PASS"
