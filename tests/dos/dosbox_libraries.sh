#!/usr/bin/env bash
# Fails when the DOSBox the tests run would load a library of libsdl-sound1.2, or of a
# package that only it pulls in (its decoders), or a library that is neither from an
# installed package nor free of dependencies (as the stand-in for libSDL_sound is), or one
# that cannot be found. Skips (77) where dpkg is not there to tell whose a library is.
# Usage: dosbox_libraries.sh <DOSBox: a program, or make-dosbox.sh's wrapper>
set -euo pipefail
source "$(dirname "$0")/../../tools/dosbox/packages.sh"
[ $# -eq 1 ] || { echo "usage: $0 <dosbox>" >&2; exit 2; }
DOSBOX=$1
command -v dpkg-query >/dev/null || { echo "no dpkg: cannot tell whose the libraries are"; exit 77; }

# What DOSBox would load: the wrapper lists it with its own library path.
loaded_libraries() {
  if [ "$(head -c 4 "$DOSBOX")" = $'\x7fELF' ]; then ldd "$DOSBOX"; else "$DOSBOX" --list-libraries; fi
}

# Every package these packages pull in, themselves too, one a line.
pulled_in() {
  apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances "$@" | grep -v '^[ <]' | sort -u
}

# libsdl-sound1.2 and what nothing else dosbox depends on pulls in.
forbidden_packages() {
  local others
  others=$(dosbox_dependencies) || others=""
  { echo "$SDL_SOUND_PACKAGE"; comm -23 <(pulled_in "$SDL_SOUND_PACKAGE") <(pulled_in $others); } |
    sort -u
}

# A file under each of its names on a merged /usr, as dpkg may have recorded it.
names_of() {
  printf '%s\n' "$1" "$(realpath "$1")" "/usr$1" "${1#/usr}"
}

# find_owners <paths...>: fills OWNER[name] with the package that installed each file, in one
# query (a query per file takes seconds for all of DOSBox's libraries).
declare -A OWNER
find_owners() {
  local packages path
  while IFS= read -r line; do
    packages=${line%%: /*} path=/${line#*: /}
    OWNER[$path]=${packages%%[:,]*}
  done < <(dpkg-query -S $(for path in "$@"; do names_of "$path"; done | sort -u) 2>/dev/null)
}

owner() {
  local name
  for name in $(names_of "$1"); do
    [ -n "${OWNER[$name]-}" ] && echo "${OWNER[$name]}" && return 0
  done
  return 1
}

listing=$(loaded_libraries)
echo "$listing"
find_owners $(awk '$2 == "=>" && $3 != "not" { print $3 }' <<<"$listing")
forbidden=$(forbidden_packages)
failed=0
while read -r name arrow path _; do
  [ "$arrow" = "=>" ] || continue
  if [ "$path" = not ]; then
    echo "$name: not found"
    failed=1
  elif package=$(owner "$path"); then
    if grep -qxF "$package" <<<"$forbidden"; then
      [ "$package" = "$SDL_SOUND_PACKAGE" ] && echo "$path: from $package" ||
        echo "$path: from $package, which of dosbox's dependencies only $SDL_SOUND_PACKAGE pulls in"
      failed=1
    fi
  elif needed=$(objdump -p "$path" | awk '$1 == "NEEDED" { print $2 }') && [ -n "$needed" ]; then
    echo "$path: from no installed package, and it needs $(echo $needed)"
    failed=1
  fi
done <<<"$listing"
[ $failed -eq 0 ] && echo "no library of $SDL_SOUND_PACKAGE or of what only it brings"
exit $failed
