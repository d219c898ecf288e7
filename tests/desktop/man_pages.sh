#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A manual page keeps up with its program: every option and command that the
# built program's --help lists, every fixed value it gives an option
# (--dither none|ordered|floyd-steinberg) and every default it names, is in
# the page as man renders it; an option with a range of values says what
# stands without it; and the page's EXIT STATUS names every status that the
# help names and that the program gives for a wrong command line, and, given
# the arguments of a run that reads standard input (from /dev/zero), the
# status of that run stopped by SIGTERM.
# Run as: man_pages.sh PAGE PROGRAM [SIGNALLED RUN'S ARGUMENTS...]
PAGE=$1 PROGRAM=$2
shift 2
HELP=--help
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

# Defaults: "(default V)" or "V if not given" in the help, joined across the
# lines of an option's entry.
while read -r value; do
  grep -qE -- "(default:? |\()$value([ ).,;]|$)|$value if not given" "$scratch/page.txt" ||
    fail "$PAGE does not give the default $value"
done < <(tr '\n' ' ' <"$scratch/help.txt" | tr -s ' ' |
         grep -oE -- '\(default:? [^ ),;]+|[^ (;]+ if not given' |
         sed -E 's/^\(default:? //; s/ if not given$//' | sort -u)
# Each option's paragraph in the page (its tag line and what follows up to the
# next tag): one with a range of values says what stands without the option.
awk '/^ +--?[a-z]/ { if (entry ~ /[0-9]+ to [0-9]+/ && tolower(entry) !~ /default|if not given/) print tag
                     tag = $1; entry = "" }
     /^[A-Z]/ { if (entry ~ /[0-9]+ to [0-9]+/ && tolower(entry) !~ /default|if not given/) print tag
                tag = ""; entry = ""; next }
     tag != "" { entry = entry " " $0 }' "$scratch/page.txt" >"$scratch/no-default.txt"
while read -r option; do
  fail "$PAGE gives $option a range but no default"
done <"$scratch/no-default.txt"

# Exit statuses, as the EXIT STATUS section says them.
sed -n '/^EXIT STATUS/,/^[A-Z]/p' "$scratch/page.txt" | tr '\n' ' ' >"$scratch/statuses.txt"
names_status() {
  grep -qE -- "(^|[^0-9])$1([^0-9]|$)" "$scratch/statuses.txt"
}
for status in $(tr '\n' ' ' <"$scratch/help.txt" | grep -oE 'Exit status:[^.]*' |
                grep -oE '[0-9]+' | sort -u); do
  names_status "$status" || fail "$PAGE's EXIT STATUS lacks $status, which --help names"
done
status=0
"$PROGRAM" --no-such-option >/dev/null 2>&1 || status=$?
names_status "$status" || fail "$PAGE's EXIT STATUS lacks $status, given for a wrong option"
if [ $# -gt 0 ]; then
  args=("${@//@SCRATCH@/$scratch}")
  "$PROGRAM" "${args[@]}" </dev/zero >/dev/null 2>&1 &
  sleep 0.5
  kill -TERM $! 2>/dev/null
  status=0
  wait $! || status=$?
  [ "$status" -eq $((128 + 15)) ] || fail "$PROGRAM stopped by SIGTERM exited with $status"
  grep -qE '128 \+ the signal' "$scratch/statuses.txt" ||
    fail "$PAGE's EXIT STATUS does not give 128 + the signal"
fi
finish
