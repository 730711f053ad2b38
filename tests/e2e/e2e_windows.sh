#!/usr/bin/env bash
# Windows as a window manager (openbox) shows them: the main window's and the
# URL dialog's frames centred on the screen from their first showing; a
# message box that opens while no window of the program is active shows above
# the stay-on-top main window; full screen covers the screen, stays open while
# a key is held and closes when it is let go; a second copy of the program
# opens below and right of the first, not on top of it.
source "$(dirname "$0")/lib.sh"

command -v openbox >/dev/null || fail "openbox is not installed"
WM_PID=
SECOND_PID=
trap '[ -n "$SECOND_PID" ] && kill "$SECOND_PID" 2>/dev/null; [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null; e2e_cleanup' EXIT

e2e_start_x 1280 1024
openbox >/dev/null 2>&1 &
WM_PID=$!
wm_runs() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}
e2e_until 10 wm_runs || fail "openbox did not start"
e2e_install
e2e_fixture "$WORK/clip.flv" 30

# frame_of WINDOW: FRAME_X FRAME_Y FRAME_W FRAME_H, the window with the frame
# the window manager drew around it.
frame_of() {
    local x y w h left right top bottom
    read -r x y < <(e2e_window_origin "$1")
    w=$(xwininfo -id "$1" | awk '/Width:/ {print $2}')
    h=$(xwininfo -id "$1" | awk '/Height:/ {print $2}')
    read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    [ -n "$bottom" ] || return 1
    FRAME_X=$((x - left)); FRAME_Y=$((y - top))
    FRAME_W=$((w + left + right)); FRAME_H=$((h + top + bottom))
}

# expect_centred WINDOW WHAT: the frame's margins to the screen's edges are
# equal, to a pixel. The window manager frames and places a window in its own
# time, and the window centres itself once framed, so this waits for that.
centred_now() {
    frame_of "$1" || return 1
    local dx=$((FRAME_X - (1280 - FRAME_X - FRAME_W))) dy=$((FRAME_Y - (1024 - FRAME_Y - FRAME_H)))
    [ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ]
}
expect_centred() {
    e2e_until 5 centred_now "$1" ||
        fail "$2: frame at ${FRAME_X:-?},${FRAME_Y:-?} ${FRAME_W:-?}x${FRAME_H:-?} is not centred on 1280x1024"
}

e2e_launch "$WORK/clip.flv"
window=$(e2e_wait_window "Korvalo v1.0")
expect_centred "$window" "main window"

# File > "Open FLV URL...", then Cancel.
e2e_open_file_menu "$window"
xdotool key Down Down Return
dialog=$(e2e_wait_window "Open FLV URL")
expect_centred "$dialog" "URL dialog"
xdotool key Tab Tab space
e2e_wait_no_window "Open FLV URL" "Cancel"

# The page can no longer be written: a folder takes its name. View > "Full
# Screen (slower)" > Yes then tells so in a box while no window is active.
page_gone() {
    [ ! -e "$WORK/app/temp.html" ]
}
e2e_until 10 page_gone || fail "temp.html was not deleted after loading"
mkdir "$WORK/app/temp.html"
e2e_client_origin "$window"
e2e_shot "$WORK/before.png" "$CLIENT_X" "$CLIENT_Y" 692 432
e2e_open_file_menu "$window"
e2e_menu_keys Left
e2e_menu_keys Left
xdotool key Return
e2e_wait_window "Question" >/dev/null
xdotool key Return
box=$(e2e_wait_window "Korvalo")
box_above_main() {
    stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
    local box_at=-1 main_at=-1 i=0 id
    for id in $stacking; do
        [ "$((id))" = "$box" ] && box_at=$i
        [ "$((id))" = "$window" ] && main_at=$i
        i=$((i + 1))
    done
    [ "$box_at" -gt "$main_at" ]
}
e2e_until 10 box_above_main || fail "the message box is under the main window (stacking: $stacking)"
# The box shows where it stands: a corner of its light, plain background, not
# the main window's black player area or lists.
box_corner_shows() {
    local bx by bw bh
    read -r bx by < <(e2e_window_origin "$box")
    bw=$(xwininfo -id "$box" | awk '/Width:/ {print $2}')
    bh=$(xwininfo -id "$box" | awk '/Height:/ {print $2}')
    e2e_shot "$WORK/box.png" "$bx" "$by" "$bw" "$bh"
    read -r colours brightness < <(convert "$WORK/box.png" -crop 30x12+2+2 +repage -format '%k %[fx:int(mean*100)]\n' info:)
    [ "$colours" = 1 ] && [ "$brightness" -gt 60 ]
}
e2e_until 10 box_corner_shows || fail "the box's corner shows $colours colours, brightness $brightness"

# OK: the full-screen window shows, without a page, over the whole screen.
xdotool key Return
full=$(e2e_wait_window "Full Screen")
covers_screen() {
    local fx fy
    read -r fx fy < <(e2e_window_origin "$full")
    covered="$fx $fy $(xwininfo -id "$full" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')"
    [ "$covered" = "0 0 1280 1024" ]
}
e2e_until 10 covers_screen || fail "full screen covers $covered"
xprop -id "$full" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN || fail "full screen not in the full-screen state"

# Held past the X server's auto-repeat delay it stays; let go, it closes. The
# 1.5 s is how long the key is held, the case itself, not a wait for a result.
xdotool keydown a
sleep 1.5
! e2e_no_window "Full Screen" || { xdotool keyup a; fail "a held key closed full screen"; }
xdotool keyup a
e2e_wait_no_window "Full Screen" "letting the key go"

rmdir "$WORK/app/temp.html"

# A second copy: its frame stands 32 pixels below and right of the first's.
frame_of "$window" || fail "the main window has no frame"
first_x=$FRAME_X first_y=$FRAME_Y
(cd "$WORK" && HOME="$WORK/home" exec "$WORK/app/korvalo" >"$WORK/second.log" 2>&1) &
SECOND_PID=$!
second_window() {
    second=$(xdotool search --onlyvisible --name '^Korvalo v1\.0$' 2>/dev/null | grep -vx "$window" | head -n 1)
    [ -n "$second" ]
}
e2e_until 30 second_window || fail "the second copy shows no window"
second_beside() {
    frame_of "$second" && [ "$FRAME_X" -eq $((first_x + 32)) ] && [ "$FRAME_Y" -eq $((first_y + 32)) ]
}
e2e_until 10 second_beside ||
    fail "the second copy's frame is at ${FRAME_X:-?},${FRAME_Y:-?}, the first's at $first_x,$first_y"
kill "$SECOND_PID"
wait "$SECOND_PID" || true
SECOND_PID=
e2e_exit_through_menu "$window"
echo "PASS"
