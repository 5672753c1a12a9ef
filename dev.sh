#!/usr/bin/env bash
# Set up, build, and run or test Marlinto on Debian/Ubuntu.
#   ./dev.sh run [FILES...]   install what is missing, build, start the program
#   ./dev.sh test             install what is missing, build, run every test
#   ./dev.sh test --qt5       the same against Qt 5.15 (separate build folder)
set -euo pipefail
cd "$(dirname "$0")"

action=${1:-}
shift || true
qt_major=6
if [[ "${1:-}" == "--qt5" ]]; then
    qt_major=5
    shift
fi

packages=(cmake make g++ pkg-config libspdlog-dev ffmpeg fonts-noto-cjk
          libavformat-dev libavcodec-dev libavutil-dev
          desktop-file-utils appstream parallel dpkg-dev
          dbus-daemon) # the notification test's private session bus
if [[ $qt_major == 5 ]]; then
    packages+=(qtbase5-dev qttranslations5-l10n)
else
    packages+=(qt6-base-dev qt6-translations-l10n)
fi

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [[ ${#missing[@]} -eq 0 ]] && return 0
    local sudo=()
    if [[ $(id -u) -ne 0 ]]; then
        if command -v sudo >/dev/null; then
            sudo=(sudo)
        else
            echo "Missing packages: ${missing[*]}" >&2
            echo "Install them as root: apt-get update && apt-get install -y ${missing[*]}" >&2
            exit 1
        fi
    fi
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

build() {
    local dir=build
    local args=(-DCMAKE_BUILD_TYPE=Release)
    # A compiler cache, when there is one, makes rebuilds of other folders cheap.
    if command -v ccache >/dev/null; then args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
    if [[ $qt_major == 5 ]]; then
        dir=build-qt5
        args+=(-DMARLINTO_QT_MAJOR=5)
    fi
    cmake -S . -B "$dir" "${args[@]}" >/dev/null
    cmake --build "$dir" -j"$(nproc)"
    build_dir=$dir
}

case "$action" in
run)
    install_missing
    build
    exec "$build_dir/marlinto" "$@"
    ;;
test)
    install_missing
    build
    cd "$build_dir"
    ctest --output-on-failure
    ;;
*)
    sed -n '2,5p' "$0"
    exit 2
    ;;
esac
