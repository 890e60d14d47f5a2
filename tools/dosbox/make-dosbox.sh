#!/usr/bin/env bash
# Makes the DOSBox the DOS tests run, in a cache folder of the build: Debian's dosbox 0.74
# package unpacked without its dependencies (once), a stand-in for libSDL_sound built from
# sdl_sound_stand_in.c, and the wrapper <cache>/dosbox that puts the stand-in first on the
# library path. Prints the wrapper's path. The other packages dosbox depends on must be
# installed (scripts/test installs them).
# Usage: make-dosbox.sh <cache folder> <C or C++ compiler>
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/packages.sh"
[ $# -eq 2 ] || { echo "usage: $0 <cache folder> <compiler>" >&2; exit 2; }
CACHE=$(realpath -m "$1") COMPILER=$2
BINARY=$CACHE/root/usr/bin/dosbox
STAND_IN=$CACHE/lib/libSDL_sound-1.0.so.1
WRAPPER=$CACHE/dosbox

fail() {
  echo "$*" >&2
  exit 1
}

# apt-get download fetches the package alone, so libsdl-sound1.2 never reaches the machine.
unpack_dosbox() {
  [ -x "$BINARY" ] && return 0
  local download=$CACHE/download deb version log
  rm -rf "$download" "$CACHE/root" "$CACHE/root.partial"
  mkdir -p "$download"
  log=$(cd "$download" && apt-get download dosbox 2>&1) ||
    fail "apt-get download dosbox failed (are the package lists current?): $log"
  deb=$(echo "$download"/dosbox_*.deb)
  version=$(dpkg-deb --field "$deb" Version)
  [[ $version == 0.74* ]] || fail "dosbox $version: the DOS tests are written for DOSBox 0.74"
  dpkg -x "$deb" "$CACHE/root.partial"
  mv "$CACHE/root.partial" "$CACHE/root"
  rm -rf "$download"
}

check_dependencies() {
  local missing=() needed package
  needed=$(dosbox_dependencies) || fail "apt-cache knows no dosbox package"
  for package in $needed; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] ||
    fail "DOSBox needs ${missing[*]}: scripts/test installs them" \
      "(or apt-get install --no-install-recommends ${missing[*]})"
}

# No start files and no libraries: the stand-in needs nothing of its own.
build_stand_in() {
  local source=$HERE/sdl_sound_stand_in.c
  [ "$STAND_IN" -nt "$source" ] && return 0
  mkdir -p "$CACHE/lib"
  "$COMPILER" -x c -std=c11 -O2 -Wall -Wextra -Werror -fPIC -fvisibility=hidden -shared \
    -nostdlib -Wl,-soname,libSDL_sound-1.0.so.1 -Wl,--no-undefined -o "$STAND_IN.partial" "$source"
  mv "$STAND_IN.partial" "$STAND_IN"
}

sound_functions() {  # nm option, file
  nm -D "$1" "$2" | awk '$NF ~ /^Sound_/ { print $NF }' | sort
}

# The stand-in must export exactly what this DOSBox imports, and need no library.
check_stand_in() {
  local imported exported
  imported=$(sound_functions --undefined-only "$BINARY")
  exported=$(sound_functions --defined-only "$STAND_IN")
  [ "$imported" = "$exported" ] ||
    fail "DOSBox imports $(echo $imported), the stand-in exports $(echo $exported):" \
      "update $HERE/sdl_sound_stand_in.c"
  ! objdump -p "$STAND_IN" | grep -q NEEDED || fail "the stand-in $STAND_IN needs a library"
}

write_wrapper() {
  cat >"$WRAPPER.partial" <<WRAPPER
#!/bin/sh
# DOSBox 0.74 from Debian's package with the stand-in for libSDL_sound first on the library
# path. "$WRAPPER --list-libraries" lists what it would load (ldd) instead.
export LD_LIBRARY_PATH="$CACHE/lib\${LD_LIBRARY_PATH:+:\$LD_LIBRARY_PATH}"
[ "\${1-}" = --list-libraries ] && exec ldd "$BINARY"
exec "$BINARY" "\$@"
WRAPPER
  chmod +x "$WRAPPER.partial"
  mv "$WRAPPER.partial" "$WRAPPER"
}

unpack_dosbox
check_dependencies
build_stand_in
check_stand_in
write_wrapper
echo "$WRAPPER"
