#!/usr/bin/env bash
# Fuzzes the statistics loader: bash fuzz/run.sh <load_fuzz binary> <seconds>
# Starts from the committed seeds (fuzz/seeds/) and the golden files (tests/data/), and keeps
# what it finds in a work corpus under fuzz/corpus-work/ (kept between runs, never committed).
# Any crash or failed check exits nonzero and leaves the input under fuzz/corpus-work/artifacts/;
# copy it into fuzz/seeds/ once fixed, and the replay test runs it from then on.
# FUZZ_JOBS=N fuzzes in N forked processes.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 <load_fuzz binary> <seconds>" >&2
  exit 2
fi
bin=$(realpath "$1")
seconds=$2
here="$(cd "$(dirname "$0")" && pwd)"
work="$here/corpus-work"
mkdir -p "$work/corpus" "$work/artifacts"

cat >"$work/stats.dict" <<'EOF'
"userstats steam"
"userstats alpha"
"\x0d\x0a"
"\xff\xff\xff\xff"
EOF

# One process by default: here fork mode's restarts cost as much as its extra workers gain.
jobs=${FUZZ_JOBS:-1}
args=(-max_total_time="$seconds" -timeout=10 -max_len=4096 -print_final_stats=1
  -artifact_prefix="$work/artifacts/" -dict="$work/stats.dict")
if [ "$jobs" -gt 1 ]; then
  args+=(-fork="$jobs")
fi
# Each fuzzing process makes its private folder in here; gone afterwards, crash or not.
shm=/dev/shm
[ -d "$shm" ] && [ -w "$shm" ] || shm=${TMPDIR:-/tmp}
LOAD_FUZZ_TMP=$(mktemp -d "$shm/load_fuzz_run.XXXXXX")
export LOAD_FUZZ_TMP
trap 'rm -rf "$LOAD_FUZZ_TMP"' EXIT

echo "fuzzing $bin for $seconds s with $jobs process(es)"
# New inputs go into the first folder only; the seed folders stay as committed.
"$bin" "${args[@]}" "$work/corpus" "$here/seeds" "$here/../tests/data"
