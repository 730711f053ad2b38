#!/usr/bin/env bash
# Builds Korvalo with its tests and runs the whole suite headless, then the
# fuzz targets for a minute each.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/packages.sh"
korvalo_need_packages "${KORVALO_BUILD_PACKAGES[@]}" "${KORVALO_RUN_PACKAGES[@]}" "${KORVALO_TEST_PACKAGES[@]}"
korvalo_build
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root/build"
ctest --output-on-failure --timeout 300 -j 2

# The fuzz targets, a minute each, in their own clang tree.
if [ ! -f "$root/build-fuzz/build.ninja" ]; then
    cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DKORVALO_FUZZ=ON
fi
cmake --build "$root/build-fuzz"
cd "$root/build-fuzz"
ctest --output-on-failure -j 2
