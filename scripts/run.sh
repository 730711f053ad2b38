#!/usr/bin/env bash
# Builds Korvalo and starts it; an optional argument names a file to play.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/packages.sh"
korvalo_need_packages "${KORVALO_BUILD_PACKAGES[@]}" "${KORVALO_RUN_PACKAGES[@]}"
korvalo_build --target korvalo
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
exec "$root/build/korvalo" "$@"
