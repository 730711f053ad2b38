#!/usr/bin/env bash
# SIGKILL while a list file is written: Favorites > "Add To Favorites" on a
# 5,000-entry Favorites.dat, and File > Exit writing Recent.dat. After every
# kill each file holds the old list or the new one, whole, and once the next
# start-up has run no temporary file is left beside them.
#
# KORVALO_KILLS sets the number of kills (50), KORVALO_KILL_SEED the seed.
source "$(dirname "$0")/lib.sh"

kills=${KORVALO_KILLS:-50}
seed=${KORVALO_KILL_SEED:-1215}
RANDOM=$seed
echo "$kills kills from seed $seed (KORVALO_KILLS, KORVALO_KILL_SEED)"

e2e_start_x 1024 768
e2e_install
mkdir -p "$WORK/videos"
e2e_fixture "$WORK/videos/clip.flv" 10
clip="$WORK/videos/clip.flv"
app="$WORK/app"

for i in $(seq 5000); do
    printf '/media/archive/show %05d/episode %d.flv\r\n' "$i" "$i"
done >"$WORK/favorites-old"
{ cat "$WORK/favorites-old"; printf '%s\r\n' "$clip"; } >"$WORK/favorites-new"
printf '%s\r\n' "$WORK/home" >"$WORK/recent-old"
printf '%s\r\n' "$WORK/videos" >"$WORK/recent-new"

# Milliseconds since the epoch.
now_ms() { date +%s%3N; }

# start: both lists back to their old state, then korvalo started on the
# clip, which it plays from start-up on, so "Add To Favorites" is available.
# Its start-up, over once the window shows, must have cleared what a killed
# write left behind.
start() {
    cp "$WORK/favorites-old" "$app/Favorites.dat"
    cp "$WORK/recent-old" "$app/Recent.dat"
    e2e_launch "$clip"
    window=$(e2e_wait_window "Korvalo v1.0")
    local left
    left=$(find "$app" -mindepth 1 -name '*.tmp*' -printf '%f ')
    [ -z "$left" ] || fail "left after the start-up: $left"
}

# add_favourite, exit_through_menu: open the menu, then KEYS, the last of
# which starts the write; SENT is when it was sent (ms), and KILL_AFTER, when
# set, kills korvalo that many ms later, so it can land before the key is even
# handled.
press() {
    local killer=
    if [ -n "${KILL_AFTER:-}" ]; then
        (sleep "$(printf '%d.%03d' $((KILL_AFTER / 1000)) $((KILL_AFTER % 1000)))"; kill -KILL "$APP_PID" 2>/dev/null) &
        killer=$!
    fi
    SENT=$(now_ms)
    xdotool key "$@"
    [ -z "$killer" ] || { wait "$killer" || true; } 2>/dev/null
}

# Each menu is waited on before a key is sent to it: a key sent while it opens
# may reach the window beneath instead.
open_file_menu() {
    e2e_open_file_menu "$window"
}

add_favourite() {
    open_file_menu
    e2e_menu_keys Right
    press Return
}

exit_through_menu() {
    open_file_menu
    press Up Return
}

# settle_ms FILE EXPECTED: how long after the key FILE became EXPECTED, in ms.
settle_ms() {
    for _ in $(seq 2000); do
        cmp -s "$1" "$2" && { echo $(($(now_ms) - SENT)); return 0; }
        sleep 0.002
    done
    fail "$(basename "$1") never became the new list"
}

# whole FILE OLD NEW: FILE is one of the two, and which.
whole() {
    if cmp -s "$1" "$2"; then echo old
    elif cmp -s "$1" "$3"; then echo new
    else fail "$(basename "$1") is torn after a kill: $(stat -c %s "$1") bytes"
    fi
}

# How long each write takes from the key that starts it sets the span the
# kills are spread over.
start
add_favourite
add_span=$(settle_ms "$app/Favorites.dat" "$WORK/favorites-new")
exit_through_menu
exit_span=$(settle_ms "$app/Recent.dat" "$WORK/recent-new")
e2e_wait_exit 20
echo "writes end ${add_span} ms after Add To Favorites, ${exit_span} ms after Exit"

old=0 new=0
for k in $(seq "$kills"); do
    # Up to 1.5 times the span, so kills land before, during and after the write.
    if [ $((k % 2)) = 1 ]; then
        start
        file=Favorites.dat KILL_AFTER=$((RANDOM % (add_span * 3 / 2 + 1)))
        add_favourite
    else
        start
        file=Recent.dat KILL_AFTER=$((RANDOM % (exit_span * 3 / 2 + 1)))
        exit_through_menu
    fi
    KILL_AFTER=
    wait "$APP_PID" 2>/dev/null || true
    APP_PID=
    case $file in
    Favorites.dat) result=$(whole "$app/Favorites.dat" "$WORK/favorites-old" "$WORK/favorites-new") ;;
    Recent.dat) result=$(whole "$app/Recent.dat" "$WORK/recent-old" "$WORK/recent-new") ;;
    esac
    if [ "$result" = old ]; then old=$((old + 1)); else new=$((new + 1)); fi
    # The other list was not being written: it is untouched.
    if [ $file = Favorites.dat ]; then
        cmp -s "$app/Recent.dat" "$WORK/recent-old" || fail "Recent.dat changed by adding a favourite"
    else
        cmp -s "$app/Favorites.dat" "$WORK/favorites-old" || fail "Favorites.dat changed by closing"
    fi
done

# A kill rarely lands between naming the new file and renaming it: what it
# leaves then is made here, by a process that has ended, beside a file of a
# process that still runs, which must stay.
sleep 0 &
ended=$!
wait "$ended"
cp "$WORK/favorites-new" "$app/Favorites.dat.tmp-$ended-0"
cp "$WORK/recent-new" "$app/Recent.dat.tmp-$ended-3"
cp "$WORK/recent-new" "$app/Recent.dat.tmp-$$-0"
e2e_launch "$clip"
window=$(e2e_wait_window "Korvalo v1.0")
left=$(find "$app" -mindepth 1 -name "*.tmp-$ended-*" -printf '%f ')
[ -z "$left" ] || fail "left after the start-up: $left"
[ -e "$app/Recent.dat.tmp-$$-0" ] || fail "the start-up removed a running process's file"
kill "$APP_PID"
echo "$kills kills: $old left the old list, $new the new one, none torn, nothing left behind"
echo "PASS"
