#!/usr/bin/env bash
# The manual page dist/helixir-server.8 describes the options that `helixir-server --help` lists,
# as it lists them: an entry for each with the same value name, in the synopsis too, with the
# help's default and range; the moderation commands; and no entry for an option the program
# does not take. groff reads it without a warning.
# Usage: man_page.sh HELIXIR_SERVER MAN_PAGE
set -uo pipefail
server=$(realpath "$1")
page=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

command -v groff >/dev/null || { echo "FAIL: groff is missing (apt-get install groff-base)"; exit 1; }
warnings=$(LC_ALL=C groff -man -ww -z "$page" 2>&1)
[ -z "$warnings" ] || fail "groff warns: $warnings"

help=$("$server" --help) || { echo "FAIL: $server --help failed"; exit 1; }
# The page as text, without hyphenation or adjustment, one section's lines after its heading.
text=$(LC_ALL=C groff -man -Tascii -P-cbou -rLL=200n -rHY=0 "$page" 2>/dev/null) || { echo "FAIL: groff cannot render $page"; exit 1; }
section() { awk -v s="$1" '/^[A-Z]/ { on = ($0 == s); next } on' <<<"$text"; }
synopsis=$(section SYNOPSIS | tr -s ' \n' '  ')
options=$(section OPTIONS)
commands=$(section COMMANDS)
# An option's entry: its tag line (seven spaces and the option) and the indented text under it.
entry() {
  awk -v tag="$1" '
    /^       [^ ]/ { on = (substr($0, 8) == tag); next }
    on { sub(/^ +/, ""); printf "%s ", $0 }' <<<"$options"
}

# The help's options: "  --name VALUE   text", with continued lines further in.
help_options=$(sed -n 's/^  \(--[a-z-]*\)\( [^ ]\+\)\?  .*/\1\2/p' <<<"$help")
[ -n "$help_options" ] || fail "no options in the help: the pattern is wrong"
while IFS= read -r form; do
  name=${form%% *}
  described=$(awk -v n="$name" '
    /^  --/ { on = ($1 == n) } /^  [^ -]/ || /^[^ ]/ { on = 0 } on' <<<"$help" | tr -s ' \n' '  ')
  body=$(entry "$form")
  [ -n "$body" ] || { fail "no entry for '$form' in the OPTIONS"; continue; }
  grep -qF -- "$name" <<<"$synopsis" || fail "the synopsis lacks $name"
  [ "$form" = "$name" ] || grep -qF -- "$form" <<<"$synopsis" || fail "the synopsis lacks '$form'"
  for range in $(grep -o '[0-9]\+ to [0-9]\+' <<<"$described" | tr ' ' '_'); do
    grep -qF "${range//_/ }" <<<"$body" || fail "$name: the help says ${range//_/ }, the page: $body"
  done
  # A default that is a value (a number, an address, a file name), not a sentence.
  default=$(sed -n 's/.*(default:\? \([^;,) ]*\)[;,)].*/\1/p' <<<"$described")
  [ -z "$default" ] || grep -qF -- "$default" <<<"$body" || fail "$name: the help's default is '$default', the page: $body"
done <<<"$help_options"

# The commands of the help's usage lines.
while read -r command; do
  grep -q "^       $command " <<<"$commands" || fail "no entry for the command '$command'"
  grep -qF "helixir-server $command" <<<"$synopsis" || fail "the synopsis lacks the command '$command'"
done < <(sed -n 's/^ *\(Usage:\)\? *helixir-server \([a-z]\+\) .*/\2/p' <<<"$help")

# Every option the page describes is one the program takes. Each is given so that the program
# stops at reading its arguments: one with a value as the last argument (it asks for the value),
# a switch before a --workers without its value. Run in a scratch folder, in case one starts.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
while read -r name value; do
  if [ -n "$value" ]; then
    out=$(cd "$scratch" && timeout 10 "$server" "$name" 2>&1 >/dev/null)
  else
    out=$(cd "$scratch" && timeout 10 "$server" "$name" --workers 2>&1 >/dev/null)
  fi
  grep -qF -- "unknown option $name" <<<"$out" && fail "the page describes $name, the program does not take it: $out"
done < <(sed -n 's/^       \(--[a-z-]*\)\( [A-Z:]\+\)\?$/\1\2/p; s/^       --help, \(-h\)$/\1/p' <<<"$options")

[ "$failures" = 0 ] && echo "the manual page describes the $(wc -l <<<"$help_options") options of --help as it does"
exit "$failures"
