#!/usr/bin/env bash
# Installs every build and test dependency on Debian 12. Safe to run again; quiet when all
# is there.
set -euo pipefail

packages=(
  # The compilers and the build: GCC for the plain build, clang with its sanitizer and
  # libFuzzer runtimes for the fuzz and sanitizer builds.
  build-essential cmake ninja-build clang libclang-rt-14-dev clang-format
  # Qt; it brings its tools, GL headers and the offscreen platform that the GUI tests use.
  qt6-base-dev
  # A font for the GUI tests on Qt's offscreen platform.
  fonts-dejavu-core
  # Tests and benchmarks.
  libgtest-dev libbenchmark-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
