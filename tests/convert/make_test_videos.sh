#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the small videos the video input tests read, with ffmpeg, from frames
# that carry their numbers: make_test_videos.sh FFMPEG MAKE_TEST_FRAMES OUTDIR
set -euo pipefail
ffmpeg=$1
frames=$2
out=$3
mkdir -p "$out"
cd "$out"

encode() {  # PATTERN WIDTH HEIGHT COUNT RATE OUTPUT FFMPEG-OUTPUT-OPTIONS...
  local pattern=$1 width=$2 height=$3 count=$4 rate=$5 output=$6
  shift 6
  "$frames" "$pattern" "$width" "$height" "$count" ${first:-0} |
    "$ffmpeg" -hide_banner -loglevel error -y -f rawvideo -pix_fmt bgr24 -s "${width}x${height}" \
      -r "$rate" -i - "$@" "$output"
}

lossless=(-c:v ffv1 -pix_fmt bgr0)
h264=(-c:v libx264 -preset veryfast -crf 16 -pix_fmt yuv420p)
mjpeg=(-c:v mjpeg -q:v 2 -pix_fmt yuvj420p)
# Frames at 0, 20, 120, 140, 240, 260 ... ms: pairs 20 ms apart, 100 ms between pairs.
vfr=(-vf "settb=1/1000,setpts='floor(N/2)*120+mod(N,2)*20'" -fps_mode passthrough -enc_time_base 1:1000)

encode numbered 192 160 100 25 n25.nut "${lossless[@]}"
encode numbered 96 80 60 30 small30.nut "${lossless[@]}"
encode numbered 192 160 120 30 n30.mp4 "${h264[@]}"
encode numbered 192 160 240 60 n60.mp4 "${h264[@]}"
encode numbered 192 160 200 50 n50.mp4 "${h264[@]}"
encode numbered 192 160 120 24000/1001 n23976.mp4 "${h264[@]}"
encode numbered 192 160 240 60 n60hevc.mp4 -c:v libx265 -preset veryfast -crf 16 -pix_fmt yuv420p \
  -x265-params log-level=error
encode numbered 192 160 120 24 n24.avi "${mjpeg[@]}"
# MPEG-TS puts the first frame at 1.4 s or later, not at 0.
encode numbered 192 160 100 25 n25.ts "${h264[@]}"
encode numbered 192 160 40 25 vfr.mkv "${vfr[@]}" "${mjpeg[@]}"
encode numbered 192 160 40 25 vfr264.mkv "${vfr[@]}" "${h264[@]}"
# Four times the grab: the JPEG decoder can decode it at a quarter of the size.
encode numbered 768 640 48 24 big.avi "${mjpeg[@]}"
# Frames 0 to 49 at 192 by 160, then 50 to 99 at 320 by 240, in one stream
# (without B-frames, which would shift the halves' times apart).
encode numbered 192 160 50 25 first_half.ts "${h264[@]}" -bf 0
first=50 encode numbered 320 240 50 25 second_half.ts "${h264[@]}" -bf 0 -output_ts_offset 2
cat first_half.ts second_half.ts > sizes.ts
rm first_half.ts second_half.ts
# Three recordings joined end to end, the times of each starting over:
# frames 0 to 49, 50 to 99 and 100 to 149, each part from 1.48 s, with
# B-frames; as transport streams with a keyframe every second, and as MPEG
# program streams, whose first packets after a seek stray from their times
# by a few frames.
for part in 0 50 100; do
  first=$part encode numbered 192 160 50 25 "part$part.ts" "${h264[@]}" -g 25
  first=$part encode numbered 192 160 50 25 "part$part.vob" -c:v mpeg2video -bf 2 -q:v 3
done
cat part0.ts part50.ts part100.ts > joined.ts
cat part0.vob part50.vob part100.vob > joined.vob
rm part*.ts part*.vob
# Numbered frames with keyframes one second apart, to cut bytes out of.
encode numbered 192 160 250 25 whole.ts "${h264[@]}" -g 25

encode bands 384 160 5 25 bands.nut "${lossless[@]}"
# 192 by 160 pixels twice as wide as high show the same as the 384 by 160 bands.
encode bands 192 160 5 25 bands_sar.nut -vf setsar=2 "${lossless[@]}"
encode corner 160 192 5 25 corner.mp4 "${h264[@]}"
for degrees in 90 180 270; do
  "$ffmpeg" -hide_banner -loglevel error -y -i corner.mp4 -c copy \
    -metadata:s:v:0 rotate="$degrees" "corner$degrees.mp4"
done

# Damage: a 40 KB hole in the middle of the file.
size=$(stat -c %s whole.ts)
head -c $((size / 2)) whole.ts > damaged.ts
tail -c +$((size / 2 + 40000)) whole.ts >> damaged.ts

# Damage inside an intact file: 3000 bytes of frame 61 of a JPEG AVI overwritten.
encode numbered 192 160 100 25 broken_frame.avi "${mjpeg[@]}"
ffprobe=${ffmpeg%ffmpeg}ffprobe
read -r _ position < <("$ffprobe" -v error -select_streams v:0 -show_entries packet=size,pos \
  -of csv=p=0 broken_frame.avi | sed -n '62p' | tr ',' ' ')
perl -e 'srand(5); print map { chr(int(rand(256))) } 1 .. 3000' |
  dd of=broken_frame.avi bs=1 seek=$((position + 16)) conv=notrunc status=none

"$ffmpeg" -hide_banner -loglevel error -y -f lavfi -i sine=duration=1 sound.wav
echo "not a video" > text.txt
# A video stream in a codec no decoder knows: a JPEG AVI with its codec tag renamed.
encode numbered 64 64 5 25 known.avi "${mjpeg[@]}"
perl -0777 -pe 's/MJPG/QZQZ/g' known.avi > unknown_codec.avi
rm known.avi

# One picture: a video of one frame, and a PNG.
encode numbered 192 160 1 25 one_frame.nut "${lossless[@]}"
encode numbered 192 160 1 25 picture.png -frames:v 1 -update 1
# Songs of 3 s with that picture as their cover art (an attached picture stream).
for song in "cover.mp3 libmp3lame" "cover.m4a aac"; do
  read -r name codec <<< "$song"
  "$ffmpeg" -hide_banner -loglevel error -y -f lavfi -i sine=duration=3 -i picture.png \
    -map 0 -map 1 -c:a "$codec" -c:v png -disposition:v:0 attached_pic "$name"
done
# A download broken off: the first tenth of a Matroska file that states 10 s.
"$ffmpeg" -hide_banner -loglevel error -y -i whole.ts -c copy whole.mkv
head -c $(($(stat -c %s whole.mkv) / 10)) whole.mkv > cut.mkv
rm whole.mkv
