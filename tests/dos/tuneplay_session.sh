#!/usr/bin/env bash
# Plays UNI files made from generated MOD, S3M and XM songs with TUNEPLAY.EXE in DOSBox, on a
# Sound Blaster 16 and on a Gravis Ultrasound, and compares each capture with the host
# tuneplay's render of the same file on the same card (song_compare: note onsets, pitch,
# loudness) and the console text line by line. Further sessions check the keys, the
# refusal of a cut file and of one whose tracks are out of range (with the texts the host's
# UNI loader gives, through tunetag), and the reason printed when the Ultrasound cannot hold
# the samples. Songs with large tables (many instruments, patterns and channels) must load and
# show the length the host shows, and one whose tables exceed the program's near memory is
# refused with a note that says so.
# One song also plays on a machine without EMS, where the mixer keeps the samples in
# conventional memory.
# STATE.EXE, run before and after TUNEPLAY.EXE, shows that the vectors and the interrupt
# masks are given back.
# Usage: tuneplay_session.sh <TUNEPLAY.EXE> <STATE.EXE> <tunepack> <tunetag>
#                            <make_measured_songs> <song_compare> <capture preload library>
#                            <work folder> [<host tuneplay>]
set -euo pipefail
source "$(dirname "$0")/dosbox.sh"

[ $# -eq 8 ] || [ $# -eq 9 ] || {
  echo "usage: $0 <TUNEPLAY.EXE> <STATE.EXE> <tunepack> <tunetag> <make_measured_songs> <song_compare> <library> <work> [<tuneplay>]" >&2
  exit 2
}
DOS_PROGRAM=$(realpath "$1") STATE_PROGRAM=$(realpath "$2") TUNEPACK=$(realpath "$3")
TUNETAG=$(realpath "$4") MAKE_SONGS=$(realpath "$5") COMPARE=$(realpath "$6")
CAPTURE_LIBRARY=$(realpath "$7") WORK=$(realpath -m "$8") HOST_PROGRAM=${9:+$(realpath "$9")}
SONGS=(MEASMOD MEASS3M MEASXM)
CARDS=(sb16 gus)

rm -rf "$WORK"
mkdir -p "$WORK/songs"

make_songs() {
  local dir="$WORK/songs"
  "$MAKE_SONGS" "$dir" >/dev/null
  (cd "$dir" && for source in measmod.mod meass3m.s3m measxm.xm; do
     "$TUNEPACK" "$source" >/dev/null
     mv "${source%.*}.UNI" "$(tr a-z A-Z <<<"${source%.*}").UNI"
   done)
  # Files cut inside the instruments and inside the tracks (the sample data behind them is
  # 2048 bytes), and one whose head holds a single track while its patterns name more.
  head -c 2000 "$dir/MEASMOD.UNI" >"$dir/CUT.UNI"
  head -c -2100 "$dir/MEASMOD.UNI" >"$dir/CUTTRK.UNI"
  cp "$dir/MEASMOD.UNI" "$dir/TRACKS.UNI"
  printf '\001\000' | dd of="$dir/TRACKS.UNI" bs=1 seek=9 conv=notrunc status=none
  (cd "$dir" && for source in measbig.mod measlong.s3m meas99.s3m measwide.s3m; do
     "$TUNEPACK" "$source" >/dev/null
     mv "${source%.*}.UNI" "$(tr a-z A-Z <<<"${source%.*}").UNI"
   done)
}

# dos_session <name> <card: sb16|gus|both> <keys> <files...>; EMS=off takes EMS away.
dos_session() {
  local dir="$WORK/dosbox-$1" card=$2 keys=$3
  shift 3
  local config_card=$card
  [ "$card" = both ] && config_card=gus
  dosbox_config "$dir" "$config_card" "${EMS:-on}" "STATE.EXE > BEFORE.TXT" \
    ${keys:+"set TUNEKIT_KEYS=$keys"} "type CAPTURE.ON" \
    "TUNEPLAY.EXE $* > OUTPUT.TXT" "if errorlevel 1 echo failed > STATUS.TXT" \
    "STATE.EXE > AFTER.TXT"
  [ "$card" = both ] && sed -i 's/^sbtype=none$/sbtype=sb16/' "$dir/dosbox.conf"
  cp "$DOS_PROGRAM" "$dir/c/TUNEPLAY.EXE"
  cp "$STATE_PROGRAM" "$dir/c/STATE.EXE"
  for file in "$@"; do cp "$WORK/songs/$file" "$dir/c/"; done
  dosbox_run "$dir" "$CAPTURE_LIBRARY"
}

dos_text() {
  tr -d '\r' <"$WORK/dosbox-$1/c/OUTPUT.TXT"
}

dos_status_ok() {
  [ ! -s "$WORK/dosbox-$1/c/STATUS.TXT" ]
}

# The vectors and masks as they were before the program ran.
given_back() {
  local c="$WORK/dosbox-$1/c"
  [ -s "$c/BEFORE.TXT" ] && diff "$c/BEFORE.TXT" "$c/AFTER.TXT" >/dev/null && return 0
  echo "$1: vectors or masks not given back:"
  diff "$c/BEFORE.TXT" "$c/AFTER.TXT" || true
  return 1
}

host_render() {  # card song
  local dir="$WORK/host-$1-$2"
  mkdir -p "$dir"
  cp "$WORK/songs/$2.UNI" "$dir/"
  (cd "$dir" && "$HOST_PROGRAM" --card "$1" -o render.wav "$2.UNI" >output.txt 2>&1)
}

# The same text on both. Machine-dependent: the host names the file as given and ends with
# the file it wrote; the status lines' row and played time depend on when each program
# looked at the routine, so only their position, pattern, row count and length are kept.
normalized() {
  sed -E -e '/^Written : /d' \
    -e 's/^(pos [0-9]+\/[0-9]+  pat [0-9]+  row )[0-9]+(\/[0-9]+  )[0-9]+:[0-9]+/\1R\2T/'
}

compare_song() {  # card song [session]
  local card=$1 song=$2 session=${3:-$1-$2} ok=0
  echo "== $song on $card${3:+ ($3)}"
  dos_status_ok "$session" || { echo "TUNEPLAY.EXE ended with a nonzero status"; ok=1; }
  given_back "$session" || ok=1
  if [ -z "$HOST_PROGRAM" ]; then
    grep -q "^Card    : " <(dos_text "$session") || { echo "no card line"; ok=1; }
    echo "(the host tuneplay is not built: the DOSBox capture is not compared)"
    return $ok
  fi
  if ! diff <(normalized <"$WORK/host-$card-$song/output.txt") <(dos_text "$session" | normalized); then
    echo "console text differs (< host, > DOSBox)"
    ok=1
  fi
  local capture
  capture=$(ls "$WORK/dosbox-$session"/capture/*.wav 2>/dev/null | head -1 || true)
  [ -n "$capture" ] || { echo "DOSBox wrote no capture"; return 1; }
  local pan=()
  [ "$card" = gus ] && pan=(--no-pan)
  "$COMPARE" "$WORK/host-$card-$song/render.wav" "$capture" "${pan[@]}" || ok=1
  return $ok
}

expect_line() {  # session line
  grep -qxF -- "$2" <(dos_text "$1") || { echo "$1: missing line: $2"; return 1; }
}

host_refusal() {  # file: the UNI loader's text, as tunetag prints it
  "$TUNETAG" "$WORK/songs/$1" 2>&1 | sed -n 's/^TuneTag Error: //p'
}

check_keys() {
  echo "== keys: space twice, n, p, q"
  local ok=0 text
  text=$(dos_text keys)
  dos_status_ok keys || { echo "nonzero status"; ok=1; }
  given_back keys || ok=1
  grep -q "  (paused)$" <<<"$text" || { echo "no paused status line"; ok=1; }
  local files
  files=$(grep "^File    : " <<<"$text" | cut -c11- | tr '\n' ' ')
  [ "$files" = "MEASMOD.UNI MEASS3M.UNI MEASMOD.UNI " ] || { echo "files played: $files"; ok=1; }
  echo "files played: $files"
  return $ok
}

check_refusals() {
  echo "== refusals"
  local ok=0 file
  for file in CUT.UNI CUTTRK.UNI TRACKS.UNI; do
    local text
    text=$(host_refusal "$file")
    echo "$file: host: $text"
    expect_line refusals "TunePlay Error: $file: $text" || ok=1
  done
  dos_status_ok refusals && { echo "refusals: status 0, expected 1"; ok=1; }
  return $ok
}

check_too_big() {
  echo "== samples beyond the Ultrasound's memory"
  local ok=0
  expect_line too-big-gus "TunePlay Error: MEASBIG.UNI: Sample too big, out of memory" || ok=1
  expect_line too-big-both "Note    : the samples do not fit the Gravis Ultrasound (Sample too big, out of memory); playing on the Sound Blaster 16" || ok=1
  expect_line too-big-both "Card    : Soundblaster & compatibles, 16 bit stereo at 44100 Hz" || ok=1
  dos_status_ok too-big-both || { echo "fallback: nonzero status"; ok=1; }
  given_back too-big-both || ok=1
  given_back too-big-gus || ok=1
  return $ok
}

# The lines that describe each song, up to the card it plays on.
song_heads() {
  grep -E "^(File|Songname|Modtype|Channels|Length|Card)"
}

check_large() {
  echo "== songs with large tables"
  local ok=0 song text
  text=$(dos_text large)
  dos_status_ok large && { echo "status 0, expected 1 for the refused song"; ok=1; }
  given_back large || ok=1
  expect_line large "TunePlay Error: MEASWIDE.UNI: Error allocating structure" || ok=1
  grep -qE "^Note    : the song's instruments, samples and pattern tables need more than the [0-9]+ bytes of near memory TUNEPLAY.EXE has for them$" <<<"$text" ||
    { echo "no note on the near memory"; ok=1; }
  if [ -z "$HOST_PROGRAM" ]; then
    grep -q "^Length  : 0:00$" <<<"$text" && { echo "a length of 0:00"; ok=1; }
    echo "(the host tuneplay is not built: the lengths are not compared)"
    return $ok
  fi
  local host
  host=$(for song in MEASLONG MEAS99; do
    (cd "$WORK/songs" && "$HOST_PROGRAM" --card sb16 -t 1 -o "$WORK/$song-head.wav" "$song.UNI" 2>&1)
  done | song_heads)
  if ! diff <(echo "$host") <(song_heads <<<"$text"); then
    echo "song heads differ (< host, > DOSBox)"
    ok=1
  fi
  return $ok
}

make_songs
pids=()
for card in "${CARDS[@]}"; do
  for song in "${SONGS[@]}"; do
    [ -n "$HOST_PROGRAM" ] && host_render "$card" "$song"
    dos_session "$card-$song" "$card" "" "$song.UNI" &
    pids+=($!)
  done
done
for pid in "${pids[@]}"; do wait "$pid" || true; done
# Key times are whole BIOS ticks apart, as DOS takes each key at the first tick past its time.
dos_session keys sb16 "1099: ,1648: ,2197:n,3296:p,4395:q" MEASMOD.UNI MEASS3M.UNI MEASXM.UNI &
dos_session refusals sb16 "" CUT.UNI CUTTRK.UNI TRACKS.UNI &
dos_session too-big-gus gus "2000:q" MEASBIG.UNI &
dos_session too-big-both both "2000:q" MEASBIG.UNI &
EMS=off dos_session sb16-no-ems-MEASXM sb16 "" MEASXM.UNI &
dos_session large sb16 "1099:n,2197:n" MEASLONG.UNI MEAS99.UNI MEASWIDE.UNI &
wait

failed=0 checks=0
for card in "${CARDS[@]}"; do
  for song in "${SONGS[@]}"; do
    checks=$((checks + 1))
    compare_song "$card" "$song" || failed=$((failed + 1))
  done
done
checks=$((checks + 1))
compare_song sb16 MEASXM sb16-no-ems-MEASXM || failed=$((failed + 1))
for check in check_keys check_refusals check_too_big check_large; do
  checks=$((checks + 1))
  "$check" || failed=$((failed + 1))
done
echo "tuneplay sessions: $((checks - failed)) passed, $failed failed"
[ $failed -eq 0 ]
