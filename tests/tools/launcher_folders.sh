#!/usr/bin/env bash
# Where the launcher runs the game, and what it says when it cannot, one environment per case:
# a read-only folder that is set up, a read-only one that is empty, a score-table link planted
# where a shared folder would be, no HOME, and a relative XDG_DATA_HOME.
# Permissions do not stop root, so as root the launcher runs as the user nobody, from a copy in
# the scratch folder: the checkout may sit in a home folder that only its owner can read.
set -u
work=$(mktemp -d)
chmod 755 "$work"
launcher=$work/launch.sh
cp "$1" "$launcher"
chmod 755 "$launcher"
planted=""
cleanup() {
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
  [ -n "$planted" ] && rm -rf "$planted"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if [ "$(id -u)" = 0 ]; then
  as_player=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
else
  as_player=()
fi

# Shipped data, a "game" that notes where it ran, and a getent that knows the player's account.
mkdir -p "$work/data/font" "$work/data/images" "$work/data/sounds" "$work/data/music" "$work/out" "$work/bin"
echo credits >"$work/data/credits.crd"
echo shipped >"$work/data/scores.txt"
cp "$(dirname "$1")/../data/shipped.txt" "$work/data/shipped.txt"
chmod 777 "$work/out"
printf '#!/bin/sh\npwd >"%s/out/ran-in"\n' "$work" >"$work/game"
printf '#!/bin/sh\n[ "$1" = passwd ] && echo "player:x:$2:$2:Player:%s/account:/bin/sh"\n' "$work" >"$work/bin/getent"
chmod 755 "$work/game" "$work/bin/getent"
mkdir -p "$work/account" "$work/home" "$work/cwd"
chmod 777 "$work/account" "$work/home" "$work/cwd"

# launch VARIABLE=VALUE...: the launcher from $work/cwd in exactly that environment (plus PATH).
launch() {
  rm -f "$work/out/ran-in"
  (cd "$work/cwd" && env -i PATH="$work/bin:/usr/bin:/bin" "$@" "${as_player[@]}" "$launcher" "$work/game" "$work/data") \
    >/dev/null 2>"$work/err"
  status=$?
  ran_in=$(cat "$work/out/ran-in" 2>/dev/null || echo none)
}

# Case setups.
read_only_set_up() {
  mkdir -p "$work/ro-set-up"
  chmod 777 "$work/ro-set-up"
  launch XDG_DATA_HOME="$work/ro-set-up" HOME="$work/home"
  chmod -R a-w "$work/ro-set-up"
}
read_only_empty() {
  mkdir -p "$work/ro-empty"
  chmod 555 "$work/ro-empty"
}
# The shared folder an account without HOME once used, with a link to one of the player's files.
planted_link() {
  if [ -e /tmp/.local ]; then
    echo "(planted link: /tmp/.local is there already and is left alone; only where the game runs is checked)"
    return
  fi
  planted=/tmp/.local
  mkdir -p /tmp/.local/share/helixir
  echo "the player's own file" >"$work/victim"
  ln -s "$work/victim" /tmp/.local/share/helixir/scores.txt
  chmod -R 777 /tmp/.local
}
none() { :; }

# name | setup | environment | status | folder the game runs in | what standard error says
cases=(
  "read-only, set up|read_only_set_up|XDG_DATA_HOME=$work/ro-set-up HOME=$work/home|0|$work/ro-set-up/helixir|^$"
  "read-only, empty|read_only_empty|XDG_DATA_HOME=$work/ro-empty HOME=$work/home|1|none|^launch.sh: cannot make the game's folder $work/ro-empty/helixir: Permission denied$"
  "a planted link|planted_link||0|$work/account/.local/share/helixir|^$"
  "HOME unset|none||0|$work/account/.local/share/helixir|^$"
  "relative XDG_DATA_HOME|none|XDG_DATA_HOME=relative HOME=$work/home|0|$work/home/.local/share/helixir|^$"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name setup environment want_status want_folder want_err <<<"$row"
  "$setup"
  # shellcheck disable=SC2086 # the environment is a list of words
  launch $environment
  [ "$status" = "$want_status" ] || fail "$name: status $status, expected $want_status ($(cat "$work/err"))"
  [ "$ran_in" = "$want_folder" ] || fail "$name: the game ran in $ran_in, expected $want_folder"
  [ "$(wc -l <"$work/err")" -le 1 ] || fail "$name: more than one line on standard error: $(cat "$work/err")"
  if [ "$want_err" = "^$" ]; then
    [ -s "$work/err" ] && fail "$name: standard error was '$(cat "$work/err")', expected nothing"
  else
    grep -Eq "$want_err" "$work/err" || fail "$name: standard error was '$(cat "$work/err")', expected /$want_err/"
  fi
done

# What the cases above made: the player's folder is the player's alone, the relative
# XDG_DATA_HOME made nothing in the current folder, the planted link still leads to the player's
# untouched file, and the read-only folder kept its links.
[ "$(stat -c %a "$work/account/.local/share/helixir")" = 700 ] || fail "a new folder is not mode 700"
[ "$(stat -c %a "$work/account/.local")" = 700 ] || fail "a new parent folder is not mode 700"
[ -e "$work/cwd/relative" ] && fail "a relative XDG_DATA_HOME was made in the current folder"
if [ -n "$planted" ]; then
  [ "$(cat "$work/victim")" = "the player's own file" ] || fail "the planted link's target changed"
fi
[ "$(readlink "$work/ro-set-up/helixir/font")" = "$work/data/font" ] || fail "the read-only folder lost its font link"

[ "$failures" -eq 0 ] && echo "launcher: every folder case checked"
exit "$failures"
