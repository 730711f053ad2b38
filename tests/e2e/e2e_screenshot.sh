#!/usr/bin/env bash
# A still movie plays; "ScreenShot" opens the capture window with the player
# area as the screen showed it; File > "Save As" writes a JPEG of it and Edit >
# "Copy To Clipbpard" hands the same pixels to another program. Run with
# KORVALO_RENDER=gl too, the picture drawn by OpenGL on llvmpipe.
source "$(dirname "$0")/lib.sh"

e2e_start_x 1024 768
e2e_install
# Colour bars do not move, so the screen before and the picture after can be
# compared pixel for pixel.
ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "smptebars=size=320x240:rate=25:duration=60" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -f flv "$WORK/bars.flv"
mkdir -p "$WORK/out"
e2e_launch "$WORK/bars.flv"
window=$(e2e_wait_window "Korvalo v1.0")
e2e_client_origin "$window"

# The player area less 2 px at the left, top and right and the 20-px control bar.
area_x=$((CLIENT_X + 9 + 2)); area_y=$((CLIENT_Y + 9 + 2))
bars_shown() {
    e2e_shot "$WORK/before.png" "$area_x" "$area_y" 498 373
    [ "$(convert "$WORK/before.png" -format %k info:)" -ge 7 ]
}
e2e_until 20 bars_shown || fail "the movie does not show its bars"
# Steady: the same pixels as a moment before.
bars_steady() {
    e2e_shot "$WORK/now.png" "$area_x" "$area_y" 498 373
    local differing
    differing=$(e2e_differing_pixels "$WORK/before.png" "$WORK/now.png")
    mv "$WORK/now.png" "$WORK/before.png"
    [ "${differing%.*}" = 0 ]
}
e2e_until 10 bars_steady || fail "the bars do not stand still"

# ScreenShot is the third entry of the menu bar: File, then Right twice.
e2e_open_file_menu "$window"
# One key at a time, each waited on: a busy machine loses keys sent to a menu
# that is not yet shown.
e2e_menu_keys Right
e2e_menu_keys Right
xdotool key Return
capture=$(e2e_wait_window "Screen Capture")
read -r cap_x cap_y < <(e2e_window_origin "$capture")
cap_height=$(xwininfo -id "$capture" | awk '/Height:/ {print $2}')
cap_width=$(xwininfo -id "$capture" | awk '/Width:/ {print $2}')
[ "$cap_width" = 517 ] || fail "capture window $cap_width px wide"
cap_menu=$((cap_height - 411))
[ "$cap_menu" -gt 10 ] || fail "capture window $cap_height px high: no menu bar above its 411-px client area"

# The picture shows 1:1 with its top-left at (9, 9) below the menu bar.
picture_shown() {
    e2e_shot "$WORK/shown.png" $((cap_x + 9)) $((cap_y + cap_menu + 9)) 498 373
    differing=$(compare -metric AE -fuzz 1% "$WORK/before.png" "$WORK/shown.png" null: 2>&1 | cut -d' ' -f1 || true)
    [ "${differing%.*}" -le 50 ]
}
e2e_until 10 picture_shown || fail "the capture window shows another picture ($differing pixels differ)"

# File > "Save As", a name without extension, JPG preselected.
e2e_click_menu $((cap_x + 15)) $((cap_y + cap_menu / 2))
e2e_menu_keys Down Return
save_as=$(e2e_wait_window "Save As")
has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
e2e_until 10 has_focus "$save_as" || fail "the save dialog has no keyboard focus"
xdotool type "$WORK/out/shot"
xdotool key Return
e2e_until 10 test -s "$WORK/out/shot.jpg" || fail "no $WORK/out/shot.jpg; the folder holds: $(ls -A "$WORK/out")"
[ "$(ls -A "$WORK/out")" = shot.jpg ] || fail "stray files beside the picture: $(ls -A "$WORK/out")"
[ "$(identify -format '%m %wx%h' "$WORK/out/shot.jpg")" = "JPEG 498x373" ] || fail "not a 498x373 JPEG"
[ "$(identify -format '%Q' "$WORK/out/shot.jpg")" = 100 ] || fail "not quality 100"
# JPEG keeps colour at half resolution, so the bars' edges blur a little.
error=$(compare -metric RMSE "$WORK/before.png" "$WORK/out/shot.jpg" null: 2>&1 | sed 's/.*(\(.*\))/\1/' || true)
awk -v e="$error" 'BEGIN { exit !(e < 0.03) }' || fail "the saved picture is not what the screen showed (RMSE $error)"
xdotool search --onlyvisible --name "^Screen Capture\$" >/dev/null || fail "the capture window closed on saving"

# Edit > "Copy To Clipbpard": another program gets the same pixels.
e2e_click_menu $((cap_x + 15)) $((cap_y + cap_menu / 2))
e2e_menu_keys Right
e2e_menu_keys Down Return
pasted() { xclip -selection clipboard -t image/png -o >"$WORK/pasted.png" 2>/dev/null; }
e2e_until 10 pasted || fail "nothing on the clipboard"
[ "$(identify -format '%wx%h' "$WORK/pasted.png")" = 498x373 ] || fail "the clipboard holds $(identify "$WORK/pasted.png")"
differing=$(e2e_differing_pixels "$WORK/shown.png" "$WORK/pasted.png")
[ "${differing%.*}" = 0 ] || fail "the pasted picture differs from the one shown ($differing pixels)"
# Asked for OpenGL (KORVALO_RENDER=gl, with the movies' debug log on), the
# picture above was OpenGL's.
if [ "${KORVALO_RENDER:-}" = gl ]; then
    grep -q "movies drawn by OpenGL" "$WORK/korvalo.log" || fail "not drawn by OpenGL: $(grep korvalo.movie "$WORK/korvalo.log")"
fi
echo "PASS"
