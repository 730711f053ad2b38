#!/usr/bin/env bash
# Windows as a window manager (openbox) shows them: the main window's and the
# URL dialog's frames centred on the screen from their first showing; a
# message box that opens while no window of the program is active shows above
# the stay-on-top main window; full screen covers the screen, stays open while
# a key is held and closes when it is let go.
source "$(dirname "$0")/lib.sh"

command -v openbox >/dev/null || fail "openbox is not installed"
WM_PID=
trap '[ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null; e2e_cleanup' EXIT

e2e_start_x 1280 1024
openbox >/dev/null 2>&1 &
WM_PID=$!
for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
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
# equal, to a pixel.
# The window manager frames and places a window in its own time, so this waits
# for the frame a little before judging.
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
sleep 1.5
expect_centred "$window" "main window"

# File > "Open FLV URL...", then Cancel.
e2e_open_file_menu "$window"
xdotool key Down Down Return
dialog=$(e2e_wait_window "Open FLV URL")
sleep 0.5
expect_centred "$dialog" "URL dialog"
xdotool key Tab Tab space
sleep 0.5

# The page can no longer be written: a folder takes its name. View > "Full
# Screen (slower)" > Yes then tells so in a box while no window is active.
for _ in $(seq 50); do
    [ -e "$WORK/app/temp.html" ] || break
    sleep 0.1
done
mkdir "$WORK/app/temp.html"
e2e_client_origin "$window"
e2e_shot "$WORK/before.png" "$CLIENT_X" "$CLIENT_Y" 692 432
e2e_open_file_menu "$window"
xdotool key Left Left
sleep 0.3
xdotool key Return
e2e_wait_window "Question" >/dev/null
xdotool key Return
box=$(e2e_wait_window "Korvalo")
sleep 0.5
stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
box_at=-1; main_at=-1; i=0
for id in $stacking; do
    [ "$((id))" = "$box" ] && box_at=$i
    [ "$((id))" = "$window" ] && main_at=$i
    i=$((i + 1))
done
[ "$box_at" -gt "$main_at" ] || fail "the message box is under the main window (stacking: $stacking)"
read -r bx by < <(e2e_window_origin "$box")
bw=$(xwininfo -id "$box" | awk '/Width:/ {print $2}')
bh=$(xwininfo -id "$box" | awk '/Height:/ {print $2}')
e2e_shot "$WORK/box.png" "$bx" "$by" "$bw" "$bh"
# The box shows where it stands: a corner of its light, plain background, not
# the main window's black player area or lists.
read -r colours brightness < <(convert "$WORK/box.png" -crop 30x12+2+2 +repage -format '%k %[fx:int(mean*100)]\n' info:)
[ "$colours" = 1 ] && [ "$brightness" -gt 60 ] || fail "the box's corner shows $colours colours, brightness $brightness"

# OK: the full-screen window shows, without a page, over the whole screen.
xdotool key Return
full=$(e2e_wait_window "Full Screen")
sleep 0.5
read -r fx fy < <(e2e_window_origin "$full")
fw=$(xwininfo -id "$full" | awk '/Width:/ {print $2}')
fh=$(xwininfo -id "$full" | awk '/Height:/ {print $2}')
[ "$fx $fy $fw $fh" = "0 0 1280 1024" ] || fail "full screen covers $fx,$fy ${fw}x$fh"
xprop -id "$full" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN || fail "full screen not in the full-screen state"

# Held past the auto-repeat delay it stays; let go, it closes.
xdotool keydown a
sleep 1.5
[ -n "$(xdotool search --onlyvisible --name '^Full Screen$' 2>/dev/null)" ] || { xdotool keyup a; fail "a held key closed full screen"; }
xdotool keyup a
sleep 0.5
[ -z "$(xdotool search --onlyvisible --name '^Full Screen$' 2>/dev/null)" ] || fail "letting the key go left full screen open"

rmdir "$WORK/app/temp.html"
e2e_exit_through_menu "$window"
echo "PASS"
