# shellcheck shell=bash
# Sourced by the port's packaging (make-port.sh, port-libc.sh) and its checks (tests/port/): the
# one reading of the symbol versions a library defines, GLIBC_x.y of the C library and
# GLIBCXX_x.y.z of the C++ library, from its ELF version definitions. (Helixir.sh reads them with
# busybox's tools alone, from the file's bytes; tests/port/check-route.sh holds the two readings
# to the same answers.)
#
# port_versions PREFIX FILE   the PREFIX_ versions FILE defines (its own soname left out), as
#                             numbers (2.36, 3.4.30), oldest first, one a line
# port_newest_version PREFIX FILE, port_oldest_version PREFIX FILE   the newest, the oldest
# port_version_le A B         whether version A is at most B (parts compared as numbers)

port_versions() {
  aarch64-linux-gnu-readelf --version-info --wide "$2" | awk -v prefix="$1_" '
    /^Version definition section/ { defs = 1; next }
    /^Version (needs|symbols) section/ { defs = 0 }
    defs && /Name:/ && !/Flags: BASE/ {
      name = $0; sub(/.*Name: /, "", name); sub(/ .*/, "", name)
      if (index(name, prefix) == 1) {
        version = substr(name, length(prefix) + 1)
        if (version ~ /^[0-9]+(\.[0-9]+)+$/) print version
      }
    }' | port_version_sort
}
port_version_sort() { sort -t. -k1,1n -k2,2n -k3,3n -u; }
port_newest_version() { port_versions "$1" "$2" | tail -n 1; }
port_oldest_version() { port_versions "$1" "$2" | head -n 1; }
port_version_le() { [ "$(printf '%s\n' "$1" "$2" | port_version_sort | head -n 1)" = "$1" ]; }
