#!/usr/bin/env bash
# Start-up without Recent.dat shows the home folder; a click on the second
# file of the file list plays it in the player area; a full path typed into
# the open dialog opens it, and the next click plays from the list again; on
# closing Recent.dat holds that folder.
source "$(dirname "$0")/lib.sh"

e2e_start_x 1024 768
e2e_install
mkdir -p "$WORK/home"
# The first file is a still picture, so only the second one can move.
ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "color=c=red:size=320x240:rate=25:duration=2" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -f flv "$WORK/home/a-still.flv"
e2e_fixture "$WORK/home/b-moving.flv" 15
e2e_launch
window=$(e2e_wait_window "Korvalo v1.0")
e2e_client_origin "$window"

# The file list's top left is at client (520, 154); its frame is 1 px and
# its entries 16 px high. Once the second entry shows its name, click its
# middle.
list_x=$((CLIENT_X + 520)); list_y=$((CLIENT_Y + 154))
second_entry_shown() {
    e2e_shot "$WORK/entry.png" "$((list_x + 2))" "$((list_y + 1 + 16))" 100 16
    [ "$(convert "$WORK/entry.png" -format %k info:)" -gt 1 ]
}
e2e_until 20 second_entry_shown || fail "the file list shows no second entry"
xdotool mousemove $((list_x + 40)) $((list_y + 1 + 16 + 8)) click 1

# Playing selects the entry again; on a busy machine that takes a while.
# selected_row ROW: of the two entries, only ROW (1 or 2) is highlighted; the
# other looks like the empty list below the entries.
selected_row() {
    e2e_shot "$WORK/list.png" "$((list_x + 140))" "$((list_y + 1))" 1 64
    local first second empty
    first=$(convert "$WORK/list.png" -format '%[pixel:p{0,8}]' info:)
    second=$(convert "$WORK/list.png" -format '%[pixel:p{0,24}]' info:)
    empty=$(convert "$WORK/list.png" -format '%[pixel:p{0,56}]' info:)
    if [ "$1" = 1 ]; then
        [ "$first" != "$empty" ] && [ "$second" = "$empty" ]
    else
        [ "$first" = "$empty" ] && [ "$second" != "$empty" ]
    fi
}
e2e_until 10 selected_row 2 || fail "the second entry is not selected"

e2e_player_area_moves "$window" "clicked file"

# File > Open FLV File...: the full path of a file in the folder the dialog
# shows, typed as a person types it, the dialog's suggestions showing, then
# Return. It opens the file, and nothing of the dialog stays on screen to
# take the next click.
e2e_open_file_menu "$window"
xdotool key Down Return
dialog=$(e2e_wait_window "Open")
before=$(e2e_shown_windows)
xdotool type --delay 80 "$WORK/home/a-still.flv"
e2e_until 10 e2e_windows_differ_from "$before" || fail "the open dialog suggested nothing"
xdotool key Return
dialog_closed() {
    ! xdotool search --onlyvisible --name '^Open$' >/dev/null 2>&1
}
e2e_until 10 dialog_closed || fail "Return left the open dialog open with the full path typed"
only_main_window() {
    [ "$(e2e_shown_windows)" = "$window " ]
}
e2e_until 10 only_main_window || fail "besides the main window, still shown: $(e2e_shown_windows)"
e2e_until 10 selected_row 1 || fail "the file opened in the dialog is not selected in the list"
# The next click reaches the file list and plays what it names.
xdotool mousemove $((list_x + 40)) $((list_y + 1 + 16 + 8)) click 1
e2e_until 10 selected_row 2 || fail "the click after the dialog played nothing"
e2e_player_area_moves "$window" "file clicked after the dialog"
e2e_exit_through_menu "$window"
printf '%s\r\n' "$WORK/home" >"$WORK/expected-recent"
cmp -s "$WORK/expected-recent" "$WORK/app/Recent.dat" || fail "Recent.dat holds '$(od -c "$WORK/app/Recent.dat")'"
echo "PASS"
