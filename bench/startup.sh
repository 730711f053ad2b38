#!/usr/bin/env bash
# Time from process start to the main window shown (with "Ready.." in its
# status bar, which is set before it shows), beside mpv starting an idle
# window and VLC its main window, interleaved in the same run. Goals: within
# 1.5x of mpv, and no later than VLC. VLC runs as nobody when run as root.
# Runs in its own Xvfb when no display is set.
set -euo pipefail
korvalo=${1:?korvalo binary}
runs=${RUNS:-7}

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$korvalo" "$work/korvalo"

# start_to_window CMD...: milliseconds until a visible window of the process.
start_to_window() {
    local start end pid
    start=$(date +%s%N)
    HOME="$work" "$@" >/dev/null 2>&1 &
    pid=$!
    until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do
        kill -0 "$pid" 2>/dev/null || { echo "exited early: $*" >&2; return 1; }
        sleep 0.005
    done
    end=$(date +%s%N)
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo $(((end - start) / 1000000))
}

median() {
    sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

vlc=(vlc)
if [ "$(id -u)" -eq 0 ]; then
    chmod 755 "$work"
    mkdir -p "$work/nobody"
    chown nobody "$work/nobody"
    if [ -n "${XAUTHORITY:-}" ]; then
        cp "$XAUTHORITY" "$work/nobody/Xauthority"
        chown nobody "$work/nobody/Xauthority"
    fi
    vlc=(env HOME="$work/nobody" XAUTHORITY="$work/nobody/Xauthority" setpriv --reuid=65534 --regid=65534 --clear-groups -- vlc)
fi

: >"$work/k"; : >"$work/m"; : >"$work/v"
for _ in $(seq "$runs"); do
    start_to_window "$work/korvalo" >>"$work/k"
    start_to_window mpv --no-config --idle=yes --force-window=yes --vo=x11 --ao=null >>"$work/m"
    if command -v vlc >/dev/null; then
        start_to_window "${vlc[@]}" --no-qt-privacy-ask --no-qt-recentplay -I qt >>"$work/v"
    fi
done
k=$(median <"$work/k")
m=$(median <"$work/m")
echo "start to window, median of $runs: korvalo $k ms, mpv $m ms"
awk -v k="$k" -v m="$m" 'BEGIN { r = k / m; printf "korvalo / mpv: %.2fx (goal <= 1.5x): %s\n", r, (r <= 1.5 ? "met" : "MISSED") }'
if [ -s "$work/v" ]; then
    v=$(median <"$work/v")
    echo "VLC: $v ms"
    awk -v k="$k" -v v="$v" 'BEGIN { r = k / v; printf "korvalo / VLC: %.2fx (goal <= 1x): %s\n", r, (r <= 1 ? "met" : "MISSED") }'
fi
