# Installs the Debian packages named in the arguments that are not installed
# yet; quick when all are there. Sourced by run.sh and test.sh.
korvalo_need_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if [ "$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null)" != installed ]; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

KORVALO_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev
    libmpv-dev libgumbo-dev libjpeg62-turbo-dev libxss-dev libx11-dev libxcb-shm0-dev librsvg2-bin dpkg-dev file)
KORVALO_RUN_PACKAGES=(qt6-qpa-plugins fonts-liberation)
KORVALO_TEST_PACKAGES=(xvfb xauth xdotool imagemagick ffmpeg x11-utils libjpeg-turbo-progs xclip
    desktop-file-utils appstream xdg-utils dbus-daemon dbus-x11 libglib2.0-bin playerctl openbox openssl nginx libnginx-mod-rtmp
    weston xwayland qt6-wayland libgl1-mesa-dri libglx-mesa0 libegl-mesa0
    at-spi2-core python3 python3-pyatspi
    libx11-dev clang libclang-rt-14-dev llvm-14)

# Configures (once) and builds the tree in ./build.
korvalo_build() {
    local root
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    if [ ! -f "$root/build/build.ninja" ]; then
        cmake -S "$root" -B "$root/build" -G Ninja
    fi
    cmake --build "$root/build" "$@"
}
