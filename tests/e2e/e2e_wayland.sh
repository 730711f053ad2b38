#!/usr/bin/env bash
# Korvalo on a Wayland desktop: weston runs in the test's own Xvfb (its X11
# backend, which gives it a real seat that xdotool drives from the outside).
#   native:   no X server for Korvalo, which falls back to running as a
#             Wayland client;
#             clicking the maximise button Qt draws leaves its size and the
#             connection as they were.
#   xwayland: weston offers XWayland as well, and Korvalo, left to choose,
#             takes it.
# Each: plays the file it was started with, full screen covers the whole
# output and a key closes it, File > Exit ends it with 0, Recent.dat holds
# the file and no page is left.
source "$(dirname "$0")/lib.sh"

ROUTE=${1:?native or xwayland}
# weston paints the whole nested desktop in software, and a busy machine
# starves it: what is shown may lag what was sent by many seconds. Each step
# may take this long; the scenario's own deadline bounds them all.
STEP=30
command -v weston >/dev/null || fail "weston is not installed"
WESTON_PID=
trap '[ -n "$WESTON_PID" ] && kill "$WESTON_PID" 2>/dev/null; e2e_cleanup' EXIT

# The output: solid, without a panel, so that what is not background is a
# window of the program.
OUTPUT_W=1024 OUTPUT_H=768 BACKGROUND='#203040'
mkdir -p "$WORK/config" "$WORK/runtime"
chmod 700 "$WORK/runtime"
cat >"$WORK/config/weston.ini" <<INI
[core]
idle-time=0
[shell]
background-image=/nonexistent
background-color=0xff203040
panel-position=none
locking=false
INI
export XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK/runtime"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

e2e_start_x 1280 1024
OUTER_DISPLAY=$DISPLAY
xwayland=()
[ "$ROUTE" = xwayland ] && xwayland=(--xwayland)
weston --backend=x11-backend.so --width=$OUTPUT_W --height=$OUTPUT_H --socket=korvalo-wayland \
    "${xwayland[@]}" >"$WORK/weston.log" 2>&1 &
WESTON_PID=$!
weston_listens() {
    [ -S "$XDG_RUNTIME_DIR/korvalo-wayland" ]
}
e2e_until "$STEP" weston_listens || { cat "$WORK/weston.log" >&2; fail "weston did not start"; }
# weston's output window lies at the outer screen's origin. weston follows
# the pointer by its moves, which drift where the pointer leaves the output;
# entering the output sets its place anew, so every move comes from outside.
pointer_to() {
    xdotool mousemove $((OUTPUT_W + 100)) $((OUTPUT_H + 100)) sleep 0.1 mousemove "$1" "$2" sleep 0.2
}

# park_pointer X Y: out of the way, but on the output, where keys go.
park_pointer() {
    pointer_to "$1" "$2"
}

# menu_shows X: a menu has dropped from the title X pixels right of the
# client area's left edge (see main_window). Natively nothing outside weston
# names a window or a menu, and the menu bar looks the same hovered and open:
# the menu's white, or its lit first entry, fills most of a strip under the
# title, which the picture there never does.
menu_shows() {
    output_shot "$WORK/menu.png"
    local share
    share=$(convert "$WORK/menu.png" -crop "100x16+$((CLIENT_X + $1 + 4))+$((CLIENT_Y + 3))" +repage \
        -fill white -opaque '#308CC6' -fill black +opaque white -format '%[fx:mean]' info:)
    awk -v share="$share" 'BEGIN { exit !(share > 0.5) }'
}
menu_gone() {
    ! menu_shows "$1"
}
# Where the View menu's title starts, in this font.
VIEW_TITLE_X=242

# click_file_menu: opens the main window's File menu; false when it does not show.
click_file_menu() {
    pointer_to $((CLIENT_X + 15)) $((CLIENT_Y - MENU_HEIGHT / 2))
    xdotool click 1
    e2e_until "$STEP" menu_shows 0
}

e2e_install
e2e_fixture "$WORK/clip.flv" 120

# output_shot FILE: weston's output as it shows.
output_shot() {
    import -window root -crop "${OUTPUT_W}x${OUTPUT_H}+0+0" +repage "$1"
}

# shown_bounds: BOUNDS_X BOUNDS_Y BOUNDS_W BOUNDS_H, what is not background
# (the windows), from two shots with the pointer in opposite corners.
shown_bounds() {
    park_pointer $((OUTPUT_W - 1)) $((OUTPUT_H - 1))
    output_shot "$WORK/output-a.png"
    park_pointer 0 $((OUTPUT_H - 1))
    output_shot "$WORK/output-b.png"
    local geometry
    geometry=$(convert "$WORK/output-a.png" "$WORK/output-b.png" \
        -fill black -opaque "$BACKGROUND" -fill white +opaque black -compose multiply -composite -compose over \
        -bordercolor black -border 1 -trim -format '%w %h %X %Y' info:)
    read -r BOUNDS_W BOUNDS_H BOUNDS_X BOUNDS_Y <<<"$geometry"
    BOUNDS_X=$((${BOUNDS_X#+} - 1)); BOUNDS_Y=$((${BOUNDS_Y#+} - 1))
}

# brightest FILE X Y: the brightest grey of a 6 x 6 square, 0 to 255.
brightest() {
    convert "$1" -crop "6x6+$2+$3" +repage -colorspace gray -format '%[fx:int(maxima*255)]' info:
}

# background_pixels FILE: how many pixels of the output show the background.
background_pixels() {
    convert "$1" -fill black +opaque "$BACKGROUND" -fill white -opaque "$BACKGROUND" -format '%[fx:int(mean*w*h+0.5)]' info:
}

xwayland_window_centred() {
    DISPLAY=$XWAYLAND_DISPLAY e2e_client_origin "$WINDOW"
    local off=$((CLIENT_X + 692 / 2 - OUTPUT_W / 2))
    [ "${off#-}" -le 20 ]
}

# main_window: CLIENT_X, CLIENT_Y and MENU_HEIGHT of the main window's client
# area on the output.
main_window() {
    if [ "$ROUTE" = xwayland ]; then
        # Korvalo centres its window once weston has mapped it where weston
        # likes; on a busy machine the first place may be seen for seconds.
        e2e_until "$STEP" xwayland_window_centred ||
            fail "the main window is not centred on the output (client area at $CLIENT_X,$CLIENT_Y)"
        return
    fi
    # Qt draws the frame itself: 3 px at the sides and bottom, a 30-px title
    # bar on top.
    shown_bounds
    CLIENT_X=$((BOUNDS_X + 3))
    MENU_HEIGHT=$((BOUNDS_H - 30 - 3 - 432))
    CLIENT_Y=$((BOUNDS_Y + 30 + MENU_HEIGHT))
}

if [ "$ROUTE" = native ]; then
    # No X server: Korvalo, left to choose, falls back to Wayland.
    WAYLAND_DISPLAY=korvalo-wayland XDG_SESSION_TYPE=wayland DISPLAY= e2e_launch "$WORK/clip.flv"
    main_window_shows() {
        shown_bounds
        [ "$BOUNDS_W" -ge 692 ] && [ "$BOUNDS_H" -ge 432 ] && return 0
        ! kill -0 "$APP_PID" 2>/dev/null && return 0
        return 1
    }
    e2e_until "$STEP" main_window_shows || true
    [ "$BOUNDS_W" -ge 692 ] || fail "no main window shows ($BOUNDS_W x $BOUNDS_H): $(cat "$WORK/korvalo.log")"
else
    XWAYLAND_DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$WORK/weston.log" | head -n 1)
    [ -n "$XWAYLAND_DISPLAY" ] || { cat "$WORK/weston.log" >&2; fail "weston offers no XWayland"; }
    # Nothing tells Korvalo which to take, and Qt alone would take Wayland
    # on a Wayland session.
    WAYLAND_DISPLAY=korvalo-wayland XDG_SESSION_TYPE=wayland DISPLAY=$XWAYLAND_DISPLAY e2e_launch "$WORK/clip.flv"
    # An X window: it took XWayland.
    WINDOW=$(DISPLAY=$XWAYLAND_DISPLAY e2e_wait_window "Korvalo v1.0")
fi
kill -0 "$APP_PID" 2>/dev/null || fail "korvalo ended at start: $(cat "$WORK/korvalo.log")"
main_window
e2e_client_player_moves "command-line file"

if [ "$ROUTE" = native ]; then
    # The maximise button Qt draws left of the close button: the window
    # keeps its size and the connection holds.
    shown_bounds
    before="$BOUNDS_X $BOUNDS_Y $BOUNDS_W $BOUNDS_H"
    pointer_to $((BOUNDS_X + BOUNDS_W - 40)) $((BOUNDS_Y + 15))
    xdotool click 1
    # weston's answer to that click reaches Korvalo before a later click does:
    # once the File menu opened after it shows, the answer has been dealt with.
    menu=shown
    click_file_menu || menu=
    xdotool key Escape
    e2e_until "$STEP" menu_gone 0 || true
    kill -0 "$APP_PID" 2>/dev/null || fail "maximising ended korvalo: $(cat "$WORK/korvalo.log")"
    shown_bounds
    [ "$BOUNDS_X $BOUNDS_Y $BOUNDS_W $BOUNDS_H" = "$before" ] ||
        fail "maximising changed the window from $before to $BOUNDS_X $BOUNDS_Y $BOUNDS_W $BOUNDS_H"
    [ -n "$menu" ] || fail "the File menu did not open after maximising"
    main_window
fi

# question_has_keyboard: the question asked has the keyboard. Natively the
# main window's title greys as it loses the keyboard.
# question_shows: on XWayland, the Question window is shown; QUESTION is its id.
question_shows() {
    QUESTION=$(DISPLAY=$XWAYLAND_DISPLAY xdotool search --onlyvisible --name '^Question$' 2>/dev/null | head -n 1)
    [ -n "$QUESTION" ]
}

question_has_keyboard() {
    if [ "$ROUTE" = xwayland ]; then
        [ "$(DISPLAY=$XWAYLAND_DISPLAY xdotool getwindowfocus 2>/dev/null)" = "$QUESTION" ]
        return
    fi
    output_shot "$WORK/title.png"
    [ "$(convert "$WORK/title.png" -crop "100x16+$((CLIENT_X + 296))+$((CLIENT_Y - MENU_HEIGHT - 24))" +repage \
        -colorspace gray -format '%[fx:int(minima*255)]' info:)" -gt 100 ]
}

# View > "Full Screen (slower)" > Yes, from the keyboard; a busy machine may
# lose a step, so it is tried again.
open_full_screen() {
    click_file_menu || return 0
    xdotool key Left
    e2e_until "$STEP" menu_gone 0 || return 0
    xdotool key Left
    e2e_until "$STEP" menu_shows "$VIEW_TITLE_X" || return 0
    xdotool key Return
    # A lost step is tried again, so a question that never came is no failure.
    if [ "$ROUTE" = xwayland ]; then
        e2e_until "$STEP" question_shows || return 0
    fi
    e2e_until "$STEP" question_has_keyboard || return 0
    xdotool key Return
}

# full_screen_covers: no background shows, and the output's top corners are
# the black window itself (the picture's side bars), not the main window.
full_screen_covers() {
    output_shot "$WORK/full.png"
    [ "$(background_pixels "$WORK/full.png")" = 0 ] || return 1
    local corners=$(($(brightest "$WORK/full.png" 0 0) + $(brightest "$WORK/full.png" $((OUTPUT_W - 8)) 0)))
    [ "$corners" -lt 48 ]
}
covered=
for _ in 1 2 3; do
    open_full_screen
    e2e_until "$STEP" full_screen_covers && { covered=1; break; }
    xdotool key Escape
done
[ -n "$covered" ] || fail "full screen does not cover the output ($(background_pixels "$WORK/full.png") background pixels show)"
if [ "$ROUTE" = xwayland ]; then
    full=$(DISPLAY=$XWAYLAND_DISPLAY e2e_wait_window "Full Screen")
    read -r fx fy < <(DISPLAY=$XWAYLAND_DISPLAY e2e_window_origin "$full")
    [ "$fx $fy" = "0 0" ] || fail "full screen at $fx,$fy"
fi
# It plays there.
e2e_shot "$WORK/a.png" 0 0 "$OUTPUT_W" "$((OUTPUT_H - 40))"
full_screen_moves() {
    e2e_shot "$WORK/b.png" 0 0 "$OUTPUT_W" "$((OUTPUT_H - 40))"
    changed=$(e2e_differing_pixels "$WORK/a.png" "$WORK/b.png")
    [ "${changed%.*}" -gt 1000 ]
}
e2e_until "$STEP" full_screen_moves || fail "full screen shows no moving picture ($changed pixels changed)"

# A key closes it; the main window shows again.
xdotool key a
background_shows() {
    output_shot "$WORK/back.png"
    [ "$(background_pixels "$WORK/back.png")" -gt 0 ]
}
e2e_until "$STEP" background_shows || fail "full screen stayed after a key"

click_file_menu || fail "the File menu does not open"
xdotool key Up Return
e2e_wait_exit "$STEP"
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE: $(cat "$WORK/korvalo.log")"
printf '%s\r\n' "$WORK" >"$WORK/expected-recent"
cmp -s "$WORK/expected-recent" "$WORK/app/Recent.dat" || fail "Recent.dat holds '$(od -c "$WORK/app/Recent.dat" 2>&1)'"
[ ! -e "$WORK/app/temp.html" ] && [ ! -e "$WORK/app/reset.html" ] || fail "pages left: $(ls "$WORK/app")"
# Falling back says nothing about the X server it did not find.
[ "$ROUTE" = xwayland ] || ! grep -q "connect to display" "$WORK/korvalo.log" || fail "printed: $(cat "$WORK/korvalo.log")"
echo "PASS"
