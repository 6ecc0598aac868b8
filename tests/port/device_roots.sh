#!/usr/bin/env bash
# tools/arm-sysroot.sh's cache of device roots, with a stand-in for mmdebstrap that only makes
# the folder it is given: a device root of this machine's release removes the roots of its own
# earlier package lists, and keeps the roots of other releases and kinds (arm64-device-sid-*
# beside arm64-device-*).
# Usage: device_roots.sh ARM_SYSROOT_SH
set -u
maker=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir -p "$work/bin" "$work/cache"
cat >"$work/bin/mmdebstrap" <<'STANDIN'
#!/bin/sh
for last; do :; done
mkdir -p "$last/lib" && echo "$*" >"$last/made-with"
STANDIN
chmod +x "$work/bin/mmdebstrap"
cache=$work/cache
# Roots already there: another release's device root, a GPU root, and an earlier list's.
for kept in arm64-device-sid-0123456789abcdef arm64-gpu-0123456789abcdef arm64-device-sid-fedcba9876543210; do
  mkdir -p "$cache/$kept" && touch "$cache/$kept/.complete"
done
mkdir -p "$cache/arm64-device-00000000000000aa" && touch "$cache/arm64-device-00000000000000aa/.complete"

root=$(PATH="$work/bin:$PATH" HELIXIR_ARM_SYSROOT_CACHE=$cache "$maker" arm64 device 2>/dev/null) ||
  fail "the device root was not made"
if [ ! -f "$root/.complete" ] || ! grep -q -- "--arch=arm64" "$root/made-with"; then
  fail "$root is not a made root"
fi
[ -d "$cache/arm64-device-00000000000000aa" ] && fail "the root of an earlier package list was kept"
for kept in arm64-device-sid-0123456789abcdef arm64-gpu-0123456789abcdef arm64-device-sid-fedcba9876543210; do
  [ -d "$cache/$kept" ] || fail "$kept was removed by the making of $root"
done

[ "$failures" = 0 ] && echo "device roots: all checks passed"
exit $((failures > 0))
