#!/usr/bin/env bash
# Installs the game into a temporary prefix as a packager would, starts it from an unrelated
# directory through the installed launcher, and checks where things go: the player's working
# directory under $XDG_DATA_HOME/helixir with the assets linked and a score table of their own,
# nothing written under the prefix. With "play" as third argument (and the score-table tool as
# the fourth) it also plays a game to its end in a window and checks that the new score lands
# in the player's table. With "deb" as fifth argument the game is installed from the Debian
# package instead: package.sh builds it from the sources with dpkg-buildpackage and checks it
# (AppStream, lintian), it is unpacked into a scratch root, and `helixir` is started from the PATH;
# the world table's package, built beside it, is checked by server_package.sh.
set -u
build=$1
source_dir=$2
mode=${3:-start}
scores_tool=${4:-}
method=${5:-cmake}
work=$(mktemp -d)
prefix="$work/prefix"
xdg="$work/xdg"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
cleanup() {
  [ -n "${game_pid:-}" ] && kill -KILL "$game_pid" 2>/dev/null
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

game="$prefix/bin/helixir"
if [ "$method" = deb ]; then
  for tool in dpkg-buildpackage:dpkg-dev dh:debhelper lintian:lintian appstreamcli:appstream; do
    command -v "${tool%%:*}" >/dev/null || { echo "FAIL: ${tool%%:*} is missing: apt-get install ${tool#*:}"; exit 1; }
  done
  "$source_dir/package.sh" --out "$work/deb" --check >"$work/package.log" 2>&1 ||
    { echo "FAIL: package.sh:"; cat "$work/package.log"; exit 1; }
  grep -E '^[EW]: ' "$work/package.log" # lintian's warnings, for the record
  "$source_dir/tests/e2e/server_package.sh" "$work/deb" "$source_dir" || fail "the service's package"
  deb=$(ls "$work"/deb/helixir_*_"$(dpkg --print-architecture)".deb)
  [ "$(dpkg-deb -f "$deb" Package Version)" = "$(printf 'Package: helixir\nVersion: %s' \
    "$(sed -n 's/^project(Helixir VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")")" ] ||
    fail "package name or version: $(dpkg-deb -f "$deb" Package Version | tr '\n' ' ')"
  dpkg-deb -f "$deb" Depends | grep -q 'libsdl' || fail "no SDL among the dependencies: $(dpkg-deb -f "$deb" Depends)"
  # What apt installs with the package on a bare system (simulated with no package installed):
  # sdl12-compat as the system's SDL 1.2 (Debian 12's libsdl1.2-compat-shim, or libsdl1.2debian
  # 1.2.60 or newer, which is sdl12-compat itself), never the classic SDL 1.2.15, whose window
  # ignores the scale.
  if apt-cache policy libsdl1.2-compat-dev 2>/dev/null | grep -q 'Candidate: [0-9]'; then
    apt-get -s -o Dir::State::status=/dev/null install "$deb" >"$work/apt.log" 2>&1 ||
      fail "apt cannot install the package on a bare system: $(grep -E '^(E:| )' "$work/apt.log" | head -n 5)"
    sdl=$(sed -n 's/^Inst \(libsdl1\.2debian\|libsdl1\.2-compat-shim\) (\([^ ]*\) .*/\1 \2/p' "$work/apt.log")
    echo "SDL 1.2 that apt installs with the package on a bare system: ${sdl:-none}"
    sdl_version=$(sed -n 's/^libsdl1\.2debian //p' <<<"$sdl")
    if [ -n "$sdl_version" ] && dpkg --compare-versions "$sdl_version" lt 1.2.60; then
      fail "apt installs the classic SDL $sdl_version with the package, not sdl12-compat"
    elif [ -z "$sdl_version" ] && ! grep -q '^libsdl1\.2-compat-shim ' <<<"$sdl"; then
      fail "apt installs no SDL 1.2 with the package: $(dpkg-deb -f "$deb" Depends)"
    fi
  else
    echo "(apt knows no packages here, apt-get update: what apt installs with the package is not checked)"
  fi
  dpkg -x "$deb" "$work/root" || { echo "FAIL: dpkg -x"; exit 1; }
  prefix="$work/root/usr"
  for f in share/man/man6/helixir.6.gz share/metainfo/org.helixir.Helixir.metainfo.xml share/doc/helixir/copyright; do
    [ -e "$prefix/$f" ] || fail "not in the package: $f"
  done
  # Started by name, as a player would after installing the package (Debian puts games' commands
  # in /usr/games).
  export PATH="$prefix/games:$PATH"
  game=helixir
  [ "$(command -v helixir)" = "$prefix/games/helixir" ] || fail "helixir on the PATH is $(command -v helixir)"
else
  cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }
fi
command_path=bin/helixir
[ "$method" = deb ] && command_path=games/helixir
for f in $command_path libexec/helixir/helixir libexec/helixir/helixir-launch share/helixir/scores.txt \
         share/helixir/credits.crd share/helixir/images/title2.png share/helixir/font/bip.ttf \
         share/applications/helixir.desktop share/icons/hicolor/64x64/apps/helixir.png; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done
# The installed data is what data/shipped.txt ships, as in data/, with the list, and nothing more.
shipped=$(awk '$1 !~ /^#/ && ($2 == "link" || $2 == "copy") { print $1 }' "$source_dir/data/shipped.txt")
installed=$(ls -A "$prefix/share/helixir" | LC_ALL=C sort | paste -sd' ' -)
expected=$(printf '%s\n' $shipped shipped.txt | LC_ALL=C sort | paste -sd' ' -)
[ "$installed" = "$expected" ] || fail "share/helixir holds '$installed', not '$expected'"
for item in $shipped shipped.txt; do
  diff -r "$source_dir/data/$item" "$prefix/share/helixir/$item" >/dev/null || fail "share/helixir/$item differs from data/$item"
done
grep -q '^Categories=Game;ArcadeGame;$' "$prefix/share/applications/helixir.desktop" || fail "desktop entry categories"
grep -q '^Exec=helixir$' "$prefix/share/applications/helixir.desktop" || fail "desktop entry command"
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$prefix/share/applications/helixir.desktop" || fail "desktop-file-validate"
fi
snapshot() { (cd "$prefix" && find . -printf '%p %s %T@\n' | sort); }
snapshot >"$work/prefix.before"

# The command reached through symbolic links elsewhere, as a player links it into ~/bin: an
# absolute link, and a relative link to that one from another folder. It finds the installed
# game from where the command really is.
mkdir -p "$work/links/bin" "$work/links/other"
ln -s "$prefix/$command_path" "$work/links/bin/helixir"
ln -s ../bin/helixir "$work/links/other/hx"
for link in "$work/links/bin/helixir" "$work/links/other/hx"; do
  out=$(cd "$work/links" && XDG_DATA_HOME="$work/xdg-links" XDG_CONFIG_HOME="$work/config-links" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$link" --version 2>&1)
  rc=$?
  [ "$rc" = 0 ] && [ "$out" = "helixir $(sed -n 's/^project(Helixir VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")" ] ||
    fail "started through the link ${link#"$work/"}: status $rc, said '$out'"
done

mkdir -p "$work/elsewhere"
cd "$work/elsewhere"
XDG_DATA_HOME="$xdg" XDG_CONFIG_HOME="$work/config" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$game" >"$work/out" 2>&1 &
game_pid=$!
sleep 2
kill -0 "$game_pid" 2>/dev/null || fail "the installed game did not keep running: $(cat "$work/out")"
kill -TERM "$game_pid"
wait "$game_pid"
rc=$?
game_pid=""
[ "$rc" = 0 ] || fail "exit status $rc after SIGTERM"

home="$xdg/helixir"
[ -d "$home" ] || fail "no working directory $home"
for item in $(awk '$1 !~ /^#/ && $2 == "link" { print $1 }' "$source_dir/data/shipped.txt"); do
  [ -L "$home/$item" ] || fail "$item is not linked into $home"
  [ "$(readlink -f "$home/$item")" = "$(readlink -f "$prefix/share/helixir/$item")" ] || fail "$item links elsewhere"
done
[ -f "$home/scores.txt" ] && [ ! -L "$home/scores.txt" ] || fail "no score table of the player's own"
cmp -s "$home/scores.txt" "$prefix/share/helixir/scores.txt" || fail "the first score table is not the shipped one"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "the game wrote into the directory it was started from"

if [ "$mode" = play ]; then
  # A game in a window that ends (fixed wall-clock second, no steering) with a score that
  # enters the table, the name "AAA", and the table saved in the player's folder.
  source "$source_dir/tests/e2e/xvfb_common.sh"
  unset SDL12COMPAT_WINDOW_SCALING
  binary="$game" launcher="" home="$xdg" shots="$work/shots"
  mkdir -p "$shots"
  export HELIXIR_FIXED_SECONDS=1234567
  x_start || exit 1
  start_game || exit 1
  # sdl12-compat scales the window, 3x the handheld's screen by default.
  for _ in $(seq 100); do
    size=$(xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/^ *Geometry: //p')
    [ "$size" = 960x720 ] && break
    sleep 0.1
  done
  [ "$size" = 960x720 ] || fail "the installed game's window is ${size:-not found}, not 960x720"
  await title 20 has_colour title 10 80 24 24 255 192 0 12% 20 || fail "no title"
  press Return
  press Return # "Strength"
  await entry 30 has_colour entry 70 180 150 25 255 128 0 10% 60 || fail "no name entry"
  press Return; press Return; press Return; press Return
  await table 10 has_colour table 120 5 90 14 255 255 255 10% 30 || fail "no table"
  press Return
  await title2 20 has_colour title2 10 80 24 24 255 192 0 12% 20 || fail "no title after the table"
  press Up; press Return # "Quit"
  wait_exit 100 || fail "the game did not end after \"Quit\""
  game_pid=""
  kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
  "$scores_tool" --print-scores "$home/helixir/scores.txt" >"$work/scores" || fail "cannot read the player's table"
  grep -q '^AAA [1-9][0-9]*$' "$work/scores" || fail "the player's table lacks AAA: $(tr '\n' ',' <"$work/scores")"
  "$scores_tool" --print-scores "$prefix/share/helixir/scores.txt" | grep -q '^AAA ' && fail "the score went into the prefix"
fi

snapshot >"$work/prefix.after"
cmp -s "$work/prefix.before" "$work/prefix.after" || {
  fail "files under the prefix changed:"
  diff "$work/prefix.before" "$work/prefix.after" | head
}

[ "$failures" = 0 ] && echo "installed, started and kept its files apart"
exit "$failures"
