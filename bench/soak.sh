#!/bin/bash
# The page-turn soak at length under ThreadSanitizer: builds the soak test in a TSan build folder
# (configured once) and runs it with TURNS page turns, printing its figures.
# Usage: bench/soak.sh [TURNS] [BUILD_DIR]   (defaults 1000 and build-tsan beside the sources)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
turns=${1:-1000}
dir=${2:-$top/build-tsan}
if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEL_TSAN=ON
fi
cmake --build "$dir" --target reliability_soak_test
start=$(date +%s)
VARNEL_SOAK_TURNS=$turns QT_QPA_PLATFORM=offscreen "$dir/tests/reliability/reliability_soak_test"
echo "soak: $turns turns, $(( $(date +%s) - start )) s in all under ThreadSanitizer"
