#!/usr/bin/env bash
# Puts the demo statistics file (six invented players, newer layout) into
# FOLDER/sys/stats/userstats.dat. The file itself is tests/data/demo-steam.dat.
# Usage: make-demo.sh FOLDER
set -euo pipefail
folder=${1:?usage: make-demo.sh FOLDER}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "$folder/sys/stats"
cp "$here/../tests/data/demo-steam.dat" "$folder/sys/stats/userstats.dat"
chmod u+w "$folder/sys/stats/userstats.dat"
