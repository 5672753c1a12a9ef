#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for the given seconds each, on a corpus kept in
# the build folder (so longer runs build on shorter ones), seeded with tiny real ffmpeg output
# and the window's own setting texts. Prints executions and corpus size per target; stops
# with the crashing input's path when a target finds a fault.
#   fuzz/run_fuzzers.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
seconds=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)

seed() {
    local dir=$build/seeds/$1
    [[ -d $dir ]] && return 0
    mkdir -p "$dir"
    case $1 in
    encoder_output)
        # The error stream of real runs: a short encode, and one that fails on a missing input.
        ffmpeg -hide_banner -nostdin -f lavfi -i testsrc=size=32x24:rate=5:duration=1 \
            -f null - 2>"$dir/encode.txt" || true
        ffmpeg -nostdin -i "$dir/missing.mp4" -f null - 2>"$dir/missing.txt" || true
        printf 'frame=1 time=00:00:01.50 bitrate=N/A\rframe=2 time=N/A\n[x] Error here\n' \
            >"$dir/mixed.txt"
        ;;
    setting_texts)
        local i=0
        for text in 0.5x 2x 3x " 2 " 0.25x 1e308x 1280x720 720p 1081x1 abcx 128k 320k 中 最高; do
            # Eight bytes of size first, then the text.
            { printf '\x00\x04\x00\x00\x00\x00\x00\x00'; printf '%s' "$text"; } >"$dir/seed$i"
            i=$((i + 1))
        done
        ;;
    reverse_plan)
        # The facts of a real hour-long file, of a 2 s file claiming 10^12 s, and NaN at
        # 1000 fps, in the order the target consumes them (FuzzedDataProvider takes
        # integers from the end of its input, signed ones offset by their minimum).
        python3 - "$dir" <<'PY'
import struct, sys
def seed(name, duration, rate, w, h, sr, ch, buffer, size, end):
    u64 = lambda x: struct.unpack('<Q', struct.pack('<d', x))[0]
    values = [(1, 1), (1, 1), (1, 1), (u64(duration), 8), (u64(rate), 8),
              (w + 2**31, 4), (h + 2**31, 4), (sr + 2**31, 4), (ch + 2**31, 4),
              (1, 1), (1, 1), (buffer + 2**63, 8), (size + 2**63, 8), (u64(end), 8)]
    body = b''.join(v.to_bytes(n, 'little') for v, n in reversed(values))
    open(sys.argv[1] + '/' + name, 'wb').write(body)
seed('claims_1e12', 1e12, 30.0, 64, 48, 8000, 1, 1 << 28, 60000, 2.0)
seed('nan_fast', float('nan'), 1000.0, 65535, 65535, 192000, 8, 1, 1 << 40, float('inf'))
seed('real_hour', 3600.0, 25.0, 1920, 1080, 48000, 2, 1 << 28, 1 << 31, 3600.0)
PY
        ;;
    preset_json)
        # A preset as the program writes it, one with every list set, and near misses.
        printf '%s' '{"format":"marlinto-preset","version":1,"name":"网页 720p","mode":"视频转视频","settings":{"output_format":"mp4","video_codec":"H.264","resolution":"1280x720","effort":"平衡"}}' >"$dir/web.json"
        printf '%s' '{"format":"marlinto-preset","version":1,"name":"GIF","mode":"视频转GIF","settings":{"output_format":"gif","gif_fps":"10","resolution":"自定义","custom_width":480,"speed_change":"1.5x","reverse":true}}' >"$dir/gif.json"
        printf '%s' '{"format":"marlinto-preset","version":1,"name":"音","mode":"视频转音频","settings":{"output_format":"mp3","audio_codec":"MP3","audio_bitrate":"192k","volume":1.5,"loudness_lufs":-16,"target_size_mb":0}}' >"$dir/audio.json"
        printf '%s' '{"format":"marlinto-preset","version":2,"name":"x","mode":"视频转视频"}' >"$dir/newer.json"
        ;;
    batch_json)
        # A batch mixing a preset, options and plain entries, and near misses.
        printf '%s' '[{"input":"a.mp4","options":{"output_format":"gif","gif_width":320}},{"input":"/m/b.mkv","preset":"网页分享 H.264 720p 平衡"},{"input":"c.mp4","options":{"output_format":"mp3","audio_bitrate":"192k"}}]' >"$dir/mixed.json"
        printf '%s' '[{"input":"a.mp4","options":{"quality":"超高"}}]' >"$dir/bad_value.json"
        printf '%s' '[{"input":"../x/a.mp4","preset":"无"}]' >"$dir/no_preset.json"
        ;;
    filter_escape)
        # Names with each character the option and graph parsers read; the first byte picks
        # the form of the step.
        local i=0
        for name in "clip" "it's" "a:b" "a,b" "[x]" 'back\\slash' "semi;colon" "'\\'[],;:" " lead" "trail "; do
            { printf "\\$(printf '%03o' $((i % 4)))"; printf '%s' "$name"; } >"$dir/seed$i"
            i=$((i + 1))
        done
        ;;
    probe)
        # Tiny real media, one per container; the first byte picks the extension the probe's
        # file gets (the order of the list in fuzz_probe.cpp).
        local i=0 extension
        for extension in mp4 mkv avi gif wav ts mp3 webm; do
            local media=$dir/media.$extension args=()
            case $extension in
            gif) args=(-f lavfi -i testsrc=size=16x12:rate=5:duration=0.4) ;;
            wav|mp3) args=(-f lavfi -i sine=sample_rate=8000:duration=0.2) ;;
            *) args=(-f lavfi -i testsrc=size=16x12:rate=5:duration=0.4
                     -f lavfi -i sine=sample_rate=8000:duration=0.4) ;;
            esac
            if ffmpeg -v error -nostdin -y "${args[@]}" "$media"; then
                { printf "\\$(printf '%03o' $i)"; cat "$media"; } >"$dir/seed.$extension"
            fi
            rm -f "$media"
            i=$((i + 1))
        done
        ;;
    esac
}

# CI sets MARLINTO_FUZZ_RUNS: a fixed seed and number of runs make its short run repeatable;
# by hand the run lasts SECONDS with a new seed each time.
limit=(-max_total_time="$seconds")
[[ -n ${MARLINTO_FUZZ_RUNS:-} ]] && limit=(-runs="$MARLINTO_FUZZ_RUNS" -seed=1)

status=0
for target in encoder_output setting_texts probe reverse_plan preset_json batch_json filter_escape; do
    seed "$target"
    corpus=$build/corpus/$target
    mkdir -p "$corpus" "$build/crashes"
    log=$build/fuzz_$target.log
    max_len=4096
    rss_mb=2048
    # A seed is a whole tiny media file; FFmpeg's demuxers under ASan (quarantine, shadow) passed
    # 2 GB resident over 20,000 runs, so this target gets more room.
    [[ $target == probe ]] && max_len=16384 && rss_mb=4096
    target_limit=("${limit[@]}")
    # Each run of the escape target writes a file and parses a filter graph (about 15 runs a
    # second): a twentieth of the runs takes about as long as another target's whole count.
    if [[ $target == filter_escape && -n ${MARLINTO_FUZZ_RUNS:-} ]]; then
        target_limit=(-runs="$((MARLINTO_FUZZ_RUNS / 20))" -seed=1)
    fi
    if ! "$build/fuzz_$target" "$corpus" "$build/seeds/$target" "${target_limit[@]}" \
        -max_len=$max_len -timeout=10 -rss_limit_mb=$rss_mb -print_final_stats=1 \
        -artifact_prefix="$build/crashes/$target-" >"$log" 2>&1; then
        echo "fuzz_$target FOUND A FAULT; log: $log"
        grep -E "Test unit written|ERROR|differs" "$log" | head -5
        status=1
        continue
    fi
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
    echo "fuzz_$target: $runs executions, corpus $(ls "$corpus" | wc -l) files"
done
exit $status
