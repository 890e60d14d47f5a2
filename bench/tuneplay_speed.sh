#!/usr/bin/env bash
# How much faster than real time tuneplay renders a module into a WAV file, on the Sound
# Blaster 16 and on the Gravis Ultrasound, beside openmpt123 and xmp rendering the same file
# (each figure the song's length over the CPU time the process used, user and system, the
# best of a few runs, so a busy machine does not count against any of them).
# Usage: bench/tuneplay_speed.sh <build folder> [module ...]   (default: the demo chords.mod)
set -euo pipefail
BUILD=$(realpath "${1:?usage: $0 <build folder> [module ...]}")
shift
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
if [ $# -eq 0 ]; then
  "$BUILD/tools/make_demo_mods" "$WORK" >/dev/null
  set -- "$WORK/chords.mod"
fi
RUNS=5

# The least CPU time (s) of RUNS runs of the command.
cpu_seconds() {
  local best=""
  for _ in $(seq "$RUNS"); do
    /usr/bin/time -o "$WORK/time" -f "%U %S" "$@" >/dev/null 2>&1
    local t
    t=$(awk '{ print $1 + $2 }' "$WORK/time")
    best=$(awk -v a="$t" -v b="${best:-$t}" 'BEGIN { print (a < b ? a : b) }')
  done
  echo "$best"
}

ratio() { awk -v s="$1" -v c="$2" 'BEGIN { if (c > 0) printf "%.0f", s / c; else printf "inf" }'; }

printf '%-28s %7s  %-16s %8s %8s\n' module song_s player cpu_s realtime_x
for module in "$@"; do
  song_s=$("$BUILD/tunetrace/tunetrace" "$module" | tail -1 | sed 's/.*song_ms=//' |
           awk '{ printf "%.2f", $1 / 1000 }')
  name=$(basename "$module")
  cp "$module" "$WORK/in.mod"
  for card in sb16 gus; do
    cpu=$(cpu_seconds env -u BLASTER -u ULTRASND "$BUILD/tuneplay/tuneplay" -q -c "$card" \
          -o "$WORK/out.wav" "$WORK/in.mod")
    printf '%-28s %7s  %-16s %8s %8s\n' "$name" "$song_s" "tuneplay -c $card" "$cpu" \
      "$(ratio "$song_s" "$cpu")"
  done
  if command -v openmpt123 >/dev/null; then
    cpu=$(cpu_seconds openmpt123 --quiet --force --render "$WORK/in.mod")
    printf '%-28s %7s  %-16s %8s %8s\n' "$name" "$song_s" "openmpt123" "$cpu" \
      "$(ratio "$song_s" "$cpu")"
  fi
  if command -v xmp >/dev/null; then
    cpu=$(cpu_seconds xmp --quiet -o "$WORK/xmp.wav" "$WORK/in.mod")
    printf '%-28s %7s  %-16s %8s %8s\n' "$name" "$song_s" "xmp" "$cpu" \
      "$(ratio "$song_s" "$cpu")"
  fi
done
