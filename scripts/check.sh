#!/usr/bin/env bash
# The quick loop for daily work: builds the plain tree and runs its tests. No package
# installation, no fuzzing, no sanitizer build: scripts/test.sh does all of that.
# Usage: check.sh [REGEX]   runs only the tests whose names match (ctest -R), e.g.
#        check.sh 'SaveTest|statsfile'
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-$(nproc)}
export QT_QPA_PLATFORM=offscreen
export CTEST_OUTPUT_ON_FAILURE=1

# The same tree and options as scripts/test.sh's plain build, so neither rebuilds the other's.
cmake -S . -B build/plain -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEDITOR_WERROR=ON >/dev/null
cmake --build build/plain -j "$jobs"
if [ $# -gt 0 ]; then
  ctest --test-dir build/plain -j "$jobs" --no-tests=error -R "$1"
else
  ctest --test-dir build/plain -j "$jobs" --no-tests=error
fi
