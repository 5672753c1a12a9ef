#!/usr/bin/env bash
# Set up, build, and run or test Marlinto on Debian/Ubuntu.
#   ./dev.sh run [FILES...]   install what is missing, build, start the program
#   ./dev.sh test             install what is missing, build, run every test
#   ./dev.sh test --qt5       the same against Qt 5.15 (separate build folder)
#   ./dev.sh test --sanitize  every test under AddressSanitizer + UndefinedBehaviorSanitizer
#   ./dev.sh test --tsan      the engine's threading tests under ThreadSanitizer
#   ./dev.sh test --short ... leaves out the tests that convert many real clips (any variant)
#   ./dev.sh fuzz [SECONDS]   build the libFuzzer targets with clang, run each SECONDS (10)
set -euo pipefail
cd "$(dirname "$0")"
source_dir=$PWD

action=${1:-}
shift || true
qt_major=6
variant=plain
long_tests=ON
while [[ $action == test && $# -gt 0 ]]; do
    case $1 in
    --qt5) qt_major=5 ;;
    --sanitize) variant=asan ;;
    --tsan) variant=tsan ;;
    --short) long_tests=OFF ;;
    *) echo "unknown test option: $1" >&2; exit 2 ;;
    esac
    shift
done

packages=(cmake make g++ ccache pkg-config libspdlog-dev ffmpeg fonts-noto-cjk
          libavformat-dev libavcodec-dev libavutil-dev libavfilter-dev
          desktop-file-utils appstream parallel dpkg-dev file
          dbus-daemon) # the notification test's private session bus
# The tools packages bring lupdate/lrelease, which build the English translation.
if [[ $qt_major == 5 ]]; then
    packages+=(qtbase5-dev qttranslations5-l10n qttools5-dev qttools5-dev-tools)
else
    packages+=(qt6-base-dev qt6-translations-l10n qt6-tools-dev qt6-l10n-tools)
fi
if [[ $action == fuzz ]]; then
    packages+=(clang-14 libclang-rt-14-dev)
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

# The compiler cache (~/.cache/ccache, kept between runs) serves every build folder and every
# clone: paths are hashed relative to the source folder, and the precompiled headers, which
# CMake passes with -include, are cached too.
use_ccache() {
    command -v ccache >/dev/null || return 0
    export CCACHE_BASEDIR=$source_dir
    export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
    args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
}

build() {
    local dir=build
    # The benchmarks are run by hand: a test run does not build them.
    local bench=ON
    [[ $action == test ]] && bench=OFF
    local args=(-DCMAKE_BUILD_TYPE=Release -DMARLINTO_LONG_TESTS=$long_tests -DMARLINTO_BUILD_BENCH=$bench)
    use_ccache
    if [[ $qt_major == 5 ]]; then
        dir=build-qt5
        args+=(-DMARLINTO_QT_MAJOR=5)
    fi
    local targets=()
    case $variant in
    asan)
        dir=build-asan
        args=(-DCMAKE_BUILD_TYPE=Debug
              "-DCMAKE_CXX_FLAGS=-O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined"
              "${args[@]:1}")
        ;;
    tsan)
        dir=build-tsan
        args=(-DCMAKE_BUILD_TYPE=Debug
              "-DCMAKE_CXX_FLAGS=-O1 -g -fsanitize=thread" "${args[@]:1}")
        targets=(--target "${tsan_tests[@]}")
        ;;
    esac
    cmake -S . -B "$dir" "${args[@]}" >/dev/null
    cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
    build_dir=$dir
}

# The tests that run the engine on several threads: batch pool, cancellation (whole batch and
# per file), the fault table, the probe client shared by the pool threads, and pausing (the
# pause board between the window's thread, the pool and the encoders).
tsan_tests=(tst_batch tst_execute tst_faults tst_probe_helper tst_pause)
sanitizer_env() {
    local supp=$source_dir/.ci/sanitizer-suppressions
    # Leak checks stay on; the suppressions cover only libraries outside this project.
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
    export LSAN_OPTIONS=suppressions=$supp/lsan.supp:print_suppressions=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    # The encoder is started from a multi-threaded process: a fork must not end the child.
    # Fewer Start/Stop cycles: the sanitizers look for the fault in each, not for slow growth.
    export MARLINTO_STRESS_CYCLES=30
    export TSAN_OPTIONS=die_after_fork=0:halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp
}

fuzz() {
    local seconds=${1:-10}
    local args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14)
    use_ccache
    cmake -S fuzz -B build-fuzz "${args[@]}" >/dev/null
    cmake --build build-fuzz -j"$(nproc)"
    fuzz/run_fuzzers.sh build-fuzz "$seconds"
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
    case $variant in
    asan) sanitizer_env; ctest --output-on-failure -j"$(nproc)" ;;
    tsan) sanitizer_env; ctest --output-on-failure -R "^($(IFS='|'; echo "${tsan_tests[*]}"))\$" ;;
    *) ctest --output-on-failure -j"$(nproc)" ;;
    esac
    ;;
fuzz)
    install_missing
    fuzz "$@"
    ;;
*)
    sed -n '2,9p' "$0"
    exit 2
    ;;
esac
