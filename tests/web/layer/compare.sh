#!/bin/sh
# Runs the desktop's and the layer's build of surface_calls.cpp and fails on any difference.
set -eu
desktop=$("$1")
layer=$("$2")
if [ -z "$desktop" ]; then
  echo "the desktop build printed nothing" >&2
  exit 1
fi
if [ "$desktop" != "$layer" ]; then
  echo "The layer differs from sdl12-compat (< desktop, > layer):" >&2
  printf '%s\n' "$desktop" >/tmp/helixir-layer-desktop.$$
  printf '%s\n' "$layer" | diff /tmp/helixir-layer-desktop.$$ - >&2 || true
  rm -f /tmp/helixir-layer-desktop.$$
  exit 1
fi
echo "$(printf '%s\n' "$desktop" | wc -l) lines alike"
