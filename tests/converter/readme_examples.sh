#!/usr/bin/env bash
# Runs the varnel-convert examples of the README as they are written there (the indented command
# lines of its varnel-convert section, comments after "#" left off), in a folder holding the
# pictures they name, with the program under test first on PATH: every example must end with
# status 0.
# Usage: readme_examples.sh VARNEL_CONVERT README
set -euo pipefail
convert=$(realpath "$1") readme=$(realpath "$2")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/photos" "$work/phone" "$work/small" "$work/out" "$work/big"
ln -s "$convert" "$work/bin/varnel-convert"
export PATH="$work/bin:$PATH"
cd "$work"

# The pictures: a BMP drawn here, and the others converted from it.
/usr/bin/python3 - <<'PY'
import struct
w, h = 64, 48
rows = []
for y in range(h):
    row = b"".join(bytes(((x * 4) % 256, (y * 5) % 256, 128)) for x in range(w))
    rows.append(row + b"\0" * ((4 - len(row) % 4) % 4))
data = b"".join(reversed(rows))
header = b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54)
header += struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
for name in ("photos/a.bmp", "photos/b.bmp"):
    open(name, "wb").write(header + data)
PY
varnel-convert jpeg photos/a.bmp photo.jpg >/dev/null 2>&1
varnel-convert jpeg photos/a.bmp photos/c.jpg >/dev/null 2>&1
varnel-convert avif photos/b.bmp phone/p.heic >/dev/null 2>&1  # read by its content
ls photos/* > list.txt

failures=0
examples=0
while IFS= read -r line; do
  command=${line%%  #*}
  examples=$((examples + 1))
  set +e
  output=$(bash -c "$command" 2>&1)
  status=$?
  set -e
  if [ $status -ne 0 ]; then
    echo "FAIL (status $status): $command"
    echo "$output" | sed 's/^/    /'
    failures=$((failures + 1))
  fi
done < <(awk '/^## varnel-convert/ { on = 1; next } /^## / { on = 0 }
              on && /^    (varnel-convert|find) / { sub(/^    /, ""); print }' "$readme")

[ $examples -gt 0 ] || { echo "FAIL: no examples found in $readme"; exit 1; }
[ $failures -eq 0 ] || exit 1
echo "$examples README examples ran as written"
