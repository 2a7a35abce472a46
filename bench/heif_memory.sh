#!/bin/bash
# Peak memory of varnel-convert against heif-convert on 50-megapixel HEIC photographs (8660 x 5773,
# tiled by heif-enc as phones tile them): 8 and 10 bits, 4:2:0 and 4:4:4, 4:2:0 with alpha. Prints
# a Markdown table of the largest resident set (/usr/bin/time -v), the peak of a memory control
# group where cgroup v1's memory controller is mounted. For benchmarking by hand only: needs vips (libvips-tools), heif-enc and
# heif-convert (libheif-examples); the pictures (about 300 MB) are made once in the work folder.
#
# Usage: bench/heif_memory.sh [--build DIR] [--work DIR] [--cores LIST]
#   --build  build folder holding varnel-convert (default: build/)
#   --work   folder for the pictures and outputs, outside the repository (default /var/tmp/heif-memory)
#   --cores  the processors both programs run on (taskset; default 0-3)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build
work=/var/tmp/heif-memory
cores=0-3
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --cores) cores=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
convert=$(cd "$build" && pwd)/src/converter/varnel-convert
mkdir -p "$work"
cd "$work"

# A photograph-like picture: blurred noise in each channel, 8 and 16 bits, with and without alpha.
if [ ! -f rgb8.png ]; then
  for band in r g b; do
    vips gaussnoise "n$band.v" 8660 5773 --sigma 60 --mean 128
    vips gaussblur "n$band.v" "b$band.v" 3
  done
  vips bandjoin "br.v bg.v bb.v" rgb.v
  vips cast rgb.v rgb8.v uchar
  vips pngsave rgb8.v rgb8.png --compression 1 --strip
  vips colourspace rgb8.v rgb16.v rgb16
  vips pngsave rgb16.v rgb16.png --compression 1 --strip
  vips bandjoin_const rgb8.v rgba8.v 200
  vips pngsave rgba8.v rgba8.png --compression 1 --strip
  vips colourspace rgba8.v rgba16.v rgb16
  vips pngsave rgba16.v rgba16.png --compression 1 --strip
  rm -f ./*.v
fi
make_heic() {  # name source options...
  local name=$1 source=$2
  shift 2
  [ -f "$name.heic" ] || taskset -c "$cores" heif-enc -q 85 "$@" -o "$name.heic" "$source" >/dev/null
}
make_heic 8-420 rgb8.png
make_heic 8-444 rgb8.png -p chroma=444
make_heic 10-420 rgb16.png -b 10
make_heic 10-444 rgb16.png -b 10 -p chroma=444
make_heic 8-420-alpha rgba8.png
make_heic 10-420-alpha rgba16.png -b 10

# Largest resident set in MiB, and the control group's peak in MiB (or "-"), of one command.
cgroups=/sys/fs/cgroup/memory
peak() {
  local group="" rss
  if [ -w "$cgroups" ]; then
    group=$cgroups/heif-memory-$$
    mkdir -p "$group"
  fi
  rss=$(bash -c '[ -n "$1" ] && echo $$ > "$1/cgroup.procs"; shift; exec /usr/bin/time -v "$@"' \
    _ "$group" taskset -c "$cores" "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ {print $2}')
  if [ -n "$group" ]; then
    echo "$((rss / 1024)) $(($(cat "$group/memory.max_usage_in_bytes") / 1048576))"
    rmdir "$group"
  else
    echo "$((rss / 1024)) -"
  fi
}

echo "| HEIC | heif-convert → JPEG | ours → JPEG | ours → PNG | ours / heif-convert |"
echo "|---|---:|---:|---:|---:|"
for name in 8-420 8-444 10-420 10-444 8-420-alpha 10-420-alpha; do
  read -r theirs theirsGroup < <(peak heif-convert "$name.heic" "$work/theirs.jpg")
  read -r jpeg jpegGroup < <(peak "$convert" jpeg "$name.heic" "$work/ours.jpg")
  read -r png pngGroup < <(peak "$convert" png "$name.heic" "$work/ours.png")
  larger=$((jpeg > png ? jpeg : png))
  ratio=$(awk -v a="$larger" -v b="$theirs" 'BEGIN {printf "%.2f", a / b}')
  echo "| $name | $theirs ($theirsGroup) | $jpeg ($jpegGroup) | $png ($pngGroup) | $ratio |"
done
echo
echo "MiB; in brackets the peak of a memory control group holding the command alone."
