#!/usr/bin/env bash
# How long the user-interface thread leaves the window unanswered while
# Korvalo plays from a server that hangs, one that drips a byte a second and
# one that streams without end, and while the folder pane lists 100,000 files.
# Timed with the window manager's _NET_WM_PING. The pause before every play
# leaves the window answering, also through ten files chosen in a row with the
# keys. Stalls of 5 s or more fail the run (a hang); the figures, with the
# 100 ms goal, are printed. The hanging and dripping servers must end with the
# movie's message on screen.
source "$(dirname "$0")/lib.sh"

FLV_SERVER=${1:?the korvalo_flvserver helper}
WM_PING=${2:?the korvalo_wmping helper}
HANG=5000
SERVERS=()
trap 'for pid in "${SERVERS[@]}"; do kill "$pid" 2>/dev/null; done; e2e_cleanup' EXIT

now_ms() { date +%s%3N; }

# serve MODE: a server of the clip; its address goes to URL.
serve() {
    "$FLV_SERVER" "$WORK/clip.flv" "$1" >"$WORK/port$1" &
    SERVERS+=($!)
    e2e_until 10 test -s "$WORK/port$1" || fail "the $1 server did not start"
    URL="http://127.0.0.1:$(head -n 1 "$WORK/port$1")/live/clip.flv"
}

e2e_start_x 1024 768
e2e_install
e2e_fixture "$WORK/clip.flv" 4
serve --hang; hang=$URL
serve --drip; drip=$URL
serve --endless; endless=$URL
mkdir -p "$WORK/big"
(cd "$WORK/big" && seq -f 'clip %06g.flv' 1 100000 | xargs -d '\n' touch)
cp "$WORK/clip.flv" "$WORK/big/clip 000001.flv"
printf '%s\r\n' "$hang" "$drip" "$endless" "$WORK/big/clip 000001.flv" >"$WORK/app/Favorites.dat"

e2e_launch
window=$(e2e_wait_window "Korvalo v1.0")
# Start-up is over once the window answers pings at once.
answers_at_once() {
    ! "$WM_PING" "$window" 0.3 | grep -q '^stall'
}
e2e_until 20 answers_at_once || fail "the window never settled after start-up"

# choose_favorite ENTRY: clicks the ENTRY-th favourite (of four) in the
# Favorites menu; the time of the click goes to chosen. The mouse, not the
# keys: the favourites list keeps its last choice as it reopens. The menu has
# six rows of one height ("Add To Favorites", "Reset and Clear", then the
# favourites) and a separator of about two pixels.
choose_favorite() {
    local before menu left top height row
    e2e_client_origin "$window"
    before=$(e2e_shown_windows)
    xdotool mousemove $((CLIENT_X + 69)) $((CLIENT_Y - MENU_HEIGHT / 2)) click 1
    e2e_until 10 e2e_windows_differ_from "$before" || fail "the Favorites menu did not open"
    menu=$(comm -13 <(tr ' ' '\n' <<<"$before" | sort) <(e2e_shown_windows | tr ' ' '\n' | sort) | head -n 1)
    read -r left top height < <(xwininfo -id "$menu" |
        awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Height:/ {h=$2} END {print x, y, h}')
    row=$(((height - 2) / 6))
    # The menu follows the mouse once its row lights up under it.
    local x=$((left + 60)) y=$((top + 1 + row * ($1 + 1) + row / 2))
    row_painted() {
        e2e_shot "$WORK/row.png" "$left" "$((y - row / 2))" 120 "$row"
        [ "$(convert "$WORK/row.png" -format %k info:)" -gt 4 ]
    }
    e2e_until 10 row_painted || fail "the Favorites menu shows no favourite $1"
    xdotool mousemove "$x" "$y"
    row_lit() {
        e2e_shot "$WORK/row-lit.png" "$left" "$((y - row / 2))" 120 "$row"
        local changed
        changed=$(e2e_differing_pixels "$WORK/row.png" "$WORK/row-lit.png")
        [ "${changed%.*}" -gt 100 ]
    }
    e2e_until 10 row_lit || fail "favourite $1 does not light up under the mouse"
    chosen=$(now_ms)
    xdotool click 1
}

# probe SECONDS WHAT COMMAND...: runs the command (a choice) while pinging
# for SECONDS; prints the longest stall.
longest_all=0
probe() {
    local seconds=$1 what=$2
    shift 2
    "$WM_PING" "$window" "$seconds" >"$WORK/pings" &
    local pinger=$!
    e2e_until 10 grep -q '^pinging' "$WORK/pings" || fail "$what: the pinger did not start"
    "$@"
    wait "$pinger"
    grep -q unanswered "$WORK/pings" && fail "$what: the window stopped answering: $(cat "$WORK/pings")"
    local longest
    longest=$(awk '/^stall/ && $3 > max { max = $3 } END { print max + 0 }' "$WORK/pings")
    echo "$what: longest stall ${longest} ms ($(tail -n 1 "$WORK/pings"))"
    [ "$longest" -lt "$HANG" ] || fail "$what: the window did not answer for ${longest} ms"
    [ "$longest" -gt "$longest_all" ] && longest_all=$longest
    return 0
}

# message_shown: the movie's message, a short line of light text at the
# centre of the black picture, and nothing drawn above it (a picture would be).
message_shown() {
    e2e_client_origin "$window"
    local x=$((CLIENT_X + 11)) y=$((CLIENT_Y + 11))
    e2e_shot "$WORK/message.png" $((x + 124)) $((y + 165)) 250 40
    e2e_shot "$WORK/above.png" "$x" $((y + 60)) 498 60
    [ "$(convert "$WORK/message.png" -colorspace Gray -format '%[fx:maxima > 0.5]' info:)" = 1 ] &&
        [ "$(convert "$WORK/above.png" -colorspace Gray -format '%[fx:maxima < 0.1]' info:)" = 1 ]
}

# expect_message WHAT: a source that brings nothing is given up 15 s after
# it was chosen, with the movie's message in place of the picture.
expect_message() {
    local waited=$(( ($(now_ms) - chosen) / 1000 ))
    e2e_until $((25 - waited)) message_shown || fail "$1: no message 25 s after the choice"
    echo "$1: message shown after $(( ($(now_ms) - chosen) / 1000 )) s"
}

probe 5 "server that hangs" choose_favorite 1
expect_message "server that hangs"
probe 5 "server that drips a byte a second" choose_favorite 2
expect_message "server that drips a byte a second"
probe 6 "endless stream" choose_favorite 3
probe 6 "folder of 100,000 files" choose_favorite 4
# The pane did move there: the file list, empty before, shows names.
e2e_client_origin "$window"
e2e_shot "$WORK/list.png" $((CLIENT_X + 525)) $((CLIENT_Y + 160)) 130 200
[ "$(convert "$WORK/list.png" -format %k info:)" -gt 10 ] || fail "the folder of 100,000 files is not listed"

# Ten files chosen in a row with Down, 0.1 s apart: only the last plays, and
# the window answers through every pause (a pause that held the window would
# stall it once a key).
choose_ten_down() {
    xdotool mousemove $((CLIENT_X + 560)) $((CLIENT_Y + 170)) click 1
    sleep 1
    xdotool key --delay 100 Down Down Down Down Down Down Down Down Down Down
}
probe 5 "ten files chosen with Down" choose_ten_down
held=$(awk '/^stall/ && $3 >= 300 { n++ } END { print n + 0 }' "$WORK/pings")
[ "$held" -le 2 ] || fail "the window was held $held times for 300 ms or more while ten files were chosen"
kill "$APP_PID"
if [ "$longest_all" -le 100 ]; then goal="met"; else goal="missed"; fi
echo "longest stall: ${longest_all} ms (goal 100 ms: $goal)"
echo "PASS"
