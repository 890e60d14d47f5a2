#!/usr/bin/env bash
# Installs the built tree into a fresh prefix and checks the installed copy: the files are
# where they belong, the programs run from there (tunepack converts a generated module,
# tunetag describes through a stand-in shell, wavdemo plays a scripted session), and a
# program of its own builds against the library with find_package and with pkg-config.
# Usage: install_test.sh <build> <work folder> <example source> <libdir> <c++> [link flags]
set -euo pipefail
BUILD=$1 WORK=$2 EXAMPLE=$3 LIBDIR=$4 CXX=$5 LINK_FLAGS=${6:-}
PREFIX=$WORK/prefix
RUN=$WORK/run

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
expect_installed() {
  local file
  for file; do [ -f "$PREFIX/$file" ] || fail "not installed: $file"; done
}
expect_line() {
  grep -qF -- "$2" "$1" || {
    cat "$1" >&2
    fail "$1 has no line with: $2"
  }
}

rm -rf "$WORK"
mkdir -p "$RUN"
cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null

programs=(tunepack tunetag tunetrace tuneplay)
[ -x "$BUILD/wavdemo/wavdemo" ] && programs+=(wavdemo)
for program in "${programs[@]}"; do
  page=share/man/man1/$program.1.gz
  expect_installed "bin/$program" "$page"
  gzip -t "$PREFIX/$page" || fail "$page is not gzip"
  # What lintian asks of a manual page: man renders it without a warning.
  if command -v man >/dev/null; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$PREFIX/$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page: $warnings"
  fi
done
expect_installed share/doc/tunekit/README.md share/doc/tunekit/copyright \
  share/doc/tunekit/changelog.Debian.gz include/tunekit/modlib/module.h \
  include/tunekit/loaders/loader_mod.h include/tunekit/uni/uni_writer.h \
  include/tunekit/formats/module_formats.h "$LIBDIR/libtunekit-module-formats.a" \
  "$LIBDIR/cmake/tunekit/tunekitConfig.cmake" "$LIBDIR/pkgconfig/tunekit.pc"

# Only the public headers are installed, each of them whole on its own.
for header in include/tunekit/modlib/program_frame.h include/tunekit/modlib/arguments.h \
  include/tunekit/loaders/loader_support.h; do
  [ ! -e "$PREFIX/$header" ] || fail "installed, though private: $header"
done
while IFS= read -r -d '' header; do
  printf '#include "%s"\n' "$header" |
    "$CXX" -std=c++17 -fsyntax-only -I"$PREFIX/include/tunekit" -x c++ - ||
    fail "does not compile alone: $header"
done < <(cd "$PREFIX/include/tunekit" && find . -name '*.h' -printf '%P\0')

# A MOD file's song name: its first 20 bytes, without the padding.
mod_song_name() {
  head -c 20 "$1" | tr -d '\0' | sed 's/ *$//'
}

cd "$RUN"
"$BUILD/tools/make_demo_mods" . >/dev/null
GROOVE=$(mod_song_name groove.mod)
OLD_STYLE=$(mod_song_name "old style.mod")
if [ -z "$GROOVE" ] || [ -z "$OLD_STYLE" ]; then fail "the generated modules have no song names"; fi

"$PREFIX/bin/tunepack" groove.mod >tunepack.out || fail "tunepack failed: $(cat tunepack.out)"
expect_line tunepack.out "Done."
[ "$(head -c 4 groove.UNI)" = UN04 ] || fail "groove.UNI is no UNI module"

# The stand-in shell keeps the commands it is given, as 4DOS keeps descriptions.
cat >shell <<'SHELL'
#!/bin/sh
[ "$1" = /C ] && printf '%s\n' "$2" >>DESCRIPT.ION
SHELL
chmod +x shell
COMSPEC=$RUN/shell "$PREFIX/bin/tunetag" groove.UNI "old style.mod" >tunetag.out ||
  fail "tunetag failed: $(cat tunetag.out)"
expect_line DESCRIPT.ION "describe groove.UNI \"$GROOVE\""
expect_line DESCRIPT.ION "describe \"old style.mod\" \"$OLD_STYLE\""

"$PREFIX/bin/tunetrace" groove.mod >trace.tsv || fail "tunetrace failed"
[ "$(head -c 5 trace.tsv)" = tick$'\t' ] || fail "trace.tsv has no header"
[ "$("$PREFIX/bin/tunetrace" groove.UNI)" = "$(cat trace.tsv)" ] ||
  fail "the UNI copy traces otherwise than its source"

# The installed player renders the UNI file on the Sound Blaster 16 into a WAV file.
env -u BLASTER -u ULTRASND -u TUNEKIT_SB -u TUNEKIT_GUS "$PREFIX/bin/tuneplay" -q -c sb16 -t 2 \
  -o groove.wav groove.UNI </dev/null || fail "tuneplay failed"
[ "$(head -c 4 groove.wav)" = RIFF ] || fail "tuneplay wrote no WAV file"
[ "$(tail -c +45 groove.wav | tr -d '\0' | head -c 1 | wc -c)" -eq 1 ] ||
  fail "tuneplay rendered only silence"

if [[ " ${programs[*]} " == *" wavdemo "* ]]; then
  # From a folder without effects: the installed ones are found in the data folder.
  expect_installed share/tunekit/b1.wav share/tunekit/b2.wav
  [ ! -e b1.wav ] && [ ! -e b2.wav ] || fail "effects in the run folder"
  env -u BLASTER -u ULTRASND TUNEKIT_CARDS=gus,sb16 TUNEKIT_TIME=deterministic \
    TUNEKIT_AUDIO=wav TUNEKIT_WAV=session.wav TUNEKIT_KEYS=100:1,400:3,900:q \
    "$PREFIX/bin/wavdemo" >wavdemo.out </dev/null || fail "wavdemo failed: $(cat wavdemo.out)"
  expect_line wavdemo.out "Using Gravis Ultrasound for 16 bit stereo sound at 44100 Hz"
  expect_line wavdemo.out "Press key 1,2,3,4 to play the wav files, press 'q' to quit."
  # Past the 44-byte header the effects must have left something other than silence.
  [ "$(tail -c +45 session.wav | tr -d '\0' | head -c 1 | wc -c)" -eq 1 ] ||
    fail "wavdemo recorded only silence"
fi

cmake -S "$EXAMPLE" -B "$WORK/example" -DCMAKE_PREFIX_PATH="$PREFIX" \
  -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_EXE_LINKER_FLAGS="$LINK_FLAGS" >/dev/null
cmake --build "$WORK/example" >/dev/null
grep -qF "tunekit_DIR:PATH=$PREFIX/" "$WORK/example/CMakeCache.txt" ||
  fail "the example found tunekit outside $PREFIX"
"$WORK/example/song_name" groove.UNI >example.out || fail "song_name failed: $(cat example.out)"
expect_line example.out "groove.UNI: \"$GROOVE\" (Protracker, 4 channels"

export PKG_CONFIG_PATH=$PREFIX/$LIBDIR/pkgconfig
# shellcheck disable=SC2046,SC2086 # the flags are lists of words
"$CXX" -std=c++17 -o song_name_pc "$EXAMPLE/song_name.cpp" $(pkg-config --cflags --libs tunekit) \
  $LINK_FLAGS
./song_name_pc "old style.mod" >pkgconfig.out || fail "song_name_pc failed: $(cat pkgconfig.out)"
expect_line pkgconfig.out "old style.mod: \"$OLD_STYLE\" (15-instrument, 4 channels"
echo "installed copy in $PREFIX: ${programs[*]}, song_name and song_name_pc pass"
