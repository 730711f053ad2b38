#!/usr/bin/env bash
# Korvalo in its surroundings: a fresh home, no session bus, no sound card.
#   quiet:     a run that plays and shows the open dialog prints nothing,
#              writes nothing outside its program folder and leaves no
#              process behind; with the argument "noruntime", also where the
#              session names no XDG_RUNTIME_DIR (a root shell, ssh).
#   signals:   SIGTERM, SIGINT and SIGHUP close it as File > Exit does, also
#              while a modal window is open.
#   nodisplay: without a display it says so in one line and ends with 1, also
#              where only a Wayland display is named.
source "$(dirname "$0")/lib.sh"

SCENARIO=${1:?quiet, signals or nodisplay}
RUNTIME=${2:-}

mkdir -p "$WORK/home" "$WORK/runtime"
chmod 700 "$WORK/runtime"
export XDG_CONFIG_HOME="$WORK/home/.config" XDG_DATA_HOME="$WORK/home/.local/share"
export XDG_CACHE_HOME="$WORK/home/.cache" XDG_STATE_HOME="$WORK/home/.local/state"
export XDG_RUNTIME_DIR="$WORK/runtime"
if [ "$RUNTIME" = noruntime ]; then
    # Whatever stands in for the runtime folder goes into a temporary folder
    # of this run's own.
    unset XDG_RUNTIME_DIR
    mkdir -p "$WORK/tmp"
    export TMPDIR="$WORK/tmp"
fi
unset DBUS_SESSION_BUS_ADDRESS
e2e_install

# Processes other than the X server that were started for this display.
processes_of_display() {
    local entry line
    for entry in /proc/[0-9]*; do
        [ "${entry#/proc/}" = "$XVFB_PID" ] && continue
        while IFS= read -r -d '' line; do
            [ "$line" = "DISPLAY=$DISPLAY" ] && { echo "${entry#/proc/}"; break; }
        done 2>/dev/null <"$entry/environ" || true
    done
}

no_processes_of_display() {
    [ -z "$(processes_of_display)" ]
}

# has_focus WINDOW: the window, or one inside it, has the keyboard.
has_focus() {
    local focus
    focus=$(xdotool getwindowfocus 2>/dev/null) || return 1
    [ "$focus" = "$1" ] || xwininfo -children -id "$1" 2>/dev/null | grep -q "^ *0x$(printf '%x' "$focus") "
}

# closes_as_exit SIGNAL WHAT: korvalo ends with 0 at the signal, having
# written Recent.dat and deleted its pages.
closes_as_exit() {
    rm -f "$WORK/app/Recent.dat"
    kill "-$1" "$APP_PID"
    e2e_wait_exit 20
    [ "$EXIT_CODE" = 0 ] || fail "$2: exit code $EXIT_CODE at SIG$1"
    printf '%s\r\n' "$WORK" >"$WORK/expected-recent"
    cmp -s "$WORK/expected-recent" "$WORK/app/Recent.dat" || fail "$2: Recent.dat not written at SIG$1"
    [ ! -e "$WORK/app/temp.html" ] && [ ! -e "$WORK/app/reset.html" ] || fail "$2: pages left at SIG$1"
}

case $SCENARIO in
quiet)
    e2e_start_x 1024 768
    e2e_fixture "$WORK/clip.flv" 20
    e2e_launch "$WORK/clip.flv"
    window=$(e2e_wait_window "Korvalo v1.0")
    e2e_player_area_moves "$window" "command-line file"
    # The open dialog, shown and cancelled: Qt would keep its history.
    e2e_open_file_menu "$window"
    xdotool key Down Return
    open_dialog=$(e2e_wait_window "Open")
    # Escape reaches the dialog once it has the keyboard.
    e2e_until 10 has_focus "$open_dialog" || fail "the open dialog never got the keyboard"
    xdotool key Escape
    e2e_wait_no_window "Open" "Escape"
    e2e_exit_through_menu "$window"
    # Helpers of the ended korvalo may take a moment to go; still there after
    # that, they were left behind.
    e2e_until 10 no_processes_of_display || true
    problems=()
    shared=("$WORK/home" "$WORK/runtime")
    [ "$RUNTIME" = noruntime ] && shared+=("$WORK/tmp")
    written=$(find "${shared[@]}" -mindepth 1 ! -type d)
    [ -z "$written" ] || problems+=("written outside the program folder: $written")
    left=$(processes_of_display)
    for pid in $left; do
        problems+=("left behind: $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)")
    done
    for pid in $left; do
        kill -9 "$pid" 2>/dev/null || true
    done
    [ ! -s "$WORK/korvalo.log" ] || problems+=("printed $(wc -l <"$WORK/korvalo.log") lines: $(head -c 1000 "$WORK/korvalo.log")")
    if [ "$RUNTIME" = noruntime ]; then
        # A runtime folder made in the shared temporary folder is the user's alone.
        while IFS= read -r folder; do
            [ "$(stat -c '%a %u' "$folder")" = "700 $(id -u)" ] ||
                problems+=("runtime folder $folder is $(stat -c '%a, owned by %u' "$folder")")
        done < <(find "$WORK/tmp" -mindepth 1 -maxdepth 1 -type d -name 'runtime-*')
    fi
    [ ${#problems[@]} = 0 ] || fail "$(printf '%s\n' "${problems[@]}")"
    ;;
signals)
    e2e_start_x 1024 768
    e2e_fixture "$WORK/clip.flv" 20
    # Playing: SIGTERM, as a desktop session ending sends it.
    e2e_launch "$WORK/clip.flv"
    window=$(e2e_wait_window "Korvalo v1.0")
    e2e_player_area_moves "$window" "command-line file"
    closes_as_exit TERM "playing"
    # The URL dialog open: SIGINT, as Ctrl+C in a terminal sends it.
    e2e_launch
    window=$(e2e_wait_window "Korvalo v1.0")
    e2e_open_file_menu "$window"
    xdotool key Down Down Return
    e2e_wait_window "Open FLV URL" >/dev/null
    closes_as_exit INT "URL dialog open"
    # Idle: SIGHUP, as a closing terminal sends it.
    e2e_launch
    e2e_wait_window "Korvalo v1.0" >/dev/null
    closes_as_exit HUP "idle"
    ;;
nodisplay)
    # None at all, and one where no X server answers.
    for display in "" ":$((9000 + RANDOM % 1000))"; do
        code=0
        (cd "$WORK" && env -u WAYLAND_DISPLAY DISPLAY="$display" HOME="$WORK/home" "$WORK/app/korvalo" \
            >"$WORK/korvalo.log" 2>&1) || code=$?
        printed=$(cat "$WORK/korvalo.log")
        [ "$code" = 1 ] || fail "display '$display': exit code $code, printed '$printed'"
        [ "$(wc -l <"$WORK/korvalo.log")" = 1 ] && grep -q display "$WORK/korvalo.log" \
            || fail "display '$display': printed '$printed'"
    done
    # A Wayland display where no compositor answers, and no X server.
    code=0
    (cd "$WORK" && env -u DISPLAY WAYLAND_DISPLAY=korvalo-nowhere HOME="$WORK/home" "$WORK/app/korvalo" \
        >"$WORK/korvalo.log" 2>&1) || code=$?
    printed=$(cat "$WORK/korvalo.log")
    [ "$code" = 1 ] && [ "$printed" = "korvalo: cannot open the display korvalo-nowhere" ] ||
        fail "Wayland display: exit code $code, printed '$printed'"
    ;;
esac
echo "PASS"
