# Sourced: the Debian packages behind the DOSBox of the DOS tests. Debian's dosbox package
# depends on libsdl-sound1.2, whose decoders this project never installs or loads; so the
# tests unpack dosbox without its dependencies (make-dosbox.sh), install the others by name
# and give DOSBox a stand-in for that one library.

SDL_SOUND_PACKAGE=libsdl-sound1.2

# depends_names: a Depends field on stdin to package names, one a line (the first of each
# set of alternatives, without versions or architectures).
depends_names() {
  tr ',' '\n' | sed -E 's/\|.*//; s/\(.*\)//; s/:.*//; s/[[:space:]]//g' | grep -v '^$'
}

# dosbox_dependencies: what the dosbox package depends on, but libsdl-sound1.2.
dosbox_dependencies() {
  local fields
  fields=$(apt-cache show --no-all-versions dosbox 2>/dev/null) || return 1
  sed -n 's/^Depends: //p' <<<"$fields" | depends_names | grep -vxF "$SDL_SOUND_PACKAGE"
}

# refuse_sdl_sound <packages...>: fails, naming what it would bring, when installing the
# packages would pull in libsdl-sound1.2.
refuse_sdl_sound() {
  local plan pulled
  plan=$(apt-get install --simulate --no-install-recommends "$@" 2>&1) || {
    echo "$plan" >&2
    return 1
  }
  pulled=$(sed -n 's/^Inst \([^ ]*\).*/\1/p' <<<"$plan" |
    grep -xF "$SDL_SOUND_PACKAGE" || true)
  [ -z "$pulled" ] && return 0
  echo "error: installing $* would pull in $(echo $pulled); this project never installs" \
    "$SDL_SOUND_PACKAGE or what it brings. Find which package depends on it" \
    "(apt-get install --simulate) and leave that package out." >&2
  return 1
}
