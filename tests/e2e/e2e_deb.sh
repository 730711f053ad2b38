#!/usr/bin/env bash
# The .deb: made by CPack under /usr, its library dependencies found by
# dpkg-shlibdeps, holding exactly what cmake --install puts in place, small.
source "$(dirname "$0")/lib.sh"
BUILD=${1:?the build folder}

cpack --config "$BUILD/CPackConfig.cmake" -B "$WORK/pkg" >"$WORK/cpack.log" 2>&1 || fail "cpack: $(cat "$WORK/cpack.log")"
debs=("$WORK"/pkg/korvalo_1.0_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no korvalo_1.0_<arch>.deb: $(ls "$WORK/pkg")"
deb=${debs[0]}
[ "$(dpkg-deb -f "$deb" Package)" = korvalo ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = 1.0 ] || fail "version"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture"
depends=$(dpkg-deb -f "$deb" Depends)
dpkg-deb -x "$deb" "$WORK/unpacked"
program="$WORK/unpacked/usr/bin/korvalo"
# Every library the program loads comes with a dependency on its package,
# versioned wherever the package says from which version (libxss1 names none,
# and dpkg-shlibdeps leaves out a version every release has).
needed=$(readelf -d "$program" | awk '/NEEDED/ {gsub(/[][]/, "", $5); print $5}')
[ -n "$needed" ] || fail "no libraries needed?"
for library in $needed; do
    package=$(dpkg -S "*/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/$library" 2>/dev/null | head -n 1 | cut -d: -f1)
    [ -n "$package" ] || fail "no package holds $library"
    listed=", $depends,"
    [[ "$listed" == *", $package (>= "* || "$listed" == *", $package,"* ]] || fail "Depends lacks $package ($library): $depends"
done
for package in libmpv2 libqt6widgets6; do
    grep -qF ", $package (>= " <<<", $depends" || fail "Depends lacks $package: $depends"
done
[ "$(dpkg-deb -f "$deb" Recommends)" = fonts-liberation ] || fail "Recommends"

# The same files as an install under /usr.
DESTDIR="$WORK/root" cmake --install "$BUILD" --prefix /usr >/dev/null
(cd "$WORK/root" && find . -type f | sort) >"$WORK/installed"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort >"$WORK/packaged"
diff "$WORK/installed" "$WORK/packaged" >"$WORK/diff" || fail "package and install differ: $(cat "$WORK/diff")"

file -b "$program" | grep -q ', stripped' || fail "program not stripped: $(file -b "$program")"
! readelf -d "$program" | grep -qE 'RPATH|RUNPATH' || fail "program has a library search path of its own"

size=$(stat -c %s "$deb")
echo "$(basename "$deb"): $size bytes; Depends: $depends"
[ "$size" -lt 2000000 ] || fail "package is $size bytes"
echo "PASS"
