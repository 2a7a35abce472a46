#!/usr/bin/env bash
# Installs the build, stripped (--strip), into a temporary prefix and checks the
# installed tree: programs without symbol tables, desktop entry, metainfo, icons
# and manual page; varnel-convert's --help, --version and misuse; the window
# program's --help and --version, and what it says with no display; the
# validators' verdict on the desktop entry and the metainfo (skipped, exit 77,
# where the validators are missing).
# Usage: install_test.sh CMAKE BUILD_DIR APP_ID VERSION full|converter-only
set -euo pipefail
cmake=$1 build=$2 id=$3 version=$4 kind=$5

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" --strip >/dev/null

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
need_file() { [ -f "$prefix/$1" ] || fail "missing $1"; }

# An installed program, stripped of its symbol table.
need_program() {
  [ -x "$prefix/$1" ] || { fail "missing $1"; return 0; }
  ! readelf -S "$prefix/$1" | grep -q '\.symtab' || fail "$1 is not stripped"
}

# Width and height of a PNG file, from its header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $3*256+$4 "x" $7*256+$8}'; }

# A gzip file made with -9n: whole, and with neither a name nor a time stamp.
need_gzip() {
  need_file "$1"
  [ -f "$prefix/$1" ] || return 0
  gzip -t "$prefix/$1" || fail "$1 is not a whole gzip file"
  local flags mtime
  read -r flags mtime < <(od -An -tu1 -j3 -N5 "$prefix/$1" | awk '{print $1, $2+$3+$4+$5}')
  [ $((flags & 8)) -eq 0 ] && [ "$mtime" -eq 0 ] || fail "$1 keeps a name or time stamp"
}

need_program bin/varnel-convert
need_gzip share/man/man1/varnel-convert.1.gz
need_file share/doc/varnel/copyright
need_gzip share/doc/varnel/changelog.gz
[ ! -e "$prefix/share/man/man1/varnel-convert.1" ] || fail "uncompressed manual page"
if [ "$kind" = full ]; then
  need_program bin/varnel
  need_gzip share/man/man1/varnel.1.gz
  need_file "share/applications/$id.desktop"
  need_file "share/metainfo/$id.metainfo.xml"
  need_file "share/icons/hicolor/scalable/apps/$id.svg"
  for size in 16 22 24 32 48 64 128 256; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
    if [ ! -f "$png" ]; then
      fail "missing ${size}x${size} icon"
    elif [ "$(png_size "$png")" != "${size}x${size}" ]; then
      fail "${size}x${size} icon is $(png_size "$png")"
    fi
  done
  desktop="$prefix/share/applications/$id.desktop"
  grep -qx 'Exec=varnel' "$desktop" || fail "Exec is not the bare program"
  grep -qx 'Categories=Graphics;Viewer;' "$desktop" || fail "Categories"
  grep -qx "Icon=$id" "$desktop" || fail "Icon"
  grep -q '^Name\[zh_CN\]=' "$desktop" || fail "no zh_CN name"
fi

# The installed tool: help and version on standard output with exit 0; misuse
# exits 2 with the usage on standard error only.
tool="$prefix/bin/varnel-convert"
for flag in --help -h; do
  out=$("$tool" $flag) || fail "$flag exits $?"
  [[ $out == usage:* ]] || fail "$flag prints: $out"
done
[ "$("$tool" --version)" = "varnel-convert $version" ] || fail "--version prints: $("$tool" --version)"
set +e
out=$("$tool" gif a b 2>"$prefix/stderr")
status=$?
set -e
[ $status -eq 2 ] || fail "misuse exits $status"
[ -z "$out" ] || fail "misuse writes to standard output"
grep -q '^usage:' "$prefix/stderr" || fail "misuse prints no usage on standard error"

# The window program prints its version and help without a display, and says
# how to start it when there is none.
if [ "$kind" = full ]; then
  app="$prefix/bin/varnel"
  nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
  [ "$("${nodisplay[@]}" "$app" --version)" = "varnel $version" ] ||
    fail "varnel --version prints: $("${nodisplay[@]}" "$app" --version 2>&1)"
  out=$("${nodisplay[@]}" "$app" --help) || fail "varnel --help exits $?"
  [[ $out == usage:* ]] || fail "varnel --help prints: $out"
  set +e
  out=$("${nodisplay[@]}" "$app" 2>"$prefix/stderr")
  status=$?
  set -e
  [ $status -eq 2 ] || fail "varnel without a display exits $status"
  grep -q 'desktop session' "$prefix/stderr" && grep -q 'xvfb-run varnel' "$prefix/stderr" ||
    fail "varnel without a display says: $(cat "$prefix/stderr")"
fi

skipped=""
if [ "$kind" = full ]; then
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate"
  else
    skipped+=" desktop-file-validate"
  fi
  if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" ||
      fail "appstreamcli validate"
  else
    skipped+=" appstreamcli"
  fi
fi

[ $failures -eq 0 ] || exit 1
if [ -n "$skipped" ]; then
  echo "validators not installed (scripts/setup installs them):$skipped"
  exit 77
fi
echo "installed tree complete"
