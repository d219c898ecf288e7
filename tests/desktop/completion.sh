#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installed bash completion, as bash runs it: each case sets the words of
# a command line and the word being completed, calls the completion function
# and compares what it offers.
# Run as: completion.sh BUILD
BUILD=$1
. "$(dirname "$0")/lib.sh"
install_prefix
[ -f /usr/share/bash-completion/bash_completion ] || { fail "bash-completion is not installed"; finish; }

mkdir -p "$scratch/files/folder"
cd "$scratch/files"
touch movie.mvi OTHER.MVI clip.mp4 film.mkv notes.txt picture.png anim.gif frames.raw

# Each case: the expected offers (sorted, space-separated) | the command line,
# the last word being completed ('' for an empty word).
cases=(
  "--help --version info check help play render thumbnail|brisklet-mvi ''"
  "render|brisklet-mvi re"
  "--json|brisklet-mvi info --j"
  "--quit-after|brisklet-mvi play --blend --outline --q"
  "--gif --help --outline --png --scale --subframes --weights|brisklet-mvi render -"
  "--size|brisklet-mvi thumbnail --s"
  "OTHER.MVI folder movie.mvi|brisklet-mvi check ''"
  "OTHER.MVI folder movie.mvi|brisklet-mvi thumbnail --size 256 ''"
  "folder picture.png|brisklet-mvi thumbnail movie.mvi ''"
  "anim.gif folder|brisklet-mvi render --gif ''"
  "folder|brisklet-mvi render --png ''"
  "|brisklet-mvi check movie.mvi ''"
  "none ordered floyd-steinberg|brisklet-convert --dither ''"
  "floyd-steinberg|brisklet-convert --dither f"
  "floyd-steinberg|brisklet-convert --dither=f"
  "crop|brisklet-convert clip.mp4 --fit=c"
  "pad crop stretch|brisklet-convert --fit ''"
  "100 50|brisklet-convert --zoom ''"
  "40 48 56 64 72 80 88 96|brisklet-convert --width ''"
  "72 76|brisklet-convert --height 7"
  "--dither --duration|brisklet-convert --d"
  "-y|brisklet-convert -y"
  "anim.gif clip.mp4 film.mkv folder|brisklet-convert --zoom 50 ''"
  "OTHER.MVI folder movie.mvi|brisklet-convert --fit crop clip.mp4 ''"
  "anim.gif clip.mp4 film.mkv folder frames.raw movie.mvi notes.txt OTHER.MVI picture.png|brisklet-convert --raw ''"
  "OTHER.MVI folder movie.mvi|brisklet-convert --raw --width 48 frames.raw ''"
  "anim.gif clip.mp4 film.mkv folder frames.raw movie.mvi notes.txt OTHER.MVI picture.png|brisklet-convert --events ''"
  "|brisklet-convert --compression ''"
)

for case in "${cases[@]}"; do
  want=${case%%|*} line=${case#*|}
  got=$(bash --norc --noprofile -c '
    . /usr/share/bash-completion/bash_completion
    . "$1"/share/bash-completion/completions/"$2"
    eval "COMP_WORDS=($3)"
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}" COMP_POINT=${#COMP_LINE}
    complete -p "$2" >/dev/null || exit 3
    fn=$(complete -p "$2" | sed -E "s/.*-F ([^ ]+).*/\1/")
    "$fn" "$2" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sed "s:/\$::" | LC_ALL=C sort | tr "\n" " "
  ' _ "$prefix" "${line%% *}" "$line") || fail "$line: completion failed"
  got=${got% }
  want=$(printf '%s\n' $want | LC_ALL=C sort | tr '\n' ' ')
  want=${want% }
  [ "$got" = "$want" ] || fail "$line: offers '$got', not '$want'"
done
finish
