#!/usr/bin/env bash
# Plays one scripted wavdemo session on the virtual PC and in DOSBox, on a Sound Blaster 16
# and on a Gravis Ultrasound, each with EMS and without, and compares the two: the console
# text line by line, and the recordings key press by key press (wav_compare). Two short
# runs compare the text of the failures too: no sound card, and no effect files.
# Usage: dosbox_session.sh <host wavdemo> <WAVDEMO.EXE> <folder with b1.wav and b2.wav>
#                          <wav_compare> <capture preload library> <work folder>
set -euo pipefail
source "$(dirname "$0")/dosbox.sh"

[ $# -eq 6 ] || { echo "usage: $0 <wavdemo> <WAVDEMO.EXE> <effects> <wav_compare> <library> <work>" >&2; exit 2; }
HOST_PROGRAM=$(realpath "$1") DOS_PROGRAM=$(realpath "$2") EFFECTS=$(realpath "$3")
COMPARE=$(realpath "$4") CAPTURE_LIBRARY=$(realpath "$5") WORK=$(realpath -m "$6")

# Key times are whole BIOS ticks (14, 28, 42, 56 and 66 of 18.2 a second), since DOS takes
# each key at the first tick at or past its time; so the keys keep their spacing on both.
KEYS=769:1,1538:2,2307:3,3076:4,3625:q
# DOSBox gives its EMS 1024 pages; the virtual PC gets as many, so the EMS lines match.
HOST_EMS_PAGES=1024

rm -rf "$WORK"
mkdir -p "$WORK"

copy_effects() {  # effects folder
  [ "$1" = with-effects ] && cp "$EFFECTS/b1.wav" "$EFFECTS/b2.wav" "$2/"
  return 0
}

run_host() {  # card ems effects folder
  local card=$1 ems=$2 dir=$4
  mkdir -p "$dir"
  copy_effects "$3" "$dir"
  (cd "$dir" && TUNEKIT_CARDS=$card TUNEKIT_EMS=$([ "$ems" = on ] && echo $HOST_EMS_PAGES || echo off) \
     TUNEKIT_TIME=deterministic TUNEKIT_AUDIO=wav TUNEKIT_WAV="$dir/session.wav" \
     TUNEKIT_KEYS=$KEYS "$HOST_PROGRAM" >"$dir/output.txt" </dev/null)
}

run_dosbox() {  # card ems effects folder
  local dir=$4
  # DOSBox creates STATUS.TXT either way; it is empty unless the program failed.
  dosbox_config "$dir" "$1" "$2" "set TUNEKIT_KEYS=$KEYS" "type CAPTURE.ON" \
    "WAVDEMO.EXE > OUTPUT.TXT" "if errorlevel 1 echo failed > STATUS.TXT"
  cp "$DOS_PROGRAM" "$dir/c/WAVDEMO.EXE"
  copy_effects "$3" "$dir/c"
  dosbox_run "$dir" "$CAPTURE_LIBRARY"
}

# The same text on both, with DOS line ends; the free EMS pages are the machine's own (DOSBox
# keeps some for itself).
normalized() {
  tr -d '\r' <"$1" | sed -E 's/free [0-9]+ pages/free N pages/'
}

compare_run() {  # card ems effects
  local card=$1 ems=$2 host="$WORK/host-$1-$2-$3" dos="$WORK/dosbox-$1-$2-$3" ok=0
  echo "== $card, EMS $ems, $3"
  if [ -s "$dos/c/STATUS.TXT" ]; then
    echo "WAVDEMO.EXE ended with a nonzero status"
    ok=1
  fi
  if ! diff <(normalized "$host/output.txt") <(normalized "$dos/c/OUTPUT.TXT"); then
    echo "console text differs (< virtual PC, > DOSBox)"
    ok=1
  fi
  # Without a card or without effects nothing plays: the text is the whole result.
  [ "$card" = none ] || [ "$3" != with-effects ] && return $ok
  local capture
  capture=$(ls "$dos"/capture/*.wav 2>/dev/null | head -1 || true)
  if [ -z "$capture" ]; then
    echo "DOSBox wrote no capture (see $dos/dosbox.log)"
    return 1
  fi
  # This DOSBox's Gravis Ultrasound ignores much of the pan register.
  local pan=()
  [ "$card" = gus ] && pan=(--no-pan)
  "$COMPARE" "$host/session.wav" "$capture" "${pan[@]}" || ok=1
  return $ok
}

RUNS=("sb16 on with-effects" "sb16 off with-effects" "gus on with-effects"
      "gus off with-effects" "none on with-effects" "sb16 on without-effects")
pids=()
for run in "${RUNS[@]}"; do
  set -- $run
  run_host "$1" "$2" "$3" "$WORK/host-$1-$2-$3"
  # DOSBox runs in real time, so the sessions run side by side.
  run_dosbox "$1" "$2" "$3" "$WORK/dosbox-$1-$2-$3" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || true; done

failed=0
for run in "${RUNS[@]}"; do
  set -- $run
  compare_run "$1" "$2" "$3" || failed=$((failed + 1))
done
passed=$((${#RUNS[@]} - failed))
echo "dosbox sessions: $passed passed, $failed failed"
[ $failed -eq 0 ]
