#!/usr/bin/env bash
# The port on firmware whose C library is older than the port's: Helixir.sh's choice of the C
# library, and the game on the port's own loader and C library in a bare device's root.
#   - port.json's min_glibc is the oldest GLIBC_ version the port's libc.so.6 defines, 2.30 or
#     lower, and libc.aarch64/version.txt the newest;
#   - the packaging's check (tools/port/port-libc.sh) refuses a game that needs a newer version,
#     one the port's C library does not define, or a part of the C library the port lacks;
#   - Helixir.sh reads the firmware's C library version from the file and chooses: the port's
#     own loader below the port's version, the firmware's own from it on. The firmware's C
#     library is a stand-in made here that defines the GLIBC_ versions up to 2.30 or 2.41, or a
#     real libc.so.6, named in HELIXIR_FIRMWARE_LIBC; what the script starts is a stand-in that
#     notes how it was started, in which folder, under which name; the tools are busybox's;
#   - a loader started under the name helixir.aarch64 is found by that process name;
#   - the game started through the zip's own loader (forced by the 2.30 stand-in) in the Debian
#     12 device root under qemu-aarch64 loads the C library from libc.aarch64/ and SDL2 from the
#     root (the loader's LD_DEBUG=libs, printed), runs, and ends on TERM with status 0.
# Usage: tests/port/check-route.sh ZIP
set -euo pipefail
zip_file=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/port/device-root.sh
source "$here/device-root.sh"

begin_device_check route

unpack_into_device "$zip_file" "$work"
libc_dir=$game_dir/libc.aarch64
[ -x "$libc_dir/helixir.aarch64" ] && [ -f "$libc_dir/libc.so.6" ] || fail "the zip has no loader and C library in helixir/libc.aarch64"

# The floor in port.json, against the port's own C library.
min_glibc=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["attr"]["min_glibc"])' "$ports/port.json")
oldest=$(port_oldest_version GLIBC "$libc_dir/libc.so.6")
newest=$(port_newest_version GLIBC "$libc_dir/libc.so.6")
echo "port.json min_glibc: $min_glibc; the port's libc.so.6 defines GLIBC_$oldest to GLIBC_$newest"
[[ $min_glibc =~ ^[0-9]+\.[0-9]+$ ]] || fail "min_glibc '$min_glibc' is not a version"
[ "$min_glibc" = "$oldest" ] || fail "min_glibc $min_glibc is not the oldest version the port's C library defines ($oldest)"
port_version_le "$min_glibc" 2.30 || fail "min_glibc $min_glibc is above 2.30"
[ "$(cat "$libc_dir/version.txt")" = "$newest" ] || fail "libc.aarch64/version.txt is not $newest"

# Stand-in firmware C libraries: each defines the GLIBC_ versions of an aarch64 glibc up to its own.
standin_libc() {
  local version=$1 minor node nodes=(2.17 2.18)
  for minor in $(seq 22 "${version#2.}"); do nodes+=("2.$minor"); done
  mkdir -p "$work/libc-$version"
  for node in "${nodes[@]}"; do
    if [ "$node" = "$version" ]; then
      echo "GLIBC_$node { global: gnu_get_libc_version; local: *; };"
    else
      echo "GLIBC_$node { };"
    fi
  done >"$work/libc-$version/libc.map"
  echo "const char *gnu_get_libc_version(void) { return \"$version\"; }" >"$work/libc-$version/libc.c"
  aarch64-linux-gnu-gcc -shared -nostdlib -fPIC -Wl,-soname,libc.so.6 \
    -Wl,--version-script="$work/libc-$version/libc.map" -o "$work/libc-$version/libc.so.6" "$work/libc-$version/libc.c"
  [ "$(port_newest_version GLIBC "$work/libc-$version/libc.so.6")" = "$version" ] || fail "the $version stand-in is not one"
}
standin_libc 2.30
standin_libc 2.41
printf 'not a C library\n' >"$work/not-a-libc.so.6"
mkdir -p "$work/bare"
# A stand-in of a newer C++ library than the port's: GLIBCXX_ versions up to 3.4.31, and a
# version of another name that is newer still.
mkdir -p "$work/cxx-3.4.31"
printf '%s\n' "GLIBCXX_3.4 { };" "GLIBCXX_3.4.9 { };" "GLIBCXX_3.4.31 { global: f; local: *; };" \
  "CXXABI_1.3.15 { };" >"$work/cxx-3.4.31/cxx.map"
echo 'int f(void) { return 0; }' >"$work/cxx-3.4.31/cxx.c"
aarch64-linux-gnu-gcc -shared -nostdlib -fPIC -Wl,-soname,libstdc++.so.6 \
  -Wl,--version-script="$work/cxx-3.4.31/cxx.map" -o "$work/cxx-3.4.31/libstdc++.so.6" "$work/cxx-3.4.31/cxx.c"

# A firmware's tools may be busybox's alone: bash and busybox's applets, nothing else.
mkdir -p "$work/busybox"
busybox --install -s "$work/busybox"
ln -sf "$(command -v bash)" "$work/busybox/bash"

# The two readings of a library's newest version, Helixir.sh's (busybox's tools, the file's
# bytes) and the packaging's and checks' (readelf's version definitions), agree on the stand-ins
# and on the real libraries: file | prefix | its newest version.
echo "Newest versions, as Helixir.sh reads them with busybox and as the packaging does:"
reader=$(sed -n '/^newest_version() {/,/^}/p' "$ports/Helixir.sh")
[ -n "$reader" ] || fail "Helixir.sh has no newest_version"
port_cxx=$(cat "$game_dir/cxx.aarch64/version.txt")
reading_cases=(
  "$work/libc-2.30/libc.so.6|GLIBC|2.30"
  "$work/libc-2.41/libc.so.6|GLIBC|2.41"
  "$root/lib/aarch64-linux-gnu/libc.so.6|GLIBC|$newest"
  "$libc_dir/libc.so.6|GLIBC|$newest"
  "$work/cxx-3.4.31/libstdc++.so.6|GLIBCXX|3.4.31"
  "$game_dir/cxx.aarch64/libstdc++.so.6|GLIBCXX|$port_cxx"
  "$work/not-a-libc.so.6|GLIBC|"
  "$work/libc-2.41/libc.so.6|GLIBCXX|"
)
for case in "${reading_cases[@]}"; do
  IFS='|' read -r file prefix expected <<<"$case"
  # shellcheck disable=SC2016 # the arguments of the inner shell
  script_said=$(env -i PATH="$work/busybox" bash -c "$reader"'
    newest_version "$1" "$2"' _ "$prefix" "$file") || fail "${file#"$work/"}: Helixir.sh's reading failed"
  packaging_said=$(port_newest_version "$prefix" "$file" 2>/dev/null || true)
  shown=${file#"$game_dir/"}
  shown=${shown#"$work/"}
  printf '  %-34s %-8s %-8s %s\n' "$shown" "$prefix" "${script_said:--}" "${packaging_said:--}"
  [ "$script_said" = "$packaging_said" ] ||
    fail "${file#"$work/"}: Helixir.sh reads $prefix '$script_said', the packaging '$packaging_said'"
  [ "$script_said" = "$expected" ] || fail "${file#"$work/"}: $prefix '$script_said', not '$expected'"
done

# The packaging's check of every file's C-library needs (tools/port/port-libc.sh), on the zip's
# libc.aarch64 and a game that needs one version of libc.so.6 (and, in one case, libpthread.so.0
# with that missing from libc.aarch64): version | library left out | what the check says.
# shellcheck disable=SC2034 # port-libc.sh's
triplet=aarch64-linux-gnu
# shellcheck source=tools/port/port-libc.sh
source "$source_root/tools/port/port-libc.sh"
echo "The packaging's check of the C-library needs:"
needs_cases=(
  "2.30||C library floor (port.json min_glibc): $oldest"
  "$newest||C library floor (port.json min_glibc): $oldest"
  "2.41||needs GLIBC_2.41, newer than the port's C library ($newest)"
  "2.19||needs GLIBC_2.19 of libc.so.6, which helixir/libc.aarch64 does not define"
  "2.30|libpthread.so.0|needs libpthread.so.0, which is not in helixir/libc.aarch64"
)
for case in "${needs_cases[@]}"; do
  IFS='|' read -r version left_out expected <<<"$case"
  dir=$work/needs/$version${left_out:+-$left_out}
  mkdir -p "$dir/stub" "$dir/libs.aarch64"
  cp -R "$libc_dir" "$dir/libc.aarch64"
  [ -z "$left_out" ] || rm "$dir/libc.aarch64/$left_out"
  echo "GLIBC_$version { global: gnu_get_libc_version; local: *; };" >"$dir/stub/libc.map"
  echo 'const char *gnu_get_libc_version(void) { return ""; }' >"$dir/stub/libc.c"
  aarch64-linux-gnu-gcc -shared -nostdlib -fPIC -Wl,-soname,libc.so.6 \
    -Wl,--version-script="$dir/stub/libc.map" -o "$dir/stub/libc.so.6" "$dir/stub/libc.c"
  aarch64-linux-gnu-gcc -shared -nostdlib -fPIC -Wl,-soname,libpthread.so.0 -o "$dir/stub/libpthread.so.0" -x c /dev/null
  echo 'const char *gnu_get_libc_version(void); const char *f(void) { return gnu_get_libc_version(); }' >"$dir/stub/game.c"
  aarch64-linux-gnu-gcc -shared -nostdlib -fPIC -Wl,--no-as-needed -o "$dir/helixir.aarch64" "$dir/stub/game.c" \
    "$dir/stub/libc.so.6" ${left_out:+"$dir/stub/$left_out"}
  status=0
  (port_libc_check "$dir") >"$dir/said" 2>&1 || status=$?
  grep -qF -- "$expected" "$dir/said" || { cat "$dir/said" >&2; fail "needs of GLIBC_$version${left_out:+ and $left_out}: the check did not say '$expected'"; }
  case $expected in
    "C library floor"*) [ "$status" = 0 ] || fail "needs of GLIBC_$version: the check failed" ;;
    *) [ "$status" != 0 ] || fail "needs of GLIBC_$version${left_out:+ and $left_out}: the check passed" ;;
  esac
  printf '  GLIBC_%-6s %-16s %s\n' "$version" "$left_out" "$expected"
done

# Stand-ins for what the script starts: each notes its name, its arguments and its folder.
mv "$libc_dir/helixir.aarch64" "$work/loader"
mkdir -p "$work/bin" "$work/home"
for standin in "$work/bin/helixir.aarch64" "$libc_dir/helixir.aarch64"; do
  cat >"$standin" <<STANDIN
#!/bin/sh
{ echo "\$0"; echo "\$PWD"; printf '%s\n' "\$@"; } >"$work/started"
STANDIN
  chmod +x "$standin"
done
# start_port TOOLS [VARIABLE=VALUE...]: Helixir.sh in a bare environment, as a firmware's menu
# starts it, with the tools of the folder TOOLS.
start_port() {
  local tools=$1
  shift
  (cd "$ports" && exec env -i PATH="$work/bin:$tools" HOME="$work/home" \
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$@" bash ./Helixir.sh) &
  script_pid=$!
}

# The choice, case by case, with busybox's tools: the firmware's C library | the route | the
# log's line. (The run under qemu below makes it with this machine's own.)
echo "Helixir.sh's choice of the C library (busybox's tools):"
cases=(
  "$work/libc-2.30/libc.so.6|port|C library: the port's own $newest (the firmware's $work/libc-2.30/libc.so.6 is 2.30)"
  "$work/libc-2.41/libc.so.6|firmware|C library: the firmware's 2.41 ($work/libc-2.41/libc.so.6)"
  "$root/lib/aarch64-linux-gnu/libc.so.6|firmware|C library: the firmware's $newest ($root/lib/aarch64-linux-gnu/libc.so.6)"
  "$work/not-a-libc.so.6|firmware|C library: the firmware's (its version cannot be told from '$work/not-a-libc.so.6')"
  "$work/bare/libc.so.6|firmware|Helixir: no file $work/bare/libc.so.6; looking for libc.so.6 in the usual places"
)
for case in "${cases[@]}"; do
  IFS='|' read -r libc route line <<<"$case"
  rm -f "$work/started"
  start_port "$work/busybox" HELIXIR_FIRMWARE_LIBC="$libc"
  script_ended_well "$libc: the script"
  grep -qxF "$line" "$game_dir/log.txt" || fail "$libc: log.txt lacks '$line'"
  [ -f "$work/started" ] || fail "$libc: nothing was started"
  mapfile -t started <"$work/started"
  # The folder the desktop's launcher sets up, and the process's name, the exit hotkey's.
  [ "${started[1]}" = "$game_dir/conf/helixir" ] || fail "$libc: started in ${started[1]}"
  [ "${started[0]##*/}" = helixir.aarch64 ] || fail "$libc: started as ${started[0]}"
  if [ "$route" = port ]; then
    expected=("$libc_dir/helixir.aarch64" "$game_dir/conf/helixir" --library-path
      "$libc_dir:$game_dir/libs.aarch64:$game_dir/cxx.aarch64:${libc%/*}" --argv0 "$game_dir/helixir.aarch64" "$game_dir/helixir.aarch64" --fullscreen)
  else
    expected=("$work/bin/helixir.aarch64" "$game_dir/conf/helixir" --fullscreen)
  fi
  [ "${started[*]}" = "${expected[*]}" ] || fail "$libc: started '${started[*]}', not '${expected[*]}'"
  shown="${started[*]:2}"
  printf '  %-22s %-8s %s\n' "${libc#"$work/"}" "$route" "${shown//$game_dir/helixir}"
done

# The process's name under a loader started by the game's name: this machine's own loader,
# copied as helixir.aarch64, is found by that name as the firmware's exit-hotkey helper looks.
mkdir -p "$work/name"
host_loader=$(readelf -l /bin/sleep | sed -n 's/.*Requesting program interpreter: \(.*\)\]/\1/p')
cp "$host_loader" "$work/name/helixir.aarch64"
"$work/name/helixir.aarch64" --argv0 sleep /bin/sleep 60 &
name_pid=$!
found=""
for _ in $(seq 1 20); do
  found=$(pgrep -x helixir.aarch64 | grep -xF "$name_pid" || true)
  [ -n "$found" ] && break
  sleep 0.5
done
kill "$name_pid" 2>/dev/null
wait "$name_pid" 2>/dev/null || true
[ -n "$found" ] || fail "a loader started as helixir.aarch64 is not found by that name"
echo "A loader started as helixir.aarch64 is found by that process name (pgrep -x)"

# The game on the zip's own loader in the Debian 12 root, the firmware's libraries its SDL2 and
# what that loads. This machine cannot start an arm64 program by name: the stand-in at the
# loader's place hands the loader to qemu-aarch64 with the root, and the loader notes where it
# finds each library.
cat >"$libc_dir/helixir.aarch64" <<STANDIN
#!/bin/sh
exec env -u LD_LIBRARY_PATH qemu-aarch64 -L "$root" -E LD_LIBRARY_PATH="\$LD_LIBRARY_PATH" \
  -E LD_DEBUG=libs -E LD_DEBUG_OUTPUT="$work/ld" "$work/loader" "\$@"
STANDIN
echo "The game through the port's loader in the Debian 12 root (the firmware's C library: the 2.30 stand-in)"
start_port /usr/bin:/bin HELIXIR_FIRMWARE_LIBC="$work/libc-2.30/libc.so.6"
# The game is running once SDL2 has been loaded and started, which sdl12-compat does at SDL_Init.
game_pid=""
for _ in $(seq 1 120); do
  kill -0 "$script_pid" 2>/dev/null || fail "the script ended before the game ran"
  [ -n "$game_pid" ] || game_pid=$(pgrep -P "$script_pid" -x qemu-aarch64 || true)
  [ -n "$game_pid" ] && grep -qs 'calling init: .*/libSDL2-2.0.so.0' "$work"/ld.* && break
  sleep 1
done
[ -n "$game_pid" ] && grep -qs 'calling init: .*/libSDL2-2.0.so.0' "$work"/ld.* || fail "the game did not load SDL2 within 120 s"
sleep 5
kill -0 "$game_pid" 2>/dev/null || fail "the game ended by itself"
kill -TERM "$game_pid"
gone_within "$script_pid" 30 || fail "the script did not end within 30 s of TERM"
script_ended_well "after TERM, the script"
grep -qxF "Helixir ended with status 0" "$game_dir/log.txt" || fail "log.txt does not record the game's end"
[ -f "$game_dir/conf/helixir/scores.txt" ] || fail "no table in conf/helixir after the run"

# Where each library came from: the C library's parts from the port's libc.aarch64 (the loader
# among them, kept aside for the stand-in), none from the root's glibc, SDL2 from the root.
echo "Libraries loaded while it ran (libc: helixir/libc.aarch64, libs: helixir/libs.aarch64, cxx: helixir/cxx.aarch64):"
loaded=$(sed -n 's/.*calling init: //p' "$work"/ld.* | sort -u)
bad=0
while read -r path; do
  name=${path##*/}
  case $path in
    "$libc_dir/"* | "$work/loader") where="libc" ;;
    "$game_dir/libs.aarch64/"*) where="libs" ;;
    "$game_dir/cxx.aarch64/"*) where="cxx" ;;
    *) if [ -e "$root$path" ]; then where="root $path"; else where="NOT IN THE ROOT $path"; bad=1; fi ;;
  esac
  printf '  %-28s %s\n' "$name" "$where"
  if [ -e "$libc_dir/$name" ] && [ "$where" != libc ]; then
    echo "  ^ a part of the C library that is not the port's" >&2
    bad=1
  fi
done <<<"$loaded"
[ "$bad" = 0 ] || fail "a library came from the wrong place"
for name in libc.so.6 libm.so.6; do
  grep -qxF "$libc_dir/$name" <<<"$loaded" || fail "$name was not loaded from helixir/libc.aarch64"
done
grep -q "^/.*/libSDL2-2.0.so.0$" <<<"$loaded" && ! grep -q "^$game_dir/.*/libSDL2" <<<"$loaded" ||
  fail "SDL2 was not loaded from the root"
sed 's/^/  log.txt: /' "$game_dir/log.txt"
echo "Route check passed: the port's loader and C library below $newest, the firmware's from it on; status 0 after TERM"
