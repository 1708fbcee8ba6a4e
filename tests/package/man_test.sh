#!/usr/bin/env bash
# The manual pages as installed (the build's compressed tavro.1.gz and
# tavro-scan.1.gz), read with man-db:
#   man_test.sh MAN_DIR TAVRO_SCAN VERSION
# - both render at 80 columns with groff's warnings on and none given, and
#   have the sections a reader looks for, dated with the project's version;
# - tavro-scan's page and `tavro-scan --help` agree: the usage line is a line
#   of the page's synopsis; every option item of --help is an item of the
#   page's OPTIONS, and every long option either names is named by the other;
#   the exit statuses are the same. A new option or operand in the program
#   fails this test until the page says it too.
set -euo pipefail

man_dir=$1
scan=$2
version=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/tavro-man.XXXXXX")
trap 'rm -rf -- "$work"' EXIT

fail() {
  echo "man page test: FAILED: $*" >&2
  exit 1
}

command -v man >/dev/null || fail "man is missing: run scripts/setup.sh"

# The page as man shows it, in plain ASCII on lines of WIDTH columns.
#   render PAGE WIDTH
render() {
  LC_ALL=C MANWIDTH=$2 MAN_KEEP_FORMATTING= man -l "$1" 2>"$work/render.err" | col -b
}

# The lines of section NAME of a rendered page (the heading left out).
#   section NAME < rendered
section() {
  awk -v name="$1" '/^[A-Z]/ { inside = ($0 == name); next } inside'
}

# --- both pages: rendered without warnings --------------------------------
for page in tavro tavro-scan; do
  file="$man_dir/$page.1.gz"
  [ -s "$file" ] || fail "$file is missing (is the build complete?)"
  gzip -t "$file" || fail "$file is not gzip-compressed"
  MANWIDTH=80 man --warnings -l "$file" >"$work/$page.txt" 2>"$work/$page.err" ||
    fail "man -l $page.1.gz ended with status $?: $(cat "$work/$page.err")"
  [ ! -s "$work/$page.err" ] || fail "man --warnings -l $page.1.gz warns: $(cat "$work/$page.err")"
  render "$file" 80 >"$work/$page.plain"
  for heading in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES "SEE ALSO"; do
    grep -q -x "$heading" "$work/$page.plain" || fail "$page(1) has no section $heading"
  done
  grep -q "Tavro $version" "$work/$page.plain" || fail "$page(1) is not dated with Tavro $version"
done

# --- tavro-scan: the page and --help agree -----------------------------------
"$scan" --help >"$work/help.txt" || fail "tavro-scan --help ended with status $?"
render "$man_dir/tavro-scan.1.gz" 250 >"$work/scan.wide"

# The synopsis: the usage line is one of the page's synopsis lines (spaces
# squeezed).
usage=$(sed -n '1s/^usage: //p' "$work/help.txt")
[ -n "$usage" ] || fail "tavro-scan --help does not start with 'usage: ': $(head -n 1 "$work/help.txt")"
section SYNOPSIS <"$work/scan.wide" | sed 's/^ *//; s/  */ /g' >"$work/synopsis"
grep -q -x -F -- "$usage" "$work/synopsis" ||
  fail "the usage line '$usage' is not in the page's synopsis: $(tr '\n' '|' <"$work/synopsis")"

# The options: the items of --help's "Options:" list (the option and the
# name of its argument, "--table FILE"), and the item tags of the page's
# OPTIONS section.
sed -n '/^Options:/,/^$/p' "$work/help.txt" |
  sed -n 's/^  \(-[^ ]*\)\( [A-Z][A-Z]*\)\{0,1\}\( .*\)\{0,1\}$/\1\2/p' | sort -u >"$work/help.items"
section OPTIONS <"$work/scan.wide" | sed -n 's/^       \(-[^ ].*\)$/\1/p' |
  sed 's/   *.*//' | sort -u >"$work/man.items"
[ -s "$work/help.items" ] || fail "no options found in tavro-scan --help"
missing=$(comm -23 "$work/help.items" "$work/man.items" | tr '\n' ' ')
[ -z "$missing" ] || fail "options of tavro-scan --help that the page's OPTIONS lack: $missing"

# Every long option named anywhere in one is named in the other.
long_options() { grep -o -E -- '--[a-z][a-z0-9-]*' "$1" | sort -u; }
long_options "$work/help.txt" >"$work/help.long"
long_options "$work/scan.wide" >"$work/man.long"
only_help=$(comm -23 "$work/help.long" "$work/man.long" | tr '\n' ' ')
only_man=$(comm -13 "$work/help.long" "$work/man.long" | tr '\n' ' ')
[ -z "$only_help" ] || fail "tavro-scan --help names options the page does not: $only_help"
[ -z "$only_man" ] || fail "the page names options tavro-scan --help does not: $only_man"

# The exit statuses: "Exit status: 0 when ...; 1 when ...; 2 for ..." in
# --help, the item tags of the page's EXIT STATUS section.
help_status=$(sed -n '/^Exit status:/,$p' "$work/help.txt" | tr '\n' ' ' |
  grep -o -E '(:|;) *[0-9]+ ' | grep -o -E '[0-9]+' | tr '\n' ' ')
man_status=$(section "EXIT STATUS" <"$work/scan.wide" | sed -n 's/^       \([0-9][0-9]*\) .*$/\1/p' | tr '\n' ' ')
[ -n "$help_status" ] || fail "no exit statuses found in tavro-scan --help"
[ "$help_status" = "$man_status" ] ||
  fail "exit statuses: tavro-scan --help says '$help_status', the page '$man_status'"

echo "man page test: passed (tavro-scan options: $(tr '\n' ' ' <"$work/help.items"))"
