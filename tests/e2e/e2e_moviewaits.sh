#!/usr/bin/env bash
# What the movie shows while it waits and when it gives up, on the screen: a
# web page named .flv and a closed port each say why under "This movie cannot
# be played.", the message staying where it always was; a server that never
# answers shows a line of text (the host it connects to) in place of a black
# picture until it is given up with its reason; and a click far along the bar
# of a server slow to answer a seek's reload holds the handle there as a
# turning ring, the picture waiting where it was, until the picture lands and
# the ring goes.
source "$(dirname "$0")/lib.sh"

FLV_SERVER=${1:?the korvalo_flvserver helper}
SERVERS=()
trap 'for pid in "${SERVERS[@]}"; do kill "$pid" 2>/dev/null || true; done; e2e_cleanup' EXIT

# serve MODE: a server of the long clip; its address goes to URL.
serve() {
    "$FLV_SERVER" "$WORK/long.flv" "$1" >"$WORK/port$1" &
    SERVERS+=($!)
    e2e_until 10 test -s "$WORK/port$1" || fail "the $1 server did not start"
    URL="http://127.0.0.1:$(head -n 1 "$WORK/port$1")/live/clip.flv"
}

# play SOURCE: korvalo started anew on SOURCE; MOVIE_X, MOVIE_Y: the movie's
# top left on the screen (1 px in from the player area, 9 px in from the
# client area), its picture 500 x 375 above a 20-px bar.
play() {
    if [ -n "$APP_PID" ]; then
        kill "$APP_PID" 2>/dev/null || true
        e2e_wait_exit 20
    fi
    e2e_launch "$1"
    window=$(e2e_wait_window "Korvalo v1.0")
    e2e_client_origin "$window"
    MOVIE_X=$((CLIENT_X + 10))
    MOVIE_Y=$((CLIENT_Y + 9))
}

# text_lines: TEXT_LINES, the lines of light text in the picture, each as
# "top bottom width" (rows apart by a dark row make two lines).
text_lines() {
    e2e_shot "$WORK/picture.png" "$MOVIE_X" "$MOVIE_Y" 500 375
    convert "$WORK/picture.png" -colorspace Gray -threshold 40% "$WORK/lit.png"
    TEXT_LINES=$(convert "$WORK/lit.png" -scale '1x375!' -depth 16 txt:- | awk -F'[,:]' '
        /^[0-9]/ { lit = $0 !~ /gray\(0\)/
                   if (lit && top < 0) top = $2
                   if (!lit && top >= 0) { print top, $2 - 1; top = -1 } }
        BEGIN { top = -1 } END { if (top >= 0) print top, 374 }' |
        while read -r top bottom; do
            width=$(convert "$WORK/lit.png" -crop "500x$((bottom - top + 1))+0+$top" +repage -trim -format %w info:)
            echo "$top $bottom $width"
        done)
    TEXT_LINE_COUNT=$(grep -c . <<<"$TEXT_LINES" || true)
}

has_lines() {
    text_lines
    [ "$TEXT_LINE_COUNT" = "$1" ]
}

# expect_reason WHAT: the message on its line at the picture's middle, the
# reason on a line of its own under it; REASON_WIDTH: the reason's width.
expect_reason() {
    e2e_until 25 has_lines 2 || fail "$1: ${TEXT_LINE_COUNT} lines of text, not the message and its reason: $TEXT_LINES"
    local top bottom width next
    read -r top bottom width <<<"$(sed -n 1p <<<"$TEXT_LINES")"
    read -r next _ REASON_WIDTH <<<"$(sed -n 2p <<<"$TEXT_LINES")"
    # Where "This movie cannot be played." has always been: its rows
    # 183-194 in the 375 of the picture.
    [ $(((top + bottom) / 2)) -ge 185 ] && [ $(((top + bottom) / 2)) -le 191 ] ||
        fail "$1: the message moved to rows $top-$bottom"
    [ "$next" -gt $((bottom + 2)) ] || fail "$1: the reason touches the message ($TEXT_LINES)"
    echo "$1: message at rows $top-$bottom, its reason ${REASON_WIDTH} px wide under it"
    e2e_keep "$1"
}

# e2e_keep WHAT: with KORVALO_E2E_SHOTS set, the screen as it was, to look at.
e2e_keep() {
    [ -n "${KORVALO_E2E_SHOTS:-}" ] || return 0
    mkdir -p "$KORVALO_E2E_SHOTS"
    import -window root "$KORVALO_E2E_SHOTS/moviewaits-${1// /-}.png"
}

e2e_start_x 1024 768
e2e_install
e2e_fixture "$WORK/long.flv" 60
printf '<!DOCTYPE html>\n<html><body>Not here</body></html>\n' >"$WORK/page.flv"

play "$WORK/page.flv"
expect_reason "web page named .flv"
page_reason=$REASON_WIDTH

serve --hang
hanging=$URL
kill "${SERVERS[0]}"
wait "${SERVERS[0]}" 2>/dev/null || true
play "$hanging"
expect_reason "closed port"
[ "$REASON_WIDTH" != "$page_reason" ] || fail "the closed port gives the web page's reason"

serve --hang
play "$URL"
# Well before the 15 s: one line of text, not a black picture.
e2e_until 10 has_lines 1 || fail "server that never answers: no connecting text ($TEXT_LINE_COUNT lines)"
e2e_keep "connecting"
echo "server that never answers: one line of text while it connects ($TEXT_LINES)"
expect_reason "server that never answers"

serve --slow-reload
play "$URL"
PLAYER_X=$((MOVIE_X + 1)); PLAYER_Y=$((MOVIE_Y + 2))
e2e_shot "$WORK/a.png" "$PLAYER_X" "$PLAYER_Y" 498 373
e2e_until 15 e2e_player_changed || fail "the slow server's movie does not play"

# The seek bar runs between the times and the mute button.
BAR_LEFT=82; BAR_RIGHT=414
bar_light() {
    e2e_shot "$WORK/bar.png" $((MOVIE_X + BAR_LEFT)) $((MOVIE_Y + 375)) $((BAR_RIGHT - BAR_LEFT)) 20
    # Light in every channel: the ring's grey, not the blue of the groove.
    convert "$WORK/bar.png" -separate -evaluate-sequence min -threshold 65% -format '%@' info: 2>/dev/null
}
# ring_at X: light pixels a dozen wide, centred within 4 px of X along the bar.
ring_at() {
    local box width left
    box=$(bar_light)
    width=${box%%x*}
    left=${box#*+}; left=${left%%+*}
    [ "$width" -ge 6 ] && [ "$width" -le 16 ] && [ $((left + width / 2 - $1)) -ge -4 ] && [ $((left + width / 2 - $1)) -le 4 ]
}
no_ring() {
    local box
    box=$(bar_light)
    [ "${box%%x*}" = 0 ]
}
no_ring || fail "a ring on the bar before any seek ($(bar_light))"
click=$(((BAR_RIGHT - BAR_LEFT) * 6 / 7))
xdotool mousemove $((MOVIE_X + BAR_LEFT + click)) $((MOVIE_Y + 385)) click 1 mousemove $((MOVIE_X + 250)) $((MOVIE_Y + 450))
e2e_until 6 ring_at "$click" || fail "no ring where the bar was clicked ($(bar_light), clicked at $click)"
e2e_keep "seek waiting"
# The reload holds for 10 s, room for a busy machine: the picture stands, the
# ring stays at the click.
e2e_shot "$WORK/held1.png" "$PLAYER_X" "$PLAYER_Y" 498 373
sleep 1
e2e_shot "$WORK/held2.png" "$PLAYER_X" "$PLAYER_Y" 498 373
ring_at "$click" || fail "the ring left the place clicked while the seek waited ($(bar_light))"
[ "$(e2e_differing_pixels "$WORK/held1.png" "$WORK/held2.png")" = 0 ] || fail "the picture moved while the seek waited"
echo "slow reload: the bar held at the click with its ring while the picture waited"
# Then the picture lands and plays on, and the ring is gone.
cp "$WORK/held2.png" "$WORK/a.png"
e2e_until 15 e2e_player_changed || fail "the picture never landed after the server answered"
e2e_until 5 no_ring || fail "the ring stayed after the picture landed ($(bar_light))"
e2e_keep "seek landed"
echo "slow reload: the picture landed and the ring went"
echo "PASS"
