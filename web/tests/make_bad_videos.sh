#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the page tests' damaged and otherwise bad videos, most from numbered
# pictures, 250 frames at 25 fps with a keyframe each second:
# make_bad_videos.sh MAKE_TEST_FRAMES OUTDIR
set -euo pipefail
frames=$1
out=$2
mkdir -p "$out"
cd "$out"

encode() {  # OUTPUT FFMPEG-OUTPUT-OPTIONS...
  local output=$1
  shift
  "$frames" numbered 192 160 250 0 |
    ffmpeg -hide_banner -loglevel error -y -f rawvideo -pix_fmt bgr24 -s 192x160 -r 25 -i - -g 25 "$@" "$output"
}

# A block whose lacing bits were flipped: the first block of the WebM
# cluster at 5 s claims frame sizes that do not fit it, and the demuxer
# gives up on that cluster (5 s to 6 s) wherever it meets it, reading
# packets or looking for a keyframe.
encode laced.webm -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -crf 20 -b:v 0 -pix_fmt yuv420p
perl -0777 -pi -e '
  my $cluster = index($_, "\xe7\x82\x13\x88");  # the cluster timestamp 5000 ms
  $cluster >= 0 or die "laced.webm: no cluster at 5 s\n";
  my $block = index($_, "\xa3", $cluster);        # its first SimpleBlock
  my ($lead, $size) = (ord(substr($_, $block + 1, 1)), 1);
  $size++ while $size < 8 && !($lead & (0x80 >> ($size - 1)));
  my $flags = $block + 1 + $size + 1 + 2;         # after the size, track 1 and the timecode
  substr($_, $flags, 1) = chr(ord(substr($_, $flags, 1)) | 0x06);
' laced.webm

# Noise over 6000 bytes in the middle of an MP4 file's media data, its
# sample table intact: the pictures from 4.84 s to the keyframe at 6 s do
# not decode.
encode noisy.mp4 -c:v libx264 -preset veryfast -crf 16 -pix_fmt yuv420p
size=$(stat -c %s noisy.mp4)
perl -e 'srand(5); print map { chr(int(rand(256))) } 1 .. 6000' |
  dd of=noisy.mp4 bs=1 seek=$((size / 2)) conv=notrunc status=none

# A video cut out of a longer one after its keyframe: its first 10 packets
# are gone, and the 40 after them wait for the keyframe at 2 s.
encode late.mp4 -c:v libx264 -preset veryfast -crf 16 -pix_fmt yuv420p -g 50 -sc_threshold 0
ffmpeg -hide_banner -loglevel error -y -i late.mp4 -c copy -bsf:v 'noise=drop=lt(n\,10)' late-cut.mp4
mv late-cut.mp4 late.mp4

# Files with no picture: empty, sound alone, a video stream without frames.
: >empty.mp4
ffmpeg -hide_banner -loglevel error -y -f lavfi -i sine=duration=2 -c:a aac sound.m4a
ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=192x160:rate=25 -t 0 -c:v libx264 frameless.mkv

# 30 MB of noise, more than the page holds of a file at once: it reads on
# from the disk while it converts, for a test that changes the file meanwhile.
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "nullsrc=s=256x192:r=25:d=16,geq=lum='random(1)*255':cb=128:cr=128" \
  -c:v libx264 -preset ultrafast -qp 0 -g 25 large.mp4
