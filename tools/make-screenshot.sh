#!/usr/bin/env bash
# Makes the documentation's pictures from a real batch: docs/screenshot.png (Chinese) and
# docs/screenshot-en.png (English), the window at 1100×700.
#   tools/make-screenshot.sh [BUILD_DIR]      (default: build; needs ffmpeg)
# A few short clips are made with ffmpeg, plus one broken file; the real marlinto is started
# on them with a fresh configuration, presses Start, and saves its own picture (offscreen,
# no display needed) once only the long clip is left converting (or at the latest
# SNAPSHOT_SECONDS, default 300, after Start).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${SNAPSHOT_SECONDS:-300}
program=$build/marlinto
[[ -x $program ]] || { echo "no $program: build first (./dev.sh test)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
videos=$work/Videos
mkdir -p "$videos"

clip() { # name seconds size [extra output args...]
    local name=$1 length=$2 size=$3
    shift 3
    ffmpeg -nostdin -loglevel error -y \
        -f lavfi -i "testsrc2=size=$size:rate=25:duration=$length" \
        -f lavfi -i "sine=frequency=440:duration=$length" \
        -shortest "$@" "$videos/$name"
}
clip "旅行记录_2024.mp4" 4 640x360
clip "family_dinner.mov" 3 640x360 -c:v mpeg4 -q:v 5
clip "会议录像.mkv" 60 1280x720
clip "screen_capture.avi" 2 480x270 -c:v mpeg4 -q:v 5
clip "lecture_week3.wmv" 3 480x270
# Not media at all: fails with the message such a file really gets.
head -c 300000 /dev/urandom >"$videos/drone_footage.mp4"

# The long clip first, so it starts first and is still converting when the others are done.
files=("$videos/会议录像.mkv" "$videos/旅行记录_2024.mp4" "$videos/drone_footage.mp4"
       "$videos/family_dinner.mov" "$videos/screen_capture.avi" "$videos/lecture_week3.wmv")

shoot() { # locale picture
    local config=$work/config-$1
    rm -rf "$config" "$videos"/*_converted*
    # The batch re-encodes with H.264, so the long clip takes a while.
    mkdir -p "$config/Ostrelin"
    printf '[settings]\ncontrols\\cmb_video_codec=H.264\ncontrols\\cmb_quality=%s\n' "高" \
        >"$config/Ostrelin/Marlinto.conf"
    env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG="$1" \
        XDG_CONFIG_HOME="$config" HOME="$work" QT_QPA_PLATFORM=offscreen \
        MARLINTO_SNAPSHOT="$2" MARLINTO_SNAPSHOT_LEFT=1 MARLINTO_SNAPSHOT_SECONDS="$seconds" \
        "$program" "${files[@]}" >/dev/null
}
shoot zh_CN.UTF-8 docs/screenshot.png
shoot en_US.UTF-8 docs/screenshot-en.png
echo "made docs/screenshot.png and docs/screenshot-en.png"
