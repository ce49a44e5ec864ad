#!/usr/bin/env bash
# Installs what is needed, then builds and runs every test: the style check, a 60-second
# fuzz run, the plain build (its tests through CTest, then each test binary whole in a
# shuffled order) and the AddressSanitizer + UndefinedBehaviorSanitizer build.
# TEST_SEED=N repeats a shuffled order that failed; JOBS=N limits the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=${JOBS:-$(nproc)}
export QT_QPA_PLATFORM=offscreen
export CTEST_OUTPUT_ON_FAILURE=1

echo "== style"
find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run --Werror

echo "== fuzz (60 s)"
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -DEDITOR_SANITIZE=ON -DEDITOR_FUZZ=ON \
  -DEDITOR_TESTS=OFF -DEDITOR_BENCH=OFF -DEDITOR_WERROR=ON >/dev/null
cmake --build build/fuzz -j "$jobs" --target load_fuzz
bash fuzz/run.sh build/fuzz/fuzz/load_fuzz 60

echo "== plain build"
cmake -S . -B build/plain -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEDITOR_WERROR=ON >/dev/null
cmake --build build/plain -j "$jobs"
ctest --test-dir build/plain -j "$jobs" --no-tests=error

# CTest runs each test in a process of its own; run each binary whole too, its tests in a
# random order, so that a test that leans on what an earlier one left behind shows up.
seed=${TEST_SEED:-$((RANDOM % 99999 + 1))}
echo "== each test binary whole, shuffled (TEST_SEED=$seed)"
log=build/plain/shuffled.log
while read -r binary; do
  if "$binary" --gtest_shuffle --gtest_random_seed="$seed" >"$log" 2>&1; then
    echo "passed: ${binary#"$PWD"/}"
  else
    cat "$log"
    echo "FAILED: ${binary#"$PWD"/} with --gtest_shuffle --gtest_random_seed=$seed" >&2
    exit 1
  fi
done <build/plain/test-binaries.txt

echo "== sanitizer build"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DEDITOR_SANITIZE=ON -DEDITOR_BENCH=OFF -DEDITOR_WERROR=ON >/dev/null
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 \
  LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan -j "$jobs" --no-tests=error
