# Shared by the scripts: install what the build needs, then configure and
# build into a folder of its own.
set -euo pipefail

TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=$(nproc 2>/dev/null || echo 2)
source "$TOP/tools/dosbox/packages.sh"

# Debian packages the build and the tests need.
PACKAGES=(cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libsdl2-dev g++-multilib tmux)
# Test-only: the replay routine is judged against these two independent players.
PACKAGES+=(libxmp-dev libopenmpt-dev)
# What scripts/package needs besides: dpkg-shlibdeps finds the package's dependencies.
PACKAGING_TOOLS=(lintian dpkg-dev)

run_as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing_packages() {
  install_packages "${PACKAGES[@]}" "$@"
}

# install_packages <package...>: only the packages named, for scripts that need no more.
install_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  run_as_root apt-get update -qq
  refuse_sdl_sound "${missing[@]}"
  run_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
}

# The DOS tests unpack the dosbox package into the build themselves (tools/dosbox/); of what
# it depends on, the libraries are installed by name, never libsdl-sound1.2.
install_dosbox_dependencies() {
  local needed
  needed=$(dosbox_dependencies) || {
    run_as_root apt-get update -qq
    needed=$(dosbox_dependencies)
  }
  install_missing_packages $needed
}

# configure_and_build <build folder> <cmake options...>
configure_and_build() {
  local dir=$1
  shift
  cmake -S "$TOP" -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}
