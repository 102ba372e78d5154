# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the scripts: installs the Debian packages the build needs (never the ffmpeg program
# package) and configures and builds one build folder.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Building and running the programs (scripts/run).
RUN_PACKAGES=(
  g++ cmake make pkg-config binutils
  qt6-base-dev libgl-dev fonts-dejavu-core librsvg2-bin
  libavcodec-dev libavformat-dev libavfilter-dev libavutil-dev
  libswscale-dev libswresample-dev libavdevice-dev libpostproc-dev
  libseccomp-dev
)
# What the tests, the benchmarks, the sanitizer build and the checks of the installation and
# the Debian package add (scripts/test).
TEST_PACKAGES=(
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  desktop-file-utils appstream man-db dpkg-dev file ccache
  bash-completion zsh fish
  # media made by another tool than the libraries (tests/fixtures/GStreamer.*)
  gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly
)
# What building and checking the Debian package adds (scripts/package): the build dependencies of
# debian/control beyond RUN_PACKAGES, lintian, and hardening-check of devscripts.
PACKAGE_PACKAGES=(
  build-essential debhelper lintian devscripts desktop-file-utils appstream dpkg-dev
)
# The cluster tests (tests/cluster/, run by .ci/run): a single-node Slurm and GNU parallel.
CLUSTER_PACKAGES=(munge slurmctld slurmd slurm-client parallel)

# install_missing PACKAGE...
install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# use_compiler_cache [TREE]: the builds of a new build folder go through ccache when it is there,
# so a fresh checkout on a machine that built the project before compiles only what changed.
# Paths are hashed relative to the tree (the checkout unless named), wherever it is. The cache's
# folder is named, as debhelper gives the builds it runs a HOME of their own.
use_compiler_cache() {
  command -v ccache >/dev/null || return 0
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR="${1:-$ROOT}" CCACHE_NOHASHDIR=true
  CCACHE_DIR="$(ccache --get-config cache_dir)"
  export CCACHE_DIR
}

# build_tree FOLDER [cmake options...]: warnings are errors in the project's own builds.
build_tree() {
  local dir="$1"
  shift
  cmake -S "$ROOT" -B "$dir" -DVORANDEL_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}
