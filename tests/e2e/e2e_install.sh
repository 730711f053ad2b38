#!/usr/bin/env bash
# cmake --install under /usr (into a DESTDIR): the files a desktop needs pass
# its validators and make Korvalo the FLV player; the installed program, run
# by a user who cannot write its folder, keeps its lists in
# ~/.local/share/korvalo/, opens the installed homepage and shows the About window.
source "$(dirname "$0")/lib.sh"
BUILD=${1:?the build folder}
ID=io.github.korvalo.Korvalo
ROOT="$WORK/root"
SHARE="$ROOT/usr/share"
trap 'chmod -R u+w "$ROOT" 2>/dev/null; e2e_cleanup' EXIT

DESTDIR="$ROOT" cmake --install "$BUILD" --prefix /usr >/dev/null
for file in bin/korvalo share/applications/$ID.desktop share/metainfo/$ID.metainfo.xml \
    share/icons/hicolor/scalable/apps/$ID.svg share/man/man1/korvalo.1.gz \
    share/korvalo/index.html share/korvalo/korvalo-logo.svg; do
    [ -s "$ROOT/usr/$file" ] || fail "not installed: /usr/$file"
done
for size in 16 24 32 48 64 128 256; do
    png="$SHARE/icons/hicolor/${size}x${size}/apps/$ID.png"
    [ "$(identify -format '%wx%h' "$png")" = "${size}x${size}" ] || fail "icon $png is not ${size}x${size}"
done
desktop-file-validate "$SHARE/applications/$ID.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$SHARE/metainfo/$ID.metainfo.xml" >"$WORK/appstream.log" 2>&1 \
    || fail "metainfo: $(cat "$WORK/appstream.log")"
zcat "$SHARE/man/man1/korvalo.1.gz" | grep -q '^\.TH KORVALO 1' || fail "manual page"
grep -q '^Exec=korvalo %f$' "$SHARE/applications/$ID.desktop" || fail "Exec line"
grep -q "^Icon=$ID\$" "$SHARE/applications/$ID.desktop" || fail "Icon line"

# The desktop's default for FLV, seen only through the installed files.
mkdir -p "$WORK/home"
update-desktop-database "$SHARE/applications"
default=$(HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_DATA_HOME="$WORK/home/.local/share" \
    XDG_DATA_DIRS="$SHARE" XDG_CURRENT_DESKTOP= xdg-mime query default video/x-flv)
[ "$default" = "$ID.desktop" ] || fail "default for video/x-flv is '$default'"

# Answers that need no display.
korvalo="$ROOT/usr/bin/korvalo"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$korvalo" --version) || fail "--version exit code $?"
[ "$out" = "Korvalo 1.0" ] || fail "--version printed '$out'"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$korvalo" --help) || fail "--help exit code $?"
[[ "$out" == "Usage: korvalo [FILE]"* ]] || fail "--help printed '$out'"

# A user who cannot write the program's folder: nobody when the tests run as
# root, otherwise the folder is made read-only.
chmod 755 "$WORK"
chmod -R a-w "$ROOT/usr/bin"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chown 65534:65534 "$WORK/home"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
# The desktop's address opener: records what it is asked to open.
mkdir -p "$WORK/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"$HOME/opened"\n' >"$WORK/bin/xdg-open"
chmod 755 "$WORK/bin" "$WORK/bin/xdg-open"

e2e_start_x 1024 768
(cd "$WORK" && exec env HOME="$WORK/home" PATH="$WORK/bin:$PATH" XDG_DATA_HOME= XDG_CURRENT_DESKTOP= \
    "${as_user[@]}" "$korvalo" >"$WORK/korvalo.log" 2>&1) &
APP_PID=$!
window=$(e2e_wait_window "Korvalo v1.0")

# Help > "Korvalo Homepage": Left from File wraps to Help, Up to its last entry.
e2e_open_file_menu "$window"
xdotool key Left Up Return
e2e_until 10 test -s "$WORK/home/opened" || true
page="$SHARE/korvalo/index.html"
[ "$(cat "$WORK/home/opened" 2>/dev/null)" = "file://$page" ] \
    || fail "homepage command opened '$(cat "$WORK/home/opened" 2>/dev/null)', not file://$page"
[ -z "$(xdotool search --onlyvisible --name '^Korvalo$' 2>/dev/null)" ] || fail "About window shown by the homepage command"

# Help > "About": centred on the screen, the logo drawn at its place.
e2e_open_file_menu "$window"
xdotool key Left Return
about=$(e2e_wait_window "Korvalo")
about_placed() {
    read -r ax ay < <(e2e_window_origin "$about")
    about_size=$(xwininfo -id "$about" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
    [ "$about_size" = 274x259 ] && [ $((ax + 137 - 512)) -le 1 ] && [ $((512 - ax - 137)) -le 1 ]
}
e2e_until 10 about_placed || fail "About window $about_size at x $ax, not 274x259 centred across"
# Drawn: many colours, and the play mark's orange somewhere in the logo's place.
about_drawn() {
    e2e_shot "$WORK/about.png" "$ax" "$ay" 274 259
    colours=$(convert "$WORK/about.png" -format %k info:)
    orange=$(convert "$WORK/about.png" -crop 218x58+24+40 +repage -fuzz 12% -fill black +opaque '#ff8a00' \
        -fill white -opaque '#ff8a00' -format '%[fx:int(mean*w*h)]' info:)
    [ "$colours" -gt 20 ] && [ "$orange" -gt 50 ]
}
e2e_until 10 about_drawn || fail "the About window shows $colours colours, $orange orange pixels where the logo goes"
xdotool mousemove $((ax + 216 + 24)) $((ay + 224 + 12)) click 1
e2e_wait_no_window "Korvalo" "Ok"

e2e_exit_through_menu "$window"
data="$WORK/home/.local/share/korvalo"
# With no Recent.dat yet, the folder pane started in the home folder.
printf '%s\r\n' "$WORK/home" >"$WORK/expected-recent"
cmp -s "$WORK/expected-recent" "$data/Recent.dat" || fail "Recent.dat in $data: '$(od -c "$data/Recent.dat" 2>&1)'"
[ "$(ls "$ROOT/usr/bin")" = korvalo ] || fail "files written beside the installed program: $(ls "$ROOT/usr/bin")"
[ ! -e "$data/temp.html" ] && [ ! -e "$data/reset.html" ] || fail "pages left in $data"
echo "PASS"
