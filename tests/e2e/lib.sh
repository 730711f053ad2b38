# Shared steps of the end-to-end scenarios: each runs the real korvalo binary
# in its own Xvfb, drives it with xdotool and looks at screen pixels and files.
set -euo pipefail

KORVALO_BINARY=${KORVALO_BINARY:?the korvalo binary to test}
WORK=$(mktemp -d)
APP_PID=
XVFB_PID=
trap 'e2e_cleanup' EXIT

e2e_cleanup() {
    if [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null; then
        # It closes as File > Exit does, writing its lists: let it end before
        # its folder goes.
        for _ in $(seq 50); do
            kill -0 "$APP_PID" 2>/dev/null || break
            sleep 0.1
        done
    fi
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$WORK"
}

fail() {
    echo "FAIL: $*" >&2
    e2e_keep_screens
    exit 1
}

# With KORVALO_E2E_SHOTS naming a folder, a failing scenario leaves there
# what its X servers showed, to see why.
E2E_SHOT_DISPLAYS=()
e2e_keep_screens() {
    [ -n "${KORVALO_E2E_SHOTS:-}" ] || return 0
    mkdir -p "$KORVALO_E2E_SHOTS"
    local display name
    for display in "${DISPLAY:-}" "${E2E_SHOT_DISPLAYS[@]}"; do
        [ -n "$display" ] || continue
        name="$KORVALO_E2E_SHOTS/$(basename "$0" .sh)-$$-${display#:}.png"
        timeout 10 import -display "$display" -window root "$name" 2>/dev/null || true
    done
}

# e2e_now: microseconds since the epoch (the radix of EPOCHREALTIME follows
# the locale).
e2e_now() {
    echo "${EPOCHREALTIME//[!0-9]/}"
}

# KORVALO_E2E_SECONDS: how long the scenario may take in all, somewhat less
# than the test runner gives it.
E2E_SECONDS=${KORVALO_E2E_SECONDS:-100}
E2E_DEADLINE=$(($(e2e_now) + E2E_SECONDS * 1000000))

# e2e_start_x WIDTH HEIGHT: a fresh X server; it picks a free display itself,
# so scenarios running side by side never share one.
e2e_start_x() {
    local fifo="$WORK/displayfd" display=
    mkfifo "$fifo"
    # -noreset: a killed last client must not leave the next start facing a
    # server that is resetting.
    Xvfb -displayfd 3 -screen 0 "${1}x${2}x24" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
    XVFB_PID=$!
    read -r -t 20 display <"$fifo" || true
    [ -n "$display" ] || fail "no X server could be started"
    export DISPLAY=":$display"
    e2e_until 5 e2e_x_answers || fail "the X server on $DISPLAY does not answer"
}

e2e_x_answers() {
    xdpyinfo >/dev/null 2>&1
}

# e2e_install: the real binary, alone in a fresh folder, which becomes its
# program folder.
e2e_install() {
    mkdir -p "$WORK/app"
    cp "$KORVALO_BINARY" "$WORK/app/korvalo"
}

# e2e_fixture NAME SECONDS: an H.264 + AAC FLV of a moving test picture.
e2e_fixture() {
    ffmpeg -hide_banner -loglevel error -nostdin -y \
        -f lavfi -i "testsrc=size=320x240:rate=25:duration=$2" \
        -f lavfi -i "sine=frequency=440:duration=$2" \
        -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest -f flv "$1"
}

# e2e_launch ARGS...: starts korvalo from $WORK (its current folder).
e2e_launch() {
    mkdir -p "$WORK/home"
    (cd "$WORK" && HOME="$WORK/home" exec "$WORK/app/korvalo" "$@" >"$WORK/korvalo.log" 2>&1) &
    APP_PID=$!
}

# e2e_wait_window NAME: the id of the first window with that title. A busy
# machine, or a first start that builds the font cache, can take a while.
e2e_wait_window() {
    if e2e_until 30 e2e_window_named "$1"; then
        echo "$WINDOW_FOUND"
        return 0
    fi
    local state="korvalo has ended"
    [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null && state="korvalo still runs"
    fail "no window named '$1' appeared ($state; its output: $(tail -c 600 "$WORK/korvalo.log" 2>/dev/null))"
}

# e2e_window_named NAME: WINDOW_FOUND is the first visible window with that
# title.
e2e_window_named() {
    WINDOW_FOUND=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) || true
    [ -n "$WINDOW_FOUND" ]
}

# e2e_wait_exit SECONDS: waits for korvalo to end; its exit code goes to
# EXIT_CODE (not a subshell: only this shell can wait for its child).
e2e_wait_exit() {
    e2e_until "$1" e2e_app_ended || fail "korvalo did not end within $1 s"
    EXIT_CODE=0
    wait "$APP_PID" || EXIT_CODE=$?
    APP_PID=
}

e2e_app_ended() {
    ! kill -0 "$APP_PID" 2>/dev/null
}

# e2e_shot FILE X Y W H: screen pixels of a rectangle, as PNG.
e2e_shot() {
    import -window root -crop "${4}x${5}+${2}+${3}" +repage "$1"
}

# e2e_differing_pixels A B: how many pixels differ between two images.
e2e_differing_pixels() {
    compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1 || true
}

# e2e_window_origin ID: "X Y" of the window's client area on the screen.
e2e_window_origin() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}'
}

# e2e_client_origin WINDOW: CLIENT_X and CLIENT_Y, the screen position of the
# main window's client area (below its menu bar, which is what the window's
# height holds beyond the 432-pixel client area).
e2e_client_origin() {
    local x y height
    read -r x y < <(e2e_window_origin "$1")
    height=$(xwininfo -id "$1" | awk '/Height:/ {print $2}')
    MENU_HEIGHT=$((height - 432))
    CLIENT_X=$x
    CLIENT_Y=$((y + MENU_HEIGHT))
}

# e2e_until SECONDS COMMAND...: runs the command every 0.1 s until it
# succeeds; false when it never did in that time. The time is the clock's, not
# a count of tries: on a busy machine each try may take a second.
# No wait goes past the scenario's deadline, so a scenario that cannot go on
# ends with its own message before the test runner's timeout kills it.
e2e_until() {
    local deadline=$(($(e2e_now) + ${1%.*} * 1000000))
    shift
    [ "$deadline" -le "$E2E_DEADLINE" ] || deadline=$E2E_DEADLINE
    while :; do
        "$@" && return 0
        if [ "$(e2e_now)" -ge "$deadline" ]; then
            [ "$deadline" -lt "$E2E_DEADLINE" ] || echo "the scenario's $E2E_SECONDS s ran out" >&2
            return 1
        fi
        sleep 0.1
    done
}

# e2e_no_window NAME: no visible window has that title.
e2e_no_window() {
    [ -z "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null)" ]
}

# e2e_wait_no_window NAME WHAT: waits until no window has that title.
e2e_wait_no_window() {
    e2e_until 10 e2e_no_window "$1" || fail "$2: the window '$1' stayed open"
}

# e2e_shown_windows: korvalo's visible windows, open menus included.
e2e_shown_windows() {
    xdotool search --onlyvisible --classname '^korvalo$' 2>/dev/null | sort | tr '\n' ' '
}

e2e_windows_differ_from() {
    [ "$(e2e_shown_windows)" != "$1" ]
}

# e2e_menu_keys KEYS...: presses keys that open, leave or close a menu, and
# waits until the shown windows change, however busy the machine is.
e2e_menu_keys() {
    local before
    before=$(e2e_shown_windows)
    xdotool key "$@"
    e2e_until 10 e2e_windows_differ_from "$before" || fail "keys $* opened or closed no menu"
}

# e2e_click_menu X Y: clicks a menu bar's entry and waits until its menu shows.
e2e_click_menu() {
    local before
    before=$(e2e_shown_windows)
    xdotool mousemove "$1" "$2" click 1
    e2e_until 10 e2e_windows_differ_from "$before" || fail "no menu opened at $1,$2"
}

# e2e_open_file_menu WINDOW: clicks the File menu open; Right moves on to
# Favorites, Up wraps to a menu's last entry.
e2e_open_file_menu() {
    e2e_client_origin "$1"
    e2e_click_menu $((CLIENT_X + 15)) $((CLIENT_Y - MENU_HEIGHT / 2))
}

# e2e_player_area_moves WINDOW WHAT: the player area changes from a first
# shot within 10 s, and shows a picture. The area is 9 px in from the client
# area, 502 x 395; the crop leaves out its border and the movie's 20-px
# control bar.
e2e_player_area_moves() {
    e2e_client_origin "$1"
    e2e_client_player_moves "$2"
}

# e2e_client_player_moves WHAT: the same, for the client area at CLIENT_X,
# CLIENT_Y.
e2e_client_player_moves() {
    local colours
    PLAYER_X=$((CLIENT_X + 9 + 2)); PLAYER_Y=$((CLIENT_Y + 9 + 2))
    PLAYER_CHANGED=0
    e2e_shot "$WORK/a.png" "$PLAYER_X" "$PLAYER_Y" 498 373
    e2e_until 10 e2e_player_changed || fail "$1: the player area did not change ($PLAYER_CHANGED pixels)"
    colours=$(convert "$WORK/b.png" -format %k info:)
    [ "$colours" -gt 50 ] || fail "$1: the player area shows no picture ($colours colours)"
}

e2e_player_changed() {
    e2e_shot "$WORK/b.png" "$PLAYER_X" "$PLAYER_Y" 498 373
    PLAYER_CHANGED=$(e2e_differing_pixels "$WORK/a.png" "$WORK/b.png")
    [ "${PLAYER_CHANGED%.*}" -gt 1000 ]
}

# e2e_exit_through_menu WINDOW: File > "Exit   Alt+F4"; korvalo ends with 0.
e2e_exit_through_menu() {
    e2e_open_file_menu "$1"
    xdotool key Up Return
    e2e_wait_exit 20
    [ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
}
