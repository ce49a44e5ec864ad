#!/usr/bin/env bash
# Fuzzes the statistics loader: bash fuzz/run.sh <load_fuzz binary> <seconds>
# Seeds a work corpus under fuzz/corpus-work/ (kept between runs, never committed) and runs
# the target for the given time; any crash or failed check exits nonzero and leaves the
# input under fuzz/corpus-work/artifacts/. FUZZ_JOBS=N fuzzes in N forked processes.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 <load_fuzz binary> <seconds>" >&2
  exit 2
fi
bin=$(realpath "$1")
seconds=$2
work="$(cd "$(dirname "$0")" && pwd)/corpus-work"
seeds="$work/seeds"
mkdir -p "$work/corpus" "$work/artifacts"
rm -rf "$seeds"
mkdir -p "$seeds"

# seed NAME BYTES: one small file, bytes given as backslash escapes.
seed() { printf %b "$2" >"$seeds/$1"; }
steam='userstats steam\r\n'
alpha='userstats alpha\r\n'
# Player "Ann": user type 1, id 500, score 10, kills 3, deaths 2, assists 1, MVPs 0, time 600.
ann_steam='Ann\r\n\x01\xf4\x01\x00\x00\x00\x00\x00\x00\x0a\x00\x00\x00\x03\x00\x00\x00\x02\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x58\x02\x00\x00'
ann_alpha='Ann\r\n\xf4\x01\x00\x00\x0a\x00\x00\x00\x03\x00\x00\x00\x02\x00\x00\x00\x58\x02\x00\x00'
ones33='\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff'
zeros20='\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'

seed empty ''
seed steam-header "$steam"
seed alpha-header "$alpha"
seed steam-lf 'userstats steam\n'
seed alpha-nul 'userstats alpha\x00'
seed steam-eof 'userstats steam'
seed steam-crcrlf 'userstats steam\r\r\n'
seed bom '\xef\xbb\xbfuserstats steam\r\n'
seed wrong-case 'userstats Steam\r\n'
seed steam-ann "$steam$ann_steam"
seed alpha-ann "$alpha$ann_alpha"
seed steam-two "$steam$ann_steam${ann_steam/Ann/Bo}"
seed steam-cut "$steam${ann_steam%\\x00\\x00}"
seed alpha-cut "$alpha${ann_alpha%\\x00\\x00}"
seed steam-ff "${steam}\xc3\xa9\r\n$ones33"
seed alpha-ff "${alpha}x\r\n\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"
seed steam-empty-name "${steam}\r\n$ones33"
seed alpha-nul-name "${alpha}ab\x00$zeros20"
seed alpha-trailing "$alpha${ann_alpha}tail"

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
"$bin" "${args[@]}" "$work/corpus" "$seeds"
