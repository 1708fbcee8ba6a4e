#!/usr/bin/env bash
# The Debian package, as a user gets it: scripts/package.sh builds it (a
# Release build of its own in PACKAGE_BUILD_DIR), then
#   package_test.sh SOURCE_DIR PACKAGE_BUILD_DIR VERSION APP_ID
# - it is tavro_VERSION_amd64.deb with the control fields of a package in
#   section sound, and lintian finds no error and no warning in it;
# - its Depends name the libraries the programs link (dpkg-shlibdeps) and
#   the parts they open at run time (GStreamer plugins, sound font, SQLite
#   driver of the help, fonts), each one a package this machine has, and no
#   build tool, development package or sanitizer run time;
# - unpacked with dpkg-deb -x into a temporary root, its AppStream entry and
#   desktop entry pass appstreamcli and desktop-file-validate, the manual
#   pages, copyright file and changelog are there, compressed where due;
# - the unpacked tavro-scan names the note of a tone with the unpacked note
#   table, and the unpacked tavro, started on a private X server, shows
#   "Control Form" with no error box and ends with status 0 through File >
#   Exit.
# Needs a sound server for the program's device check (XDG_RUNTIME_DIR, set
# by CTest to the suite's server). Every wait is bounded.
set -euo pipefail

src=$(cd "$1" && pwd)
build=$2
version=$3
app_id=$4
# shellcheck source=../../scripts/lib/private-desktop.sh
source "$src/scripts/lib/private-desktop.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/tavro-package.XXXXXX")
xvfb_pid=""
tavro_pid=""

cleanup() {
  stop_private_desktop
  rm -rf -- "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
  echo "package test: FAILED: $*" >&2
  exit 1
}

for tool in cmake cpack dpkg-deb dpkg-shlibdeps lintian appstreamcli desktop-file-validate sox Xvfb xdotool xwininfo; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/setup.sh"
done

# --- build -------------------------------------------------------------------
TAVRO_SKIP_SETUP=1 bash "$src/scripts/package.sh" "$build" >"$work/package.log" 2>&1 ||
  fail "scripts/package.sh ended with status $?: $(tail -n 40 "$work/package.log")"
deb=$(tail -n 1 "$work/package.log")
[ "$(basename "$deb")" = "tavro_${version}_amd64.deb" ] || fail "the package is '$deb', not tavro_${version}_amd64.deb"

# --- control fields ----------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
for pair in "Package=tavro" "Version=$version" "Architecture=amd64" "Section=sound" "Priority=optional"; do
  [ "$(field "${pair%%=*}")" = "${pair#*=}" ] || fail "${pair%%=*} is '$(field "${pair%%=*}")', expected '${pair#*=}'"
done
[ -z "$(field Homepage)" ] || fail "the package names a homepage, and Tavro has none: $(field Homepage)"
echo "$(field Maintainer)" | grep -q -E '^[^<>]+ <[^@<> ]+@[^@<> ]+>$' || fail "no maintainer name and address: '$(field Maintainer)'"
[ "$(field Description | wc -l)" -ge 4 ] || fail "the description has no long text: $(field Description)"

# Depends: groups separated by commas, alternatives by |, versions dropped.
depends=$(field Depends)
echo "$depends" | tr ',' '\n' | sed 's/([^)]*)//g; s/^ *//; s/ *$//' >"$work/depends.groups"
tr '|' '\n' <"$work/depends.groups" | sed 's/^ *//; s/ *$//' | sort -u >"$work/depends.names"
for name in \
    libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6help6 libgstreamer1.0-0 \
    libgstreamer-plugins-base1.0-0 libfluidsynth3 libcdio19 libsndfile1 libsoxr0 \
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad \
    gstreamer1.0-plugins-ugly gstreamer1.0-x timgm6mb-soundfont libqt6sql6-sqlite \
    fonts-wine fonts-comic-neue fonts-liberation2; do
  grep -q -x -F "$name" "$work/depends.names" || fail "Depends does not name $name: $depends"
done
unwanted=$(grep -E -- '-dev$|^lib(a|ub|t|l)san|^(cmake|ninja-build|pkg-config|g\+\+|gcc|clang)' "$work/depends.names" || true)
[ -z "$unwanted" ] || fail "Depends names build tools or sanitizer run times: $(echo "$unwanted" | tr "\n" " ")"
while read -r group; do
  ok=""
  IFS='|' read -r -a alternatives <<<"$group"
  for a in "${alternatives[@]}"; do
    a=$(echo "$a" | tr -d ' ')
    if dpkg-query -W -f='${Status}' "$a" 2>/dev/null | grep -q "install ok installed"; then ok=1; fi
  done
  [ -n "$ok" ] || fail "no package of the dependency '$group' is installed here (is the name right?)"
done <"$work/depends.groups"
field Recommends | grep -q -E '(^|, )pulseaudio \| pipewire-pulse(,|$)' ||
  fail "Recommends does not name a sound server: $(field Recommends)"

# --- lintian -------------------------------------------------------------------
# No error and no warning; a warning that is kept goes into --suppress-tags
# here with the reason. (Informational tags, not shown by default: the
# .comment section CPack's strip leaves, and "withe" read across two of the
# program's messages, which the compiler stores back to back.)
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
  fail "lintian: $(grep -v 'running with root privileges' "$work/lintian.log")"
tags=$(grep -E '^[EW]: ' "$work/lintian.log" || true)
[ -z "$tags" ] || fail "lintian: $tags"

# --- unpacked ------------------------------------------------------------------
root="$work/root"
dpkg-deb -x "$deb" "$root"
usr="$root/usr"
for f in bin/tavro bin/tavro-scan libexec/tavro/tavro; do
  [ -x "$usr/$f" ] || fail "usr/$f is not in the package as a program"
done
for f in tavro/Notes.dat tavro/Chordlst.dat tavro/Chord.dat tavro/inputbackground.bmp tavro/Tavro.qch \
         applications/$app_id.desktop metainfo/$app_id.metainfo.xml icons/hicolor/scalable/apps/tavro.svg \
         icons/hicolor/48x48/apps/tavro.png man/man1/tavro.1.gz man/man1/tavro-scan.1.gz \
         doc/tavro/copyright doc/tavro/changelog.gz; do
  [ -s "$usr/share/$f" ] || fail "usr/share/$f is not in the package"
done
for f in man/man1/tavro.1.gz man/man1/tavro-scan.1.gz doc/tavro/changelog.gz; do
  gzip -t "$usr/share/$f" || fail "usr/share/$f is not gzip-compressed"
done

# The AppStream entry: valid alone and with the desktop entry beside it;
# its newest release is the package's version, it provides both programs,
# and each screenshot is one of the pictures in docs/images.
metainfo="$usr/share/metainfo/$app_id.metainfo.xml"
appstreamcli validate --no-net "$metainfo" >"$work/as.log" 2>&1 || fail "appstreamcli validate: $(cat "$work/as.log")"
appstreamcli validate-tree --no-net "$root" >"$work/as-tree.log" 2>&1 ||
  fail "appstreamcli validate-tree: $(cat "$work/as-tree.log")"
release=$(grep -o -m 1 '<release version="[^"]*"' "$metainfo" | sed 's/.*"\(.*\)"/\1/')
[ "$release" = "$version" ] || fail "the AppStream entry's newest release is '$release', not $version"
for program in tavro tavro-scan; do
  grep -q "<binary>$program</binary>" "$metainfo" || fail "the AppStream entry does not provide $program"
done
grep -o '<image>[^<]*</image>' "$metainfo" | sed 's|.*/\([^/<]*\)</image>|\1|' >"$work/screenshots"
[ -s "$work/screenshots" ] || fail "the AppStream entry has no screenshots"
while read -r picture; do
  [ -f "$src/docs/images/$picture" ] || fail "the screenshot $picture is not in docs/images"
done <"$work/screenshots"
[ "$(grep -c '<caption>' "$metainfo")" -eq "$(wc -l <"$work/screenshots")" ] ||
  fail "not every screenshot has a caption"

validate=$(desktop-file-validate "$usr/share/applications/$app_id.desktop" 2>&1) || fail "desktop-file-validate: $validate"
[ -z "$validate" ] || fail "desktop-file-validate has remarks: $validate"

# --- tavro-scan from another directory, with the unpacked note table ------------
elsewhere="$work/elsewhere"
mkdir -p "$elsewhere"
sox -n -r 44100 -c 1 -b 16 "$elsewhere/a4.wav" synth 1 sine 440 gain -6
(cd "$elsewhere" && timeout 60 "$usr/bin/tavro-scan" a4.wav >"$work/scan.out" 2>"$work/scan.err") ||
  fail "tavro-scan ended with status $?: $(cat "$work/scan.err")"
[ "$(cat "$work/scan.err")" = "tavro-scan: using the note table $usr/share/tavro/Notes.dat" ] ||
  fail "tavro-scan's standard error: '$(cat "$work/scan.err")'"
notes=$(grep -c -x 'A  4 5 99 99 99 99 99' "$work/scan.out" || true)
[ "$notes" -eq 5 ] || fail "tavro-scan named A4 $notes times, expected 5: $(cat "$work/scan.out")"

# --- tavro on a private X server ---------------------------------------------------
start_private_desktop "$work"
(cd "$elsewhere" && exec "$usr/bin/tavro") >"$work/tavro.out" 2>"$work/tavro.err" &
tavro_pid=$!
form=$(wait_window 60 "Control Form") ||
  fail "no window \"Control Form\"; windows: $(window_titles); program said: $(cat "$work/tavro.err")"
[ "$(readlink "/proc/$tavro_pid/exe")" = "$usr/libexec/tavro/tavro" ] ||
  fail "the running program is $(readlink "/proc/$tavro_pid/exe")"
no_message_box "at start-up" "$work/tavro.err"
exit_through_menu "$form" 30
[ "$tavro_status" -eq 0 ] || fail "the program ended with status $tavro_status: $(cat "$work/tavro.err")"
echo "package test: passed ($deb; Depends: $depends)"
