#!/usr/bin/env bash
# Builds Korvalo with its tests and runs the whole suite headless.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/packages.sh"
korvalo_need_packages "${KORVALO_BUILD_PACKAGES[@]}" "${KORVALO_RUN_PACKAGES[@]}" "${KORVALO_TEST_PACKAGES[@]}"
korvalo_build
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root/build"
ctest --output-on-failure --timeout 300 -j 2
