# shellcheck shell=bash disable=SC2154 # $triplet is make-port.sh's
# Sourced by make-port.sh and tests/port/check-route.sh: the port's own C library, for firmware whose C library is older than
# the one the game is built against.
#
# On such firmware Helixir.sh starts the game through the loader of helixir/libc.aarch64/ with
# that folder first on the library path, so the game, its bundled libraries and the firmware's
# own SDL2 (with its GPU, sound and input libraries) all run on this C library: a library built
# for an older glibc runs on a newer one, as glibc keeps every symbol version it ever defined.
# Every library that is part of glibc comes along, not only those the game names: the firmware's
# libraries link with libpthread, libdl or librt too, and any of them taken from the firmware
# would belong to another build of the C library than the loader's.
#
# Functions:
#   port_libc_bundle SYSROOT DIR   copies the C library's files into DIR, the loader as
#                                  DIR/helixir.aarch64, and writes DIR/version.txt
#   port_libc_check GAME_DIR       checks every file's C-library needs on either route, prints
#                                  the floor and sets port_libc_floor (fails where one is unmet)
# and the lists port_libc_names (glibc's files) and port_cxx_names (the C++ run-time's).

# The files of glibc a program or library may name, found in the sysroot's library folder: the
# one list of them, for the packaging's choice of what the firmware gives and for the checks.
port_libc_names=(
  ld-linux-aarch64.so.1 libc.so.6 libm.so.6 libmvec.so.1 libdl.so.2 libpthread.so.0 librt.so.1
  libresolv.so.2 libutil.so.1 libanl.so.1 libBrokenLocale.so.1 libnsl.so.1 libthread_db.so.1
  libnss_files.so.2 libnss_dns.so.2 libnss_compat.so.2 libnss_hesiod.so.2
)
# The compiler's C++ run-time libraries: in helixir/cxx.aarch64/, which Helixir.sh puts on the
# game's library path only where the firmware's libstdc++.so.6 is older than the port's, or
# missing; libgcc_s.so.1 goes with the libstdc++.so.6 of its own compiler.
# shellcheck disable=SC2034 # used by make-port.sh
port_cxx_names=(libstdc++.so.6 libgcc_s.so.1)
# The loader's name in the port: the kernel names a process after the file it starts, and the
# firmware's exit-hotkey helper finds the game by that name, helixir.aarch64.
port_libc_loader=helixir.aarch64
# shellcheck source=tools/port/versions.sh
source "$(dirname "${BASH_SOURCE[0]}")/versions.sh"

port_libc_bundle() {
  local sysroot=$1 dir=$2 name file version
  mkdir -p "$dir"
  for name in "${port_libc_names[@]}"; do
    file=""
    for folder in "$sysroot/lib/$triplet" "$sysroot/usr/lib/$triplet"; do
      [ -e "$folder/$name" ] && { file=$folder/$name; break; }
    done
    if [ -z "$file" ]; then
      # The loader and the C library itself are needed; the others where this glibc has them.
      case $name in
        ld-linux-aarch64.so.1 | libc.so.6) echo "make-port.sh: no $name in $sysroot" >&2; return 1 ;;
      esac
      continue
    fi
    [ "$name" = ld-linux-aarch64.so.1 ] && name=$port_libc_loader
    cp -L "$file" "$dir/$name"
  done
  # The version Helixir.sh compares the firmware's with: the newest this C library defines.
  version=$(port_newest_version GLIBC "$dir/libc.so.6")
  [ -n "$version" ] || { echo "make-port.sh: $dir/libc.so.6 defines no GLIBC_ version" >&2; return 1; }
  echo "$version" >"$dir/version.txt"
}

# The two routes: where the firmware's C library is at least the port's version, every file runs
# on it, so none may need a newer version; where it is older, every file (the C library's own
# included) runs on the port's, which must define each version a file asks of it. The floor is
# then the oldest version the port's C library defines: a firmware library built for any glibc
# from that one on finds what it needs there.
port_libc_check() {
  local game_dir=$1 libc_dir=$1/libc.aarch64 ours bad=0 file files=()
  ours=$(cat "$libc_dir/version.txt")
  for file in "$game_dir/helixir.aarch64" "$game_dir"/libs.aarch64/* "$game_dir"/cxx.aarch64/*.so.* \
    "$libc_dir"/*.so.* "$libc_dir/$port_libc_loader"; do
    [ -e "$file" ] && files+=("$file")
  done
  echo "C library needs (newest GLIBC_ version; on old firmware served by helixir/libc.aarch64):"
  # One readelf for every file (each one's part headed "File: PATH"), read by one awk: what each
  # file defines, needs, and names as NEEDED; then each file's newest need and every fault.
  "$triplet-readelf" --dynamic --version-info --wide "${files[@]}" |
    awk -v game_dir="$game_dir/" -v libc_dir="$libc_dir/" -v loader="$port_libc_loader" \
      -v names="${port_libc_names[*]}" -v ours="$ours" '
      # version_key("2.34") -> a number that orders versions.
      function version_key(v, parts) { split(v, parts, "."); return parts[1] * 1000 + parts[2] }
      function fault(text) { print "make-port.sh: " text > "/dev/stderr"; bad = 1 }
      BEGIN { split(names, list, " "); for (i in list) glibc[list[i]] = 1 }
      /^File: / {
        file = substr($0, 7); order[++count] = file; section = ""
        # The name a library is asked for by: its own, the loader under the game name its own.
        name = file; sub(/.*\//, "", name)
        if (file == libc_dir loader) name = "ld-linux-aarch64.so.1"
        if (index(file, libc_dir) == 1) bundled[name] = 1
        next
      }
      /^Dynamic section/ { section = "dynamic"; next }
      /^Version definition section/ { section = "defs"; next }
      /^Version needs section/ { section = "needs"; next }
      /^Version symbols section/ { section = ""; next }
      section == "dynamic" && /\(NEEDED\)/ {
        library = $0; sub(/.*\[/, "", library); sub(/\].*/, "", library)
        needed[file] = needed[file] " " library
      }
      section == "defs" && /Name:/ && !/Flags: BASE/ { defined[name, $NF] = 1 }
      section == "needs" && /File:/ { library = $0; sub(/.*File: /, "", library); sub(/ .*/, "", library) }
      section == "needs" && /Name:/ {
        version = $0; sub(/.*Name: /, "", version); sub(/ .*/, "", version)
        needs[file] = needs[file] " " library "|" version
      }
      END {
        for (i = 1; i <= count; i++) {
          file = order[i]; short = file; sub(/.*\//, "", short)
          newest = ""
          n = split(needs[file], list, " ")
          for (j = 1; j <= n; j++) {
            split(list[j], pair, "|")
            if (pair[2] ~ /^GLIBC_[0-9]+\.[0-9]+/) {
              v = substr(pair[2], 7)
              if (newest == "" || version_key(v) > version_key(newest)) newest = v
            }
            if ((pair[1] in glibc) && !((pair[1], pair[2]) in defined))
              fault(short " needs " pair[2] " of " pair[1] ", which helixir/libc.aarch64 does not define")
          }
          printf "  %-36s %s\n", substr(file, length(game_dir) + 1), (newest == "" ? "" : "GLIBC_" newest)
          if (newest != "" && version_key(newest) > version_key(ours))
            fault(short " needs GLIBC_" newest ", newer than the port'"'"'s C library (" ours ")")
          # A part of the C library named without a symbol version still has to come along.
          n = split(needed[file], list, " ")
          for (j = 1; j <= n; j++)
            if ((list[j] in glibc) && !(list[j] in bundled))
              fault(short " needs " list[j] ", which is not in helixir/libc.aarch64")
        }
        exit bad
      }' || bad=1
  [ "$bad" = 0 ] || return 1
  port_libc_floor=$(port_oldest_version GLIBC "$libc_dir/libc.so.6")
  echo "C library: the firmware's own from $ours on; below it the port's own $ours (helixir/libc.aarch64)"
  echo "C library floor (port.json min_glibc): $port_libc_floor"
  # The oldest kernel the port's C library starts on, from its ABI note.
  echo "Linux kernel the port's C library needs: $("$triplet-readelf" --notes "$libc_dir/libc.so.6" | sed -n 's/.*OS: Linux, ABI: //p')"
}
