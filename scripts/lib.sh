# Shared by scripts/demo and scripts/test: install what the build needs, then configure and
# build into a folder of its own.
set -euo pipefail

TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=$(nproc 2>/dev/null || echo 2)

# Debian packages the build and the tests need.
PACKAGES=(cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libsdl2-dev g++-multilib tmux dosbox)
# What scripts/package needs besides: dpkg-shlibdeps finds the package's dependencies.
PACKAGING_TOOLS=(lintian dpkg-dev)

install_missing_packages() {
  local missing=() pkg
  for pkg in "${PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# configure_and_build <build folder> <cmake options...>
configure_and_build() {
  local dir=$1
  shift
  cmake -S "$TOP" -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}
