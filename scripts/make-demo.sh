#!/usr/bin/env bash
# Writes FOLDER/sys/stats/userstats.dat in the newer layout, holding a few invented players.
# Usage: make-demo.sh FOLDER
set -euo pipefail
folder=${1:?usage: make-demo.sh FOLDER}
mkdir -p "$folder/sys/stats"

# VALUE SIZE: the value's low SIZE bytes, little-endian.
le() {
  local i hex
  for ((i = 0; i < $2; i++)); do
    printf -v hex '%02x' $((($1 >> (8 * i)) & 255))
    printf "\\x$hex"
  done
}

# NAME USERTYPE ID SCORE KILLS DEATHS ASSISTS MVPS TIME
player() {
  printf '%s\r\n' "$1"
  le "$2" 1
  le "$3" 8
  shift 3
  local v
  for v in "$@"; do le "$v" 4; done
}

{
  printf 'userstats steam\r\n'
  player "Marta Quill" 1 40817263504918273 1520 211 140 63 12 86400
  player "Oskar Venn" 0 40817263509360551 880 97 120 41 3 25200
  player "Ilse Tarrow" 0 40817263517700912 2310 305 188 90 27 172800
  player "Dunstan Pike" 2 40817263522148806 45 6 19 2 0 1800
  player "Ravi Ostrander" 0 40817263530011427 1204 150 133 77 9 64800
  player "Nell Corwith" 0 40817263546675090 0 0 0 0 0 300
} >"$folder/sys/stats/userstats.dat"
