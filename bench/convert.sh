#!/bin/bash
# Converts every JPEG photograph of a folder with varnel-convert, once per operation, and prints
# each file's time in milliseconds per operation, with totals.
# Usage: bench/convert.sh VARNEL_CONVERT [PHOTO_DIR]   (default ../shared/benchdata/photos)
set -u
convert=${1:?usage: convert.sh VARNEL_CONVERT [PHOTO_DIR]}
photos=${2:-$(cd "$(dirname "$0")/.." && pwd)/../shared/benchdata/photos}
if [ ! -d "$photos" ]; then
    echo "no photographs at $photos: benchmark skipped"
    exit 0
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# The outputs of before January 2027 (quality 100, no tags, interlaced PNG, uncompressed TIFF),
# so that the figures stay comparable.
operations=("jpeg --quality 100" "jpeg --quality 80" "png --interlace" "bmp" "tiff --compression none")
labels=("jpeg" "jpeg@q80" "png" "bmp" "tiff")
old="--strip --no-auto-orient"
now() { date +%s%N; }

printf '%-34s %9s' file pixels
for label in "${labels[@]}"; do printf ' %10s' "$label"; done
printf '\n'
declare -a totals
files=0
megapixels=0
for photo in "$photos"/*.jpg "$photos"/*.jpeg; do
    [ -f "$photo" ] || continue
    files=$((files + 1))
    size=$(python3 -c "import struct,sys
d=open(sys.argv[1],'rb').read(); i=2
while i < len(d):
    m=d[i+1]; n=struct.unpack('>H',d[i+2:i+4])[0]
    if m in (0xC0,0xC1,0xC2): print(struct.unpack('>H',d[i+7:i+9])[0]*struct.unpack('>H',d[i+5:i+7])[0]); break
    i+=2+n" "$photo" 2>/dev/null || echo 0)
    megapixels=$((megapixels + size))
    printf '%-34s %8.1fM' "$(basename "$photo" | cut -c1-34)" "$(echo "$size / 1000000" | bc -l)"
    for i in "${!operations[@]}"; do
        read -r format options <<<"${operations[$i]}"
        start=$(now)
        # shellcheck disable=SC2086
        "$convert" "$format" "$photo" "$out/target.$format" $options $old >/dev/null || echo "FAILED $photo $format" >&2
        ms=$(( ($(now) - start) / 1000000 ))
        totals[i]=$(( ${totals[i]:-0} + ms ))
        printf ' %10d' "$ms"
    done
    printf '\n'
done
printf '%-34s %8.1fM' "total ($files files)" "$(echo "$megapixels / 1000000" | bc -l)"
for i in "${!operations[@]}"; do printf ' %10d' "${totals[i]}"; done
printf '\n%-34s %9s' "mean per file" ""
for i in "${!operations[@]}"; do printf ' %10d' $(( totals[i] / (files > 0 ? files : 1) )); done
printf '\n'
