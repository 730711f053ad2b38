#!/usr/bin/env bash
# Installs a Korvalo .deb into a fresh Debian 12 root made with debootstrap,
# starts the installed program there under Xvfb as an ordinary user, closes it
# through File > Exit and checks that its lists are in ~/.local/share/korvalo/.
# Needs root, debootstrap and network access to a Debian mirror; takes a few
# minutes, so it is not part of the test suite.
#   sudo ./scripts/check-deb.sh build/korvalo_1.0_amd64.deb
set -euo pipefail
deb=$(realpath "${1:?usage: check-deb.sh korvalo_VERSION_ARCH.deb [mirror]}")
mirror=${2:-http://deb.debian.org/debian}
[ "$(id -u)" -eq 0 ] || { echo "check-deb.sh must run as root" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "needs debootstrap (apt-get install debootstrap)" >&2; exit 1; }

root=$(mktemp -d)
chmod 755 "$root"
cleanup() {
    for mount in dev/pts dev sys proc; do
        mountpoint -q "$root/$mount" && umount -l "$root/$mount"
    done
    rm -rf --one-file-system "$root"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
inside() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"; }

echo "debootstrap bookworm from $mirror"
start=$SECONDS
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 \
    || fail "debootstrap: $(tail -n 5 "$root.debootstrap.log")"
rm -f "$root.debootstrap.log"
echo "  done in $((SECONDS - start)) s"
mount -t proc proc "$root/proc"
mount --bind /sys "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"

echo "apt-get install ./$(basename "$deb")"
start=$SECONDS
inside apt-get update -qq
inside env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./tmp/$(basename "$deb")" >"$root/tmp/apt.log" 2>&1 \
    || fail "apt-get install: $(tail -n 20 "$root/tmp/apt.log")"
echo "  done in $((SECONDS - start)) s"
# Only to drive and watch it; not what the package needs.
inside env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq xvfb xauth xdotool x11-utils \
    >"$root/tmp/apt-tools.log" 2>&1 || fail "tools: $(tail -n 20 "$root/tmp/apt-tools.log")"
inside useradd --create-home ann

cat >"$root/tmp/scenario.sh" <<'SCENARIO'
set -eu
fail() { echo "FAIL: $*" >&2; exit 1; }
Xvfb :71 -screen 0 1024x768x24 -nolisten tcp >/tmp/xvfb.log 2>&1 &
export DISPLAY=:71
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start: $(cat /tmp/xvfb.log)"
korvalo --version | grep -qx 'Korvalo 1.0' || fail "korvalo --version"
su ann -c 'cd && DISPLAY=:71 korvalo >/tmp/korvalo.log 2>&1 &'
window=
for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --name '^Korvalo v1.0$' 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "no main window: $(cat /tmp/korvalo.log)"
echo "  window shown: $(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')"
x=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print $4}')
y=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ {print $4}')
menu=$(( $(xwininfo -id "$window" | awk '/Height:/ {print $2}') - 432 ))
xdotool mousemove $((x + 15)) $((y + menu / 2)) click 1
sleep 0.5
xdotool key Up Return
for _ in $(seq 100); do pgrep -u ann -x korvalo >/dev/null || break; sleep 0.1; done
! pgrep -u ann -x korvalo >/dev/null || fail "korvalo still running after File > Exit"
recent=/home/ann/.local/share/korvalo/Recent.dat
[ "$(cat "$recent")" = "$(printf '/home/ann\r')" ] || fail "Recent.dat: $(od -c "$recent" 2>&1)"
[ "$(ls -A /usr/bin | grep -c '\.dat$')" -eq 0 ] || fail "lists written beside the program"
echo "  lists: $(ls /home/ann/.local/share/korvalo/)"
SCENARIO
inside bash /tmp/scenario.sh
echo "PASS: $(basename "$deb") installs and runs in a fresh Debian 12"
