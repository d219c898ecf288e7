#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the page tests' videos with ffmpeg from pictures that carry their
# frame numbers: make_videos.sh MAKE_TEST_FRAMES OUTDIR
set -euo pipefail
frames=$1
out=$2
mkdir -p "$out"
cd "$out"

encode() {  # WIDTH HEIGHT COUNT RATE OUTPUT FFMPEG-OUTPUT-OPTIONS...
  local width=$1 height=$2 count=$3 rate=$4 output=$5
  shift 5
  "$frames" numbered "$width" "$height" "$count" 0 |
    ffmpeg -hide_banner -loglevel error -y -f rawvideo -pix_fmt bgr24 -s "${width}x${height}" \
      -r "$rate" -i - "$@" "$output"
}

h264=(-c:v libx264 -preset veryfast -crf 16 -pix_fmt yuv420p)
vp9=(-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -crf 20 -b:v 0 -pix_fmt yuv420p)

encode 192 160 100 25 n25.mp4 "${h264[@]}"
encode 192 160 120 30 n30.webm "${vp9[@]}"
encode 192 160 100 24000/1001 n23976.mp4 "${h264[@]}"
encode 192 160 100 30 n30.mp4 "${h264[@]}" -g 15
# A keyframe every 7 frames, no more, no less: frame 63 (2.52 s) is one, and tick 40 stands on it.
encode 192 160 100 25 n25k7.mp4 "${h264[@]}" -g 7 -keyint_min 7 -sc_threshold 0
# One keyframe, then B-frames in a fixed pattern (shown order I B B B P B B B P ...): frame n is a P-frame
# where n is a multiple of 4, a B-frame that others refer to where n is 2 more, else one nothing refers to.
encode 192 160 100 25 n25b.mp4 "${h264[@]}" -g 250 -bf 3 -b_strategy 0 -sc_threshold 0
# MPEG-TS puts the first frame at 1.4 s, not at 0.
encode 192 160 100 25 n25.ts "${h264[@]}"
# A codec that the browser does not decode.
encode 192 160 10 25 hevc.mp4 -c:v libx265 -preset ultrafast -x265-params log-level=error -pix_fmt yuv420p -tag:v hvc1
echo "not a video" > text.mp4
# Damage: frames in the middle of a VP9 WebM overwritten with noise, the file's structure intact.
encode 192 160 100 25 whole.webm "${vp9[@]}" -g 25
cp whole.webm damaged.webm
size=$(stat -c %s whole.webm)
perl -e 'srand(5); print map { chr(int(rand(256))) } 1 .. 6000' |
  dd of=damaged.webm bs=1 seek=$((size / 2)) conv=notrunc status=none
# Stored a quarter turn counterclockwise, with the display matrix that turns it upright again.
encode 192 160 50 25 upright.mp4 "${h264[@]}"
ffmpeg -hide_banner -loglevel error -y -i upright.mp4 -vf transpose=2 "${h264[@]}" stored.mp4
ffmpeg -hide_banner -loglevel error -y -i stored.mp4 -c copy -metadata:s:v:0 rotate=90 turned.mp4
rm upright.mp4 stored.mp4
# A busy picture to be scaled down, for how close the page's scaling comes to FFmpeg's.
ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=640x360:rate=25:duration=1 \
  "${h264[@]}" busy.mp4
# Damage the demuxer meets: a 40000-byte hole in the middle of an MPEG-TS file, 6.48 s to 7.56 s of it.
encode 192 160 250 25 whole.ts "${h264[@]}" -g 25
size=$(stat -c %s whole.ts)
head -c $((size / 2)) whole.ts > holed.ts
tail -c +$((size / 2 + 40000)) whole.ts >> holed.ts
# Two holes of 20000 and 30000 bytes, a quarter and three quarters into it.
head -c $((size / 4)) whole.ts > holed-twice.ts
dd if=whole.ts iflag=skip_bytes,count_bytes skip=$((size / 4 + 20000)) count=$((size / 2)) status=none >> holed-twice.ts
tail -c +$((size * 3 / 4 + 30000)) whole.ts >> holed-twice.ts
# A download broken off: the first tenth of a Matroska file that states 10 s.
ffmpeg -hide_banner -loglevel error -y -i whole.ts -c copy whole.mkv
head -c $(($(stat -c %s whole.mkv) / 10)) whole.mkv > cut.mkv
rm whole.ts whole.mkv
