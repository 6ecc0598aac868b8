#!/usr/bin/env bash
# Tries the README's two commands on another Debian release, as a new contributor would: builds
# a minimal system of that release with mmdebstrap (kept and reused on later runs), clones this
# checkout's committed HEAD into it for a user with sudo, and runs there
#   ./test.sh                      (installs its packages through sudo, then every test)
#   ./play.sh                      (a short start on SDL's dummy drivers, then SIGTERM)
#   ./package.sh; sudo apt-get install ./helixir_*.deb; helixir   (a short start, then removal)
# and prints a summary at the end. Run by hand as root; not part of the test suite.
#   tools/other-debian.sh [DIR [SUITE]]     defaults: /var/tmp/helixir-trixie trixie
# Environment: HELIXIR_TEST_QUICK=1 is passed on to test.sh (its format, build and window steps only);
# HELIXIR_OTHER_DEBIAN_TESTS=0 leaves ./test.sh out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
suite=${2:-trixie}
dir=${1:-/var/tmp/helixir-$suite}
user=player
quick=${HELIXIR_TEST_QUICK:-0}

[ "$(id -u)" = 0 ] || { echo "other-debian.sh: run as root (mmdebstrap, mount and chroot need it)" >&2; exit 1; }
for tool in mmdebstrap git chroot; do
  command -v "$tool" >/dev/null || { echo "other-debian.sh: $tool is missing (apt-get install $tool)" >&2; exit 1; }
done
[ -z "$(git -C "$root" status --porcelain --untracked-files=no)" ] ||
  echo "other-debian.sh: note: uncommitted changes are not tried, only the committed HEAD"

started=$SECONDS
stamp() { printf '%dm%02ds' $(((SECONDS - $1) / 60)) $(((SECONDS - $1) % 60)); }

if [ ! -x "$dir/usr/bin/apt-get" ]; then
  echo "== making a Debian $suite system in $dir"
  t=$SECONDS
  mmdebstrap --variant=apt --include=ca-certificates,git,sudo "$suite" "$dir"
  echo "   made in $(stamp "$t")"
fi
cp /etc/resolv.conf "$dir/etc/resolv.conf"
grep -qw "$(hostname)" "$dir/etc/hosts" 2>/dev/null || echo "127.0.1.1 $(hostname)" >>"$dir/etc/hosts"
if ! grep -q "^$user:" "$dir/etc/passwd"; then
  # The minimal system has no useradd: the account is written directly.
  # No password ("*", as root has here; there is no /etc/shadow), but not locked.
  echo "$user:*:1000:1000::/home/$user:/bin/bash" >>"$dir/etc/passwd"
  echo "$user:x:1000:" >>"$dir/etc/group"
  mkdir -p "$dir/home/$user"
  echo "$user ALL=(ALL) NOPASSWD: ALL" >"$dir/etc/sudoers.d/$user"
  chmod 0440 "$dir/etc/sudoers.d/$user"
fi

# A fresh clone of the committed HEAD each run; the system's installed packages are kept.
checkout="$dir/home/$user/helixir"
rm -rf "$checkout"
git clone --quiet --no-hardlinks "$root" "$checkout"
chroot "$dir" chown -R "$user:$user" "/home/$user"
head=$(git -C "$root" log -1 --format="%h %s")

mounted=()
mount_into() {
  mkdir -p "$dir$1"
  mount --rbind "$1" "$dir$1"
  mount --make-rslave "$dir$1"
  mounted+=("$dir$1")
}
cleanup() {
  local m
  for m in "${mounted[@]}"; do umount -R "$m" 2>/dev/null || umount -lR "$m" 2>/dev/null || true; done
}
trap cleanup EXIT
mount_into /proc
mount_into /sys
mount_into /dev
# The X servers of the window tests: the host's sockets are seen from inside, so that a test
# there picks a free display (X's abstract sockets are shared with the host anyway).
mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix
mount_into /tmp/.X11-unix

log="$dir/home/$user/other-debian.log"
# The browser build is made from Debian 12's source packages and checked on the host's test.sh;
# the other release runs the rest.
as_user() { chroot "$dir" sudo -u "$user" -H env -i HOME="/home/$user" PATH=/usr/local/bin:/usr/bin:/bin:/usr/games \
  LANG=C.UTF-8 HELIXIR_TEST_QUICK="$quick" HELIXIR_TEST_ARM="${arm:-1}" HELIXIR_TEST_WEB=0 "$@"; }

# test.sh's ARM step needs an armel sysroot of this release from its mirror; where that cannot be
# made, test.sh runs without that step, and the summary says so.
arm=1
if [ "$quick" != 1 ] && [ "${HELIXIR_OTHER_DEBIAN_TESTS:-1}" = 1 ] &&
  ! as_user bash -c "cd ~/helixir && tools/arm-sysroot.sh" >"$dir/home/$user/arm-sysroot.log" 2>&1; then
  arm=0
  echo "== the armel sysroot for $suite could not be made here: ./test.sh runs without its ARM step"
  grep -m 3 'E: ' "$dir/home/$user/arm-sysroot.log" | sed 's/^/   | /' | cut -c1-200 || true
fi

echo "== ./test.sh on Debian $suite ($(cat "$dir/etc/debian_version")), checkout $head"
t=$SECONDS
set +e
if [ "${HELIXIR_OTHER_DEBIAN_TESTS:-1}" = 1 ]; then
  as_user bash -c "cd ~/helixir && ./test.sh" >"$log" 2>&1
  test_rc=$?
else
  echo "left out (HELIXIR_OTHER_DEBIAN_TESTS=0)" >"$log"
  test_rc=0
fi
set -e
test_time=$(stamp "$t")
echo "   exit status $test_rc after $test_time; full output in $log"
# ctest shows no output of skipped tests: the reasons of the two checks that may skip here.
as_user bash -c "cd ~/helixir && [ -d build-tests ] && ctest --test-dir build-tests -V \
  -R 'assets_match_generator|GoldenScreens.MatchTheStoredPictures'" 2>&1 |
  grep -E 'SKIPPED:|not exact here|Skipped|Passed|Failed' | sed 's/^[0-9]*: //; s/^/   | /' || true

echo "== ./play.sh, a short headless start"
t=$SECONDS
set +e
# play.sh builds first (minutes in a fresh clone); the game then makes its folder, runs for five
# seconds and is stopped.
as_user bash -c 'cd ~/helixir && rm -rf /tmp/helixir-play
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_DATA_HOME=/tmp/helixir-play ./play.sh & pid=$!
  while kill -0 $pid 2>/dev/null && [ ! -f /tmp/helixir-play/helixir/scores.txt ]; do sleep 1; done
  sleep 5
  kill -0 $pid 2>/dev/null || { wait $pid; echo "the game ended by itself: status $?"; exit 1; }
  kill -TERM $pid; wait $pid' >"$log.play" 2>&1
play_rc=$?
set -e
play_time=$(stamp "$t")
# The game runs until the SIGTERM of timeout and then exits with status 0; an earlier end is a failure.
play_ok=no
[ "$play_rc" = 0 ] && [ -f "$dir/tmp/helixir-play/helixir/scores.txt" ] && play_ok=yes
echo "   exit status $play_rc after $play_time; kept running until stopped and made its folder: $play_ok"
[ "$play_ok" = yes ] || sed 's/^/   | /' "$log.play"

echo "== the Debian package: ./package.sh, apt-get install, helixir from the PATH"
t=$SECONDS
set +e
as_user bash -c "cd ~/helixir && ./package.sh && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -q ./helixir_*.deb &&
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_DATA_HOME=/tmp/helixir-deb timeout --preserve-status 10 helixir" \
  >"$log.package" 2>&1
package_rc=$?
set -e
package_time=$(stamp "$t")
package_ok=no
[ "$package_rc" = 0 ] && [ -f "$dir/tmp/helixir-deb/helixir/scores.txt" ] && package_ok=yes
echo "   exit status $package_rc after $package_time; installed, kept running until stopped and made its folder: $package_ok"
grep -E 'package.sh: built|^Setting up helixir' "$log.package" | sed 's/^/   | /'
[ "$package_ok" = yes ] || tail -n 20 "$log.package" | sed 's/^/   | /'
chroot "$dir" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q helixir >/dev/null 2>&1 || true

echo
echo "== summary: Debian $suite, $(chroot "$dir" dpkg-query -W -f='${Version}' g++ 2>/dev/null | sed 's/^/g++ /')"
grep -E '^== |tests passed|tests failed|Total Test time|\*\*\*Skipped|\(Failed\)|\*\*\*Failed|Exception|Timeout|^FAIL|^check\.sh|^golden|stat::|Done [0-9]+ runs' "$log" | sed 's/^/   /' || true
grep -E 'skipped' "$log" | sed 's/^/   /' || true
echo "   ./test.sh$([ "$arm" = 1 ] || echo ' (without its ARM step)'): exit status $test_rc in $test_time; ./play.sh: $([ "$play_ok" = yes ] && echo ran || echo FAILED) in $play_time;" \
  "the package: $([ "$package_ok" = yes ] && echo installed and ran || echo FAILED) in $package_time; all in $(stamp "$started")"
[ "$test_rc" = 0 ] && [ "$play_ok" = yes ] && [ "$package_ok" = yes ]
