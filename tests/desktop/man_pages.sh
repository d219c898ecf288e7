#!/usr/bin/env bash
# A manual page keeps up with its program: every option and command that the
# built program's --help lists, and every fixed value it gives an option
# (--dither none|ordered|floyd-steinberg), is in the page as man renders it.
# Run as: man_pages.sh PAGE PROGRAM [PROGRAM's help option]
PAGE=$1 PROGRAM=$2 HELP=${3:---help}
BUILD=unused
. "$(dirname "$0")/lib.sh"

# Wide, so that no option is broken across lines.
MANWIDTH=250 man -E UTF-8 -l "$PAGE" 2>/dev/null | col -b >"$scratch/page.txt"
grep -q '^NAME' "$scratch/page.txt" || fail "$PAGE did not render"
"$PROGRAM" "$HELP" >"$scratch/help.txt" || fail "$PROGRAM $HELP failed"
[ -s "$scratch/help.txt" ] || fail "$PROGRAM $HELP printed nothing"

in_page() {
  grep -qF -- "$1" "$scratch/page.txt"
}
# Options: --word anywhere, and single-letter ones standing alone (-y, -h).
for option in $(grep -oE -- '(^|[ ,[|])--?[a-z][a-z0-9-]*' "$scratch/help.txt" |
                grep -oE -- '--?[a-z][a-z0-9-]*' | sort -u); do
  [ "${#option}" -gt 2 ] || [[ $option == -? ]] || continue
  in_page "$option" || fail "$PAGE lacks the option $option"
done
# Fixed values: --name a|b|c.
while read -r values; do
  for v in ${values//|/ }; do
    in_page "$v" || fail "$PAGE lacks the value $v"
  done
done < <(grep -oE -- '--[a-z-]+ [a-z0-9-]+(\|[a-z0-9-]+)+' "$scratch/help.txt" | cut -d' ' -f2)
# Commands: the words after the program's name in its usage lines.
name=$(basename "$PROGRAM")
for command in $(grep -E "^(usage: +| +)$name [a-z]+" "$scratch/help.txt" |
                 grep -oE "$name [a-z]+" | cut -d' ' -f2 | sort -u); do
  in_page "$name $command" || fail "$PAGE lacks the command $command"
done
finish
