#!/usr/bin/env bash
# Builds the Debian package (cpack -G DEB) into a temporary folder and checks
# it: compressed manual pages, the copyright file and the changelog, the run-time
# dependencies that the binaries do not show, description lines of at most 80
# characters; then lintian's verdict, where lintian is installed: no error and
# no warning (exit 77, skipped, where it is not), and for a build made with
# Debian's hardening flags (scripts/package) no hardening tag either.
# Usage: package_test.sh CPACK BUILD_DIR full|converter-only hardened|plain
set -euo pipefail
cpack=$1 build=$2 kind=$3 hardening=${4:-plain}

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/*.deb)

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
has() { grep -qx "./$1" <<<"$files" || fail "missing /$1"; }
has usr/share/doc/varnel/copyright
has usr/share/doc/varnel/changelog.gz
has usr/share/man/man1/varnel-convert.1.gz
if [ "$kind" = full ]; then
  has usr/share/man/man1/varnel.1.gz
  dpkg-deb -f "$deb" Depends | grep -q 'qt6-translations-l10n' ||
    fail "Depends lacks Qt's translations: $(dpkg-deb -f "$deb" Depends)"
fi
! grep -E '^\./usr/share/man/.*\.[0-9]$' <<<"$files" || fail "uncompressed manual page"
dpkg-deb -f "$deb" Description | awk 'length > 80 { bad = 1; print "FAIL: long line: " $0 } END { exit bad }' ||
  failures=$((failures + 1))

if ! command -v lintian >/dev/null; then
  [ $failures -eq 0 ] || exit 1
  echo "lintian not installed (apt-get install lintian); the package's contents were checked"
  exit 77
fi
# Errors and warnings fail; informational tags are advice.
if ! lintian --allow-root --fail-on error,warning -I "$deb" >"$out/lintian.log" 2>&1; then
  cat "$out/lintian.log"
  fail "lintian reports errors or warnings"
fi
if [ "$hardening" = hardened ] && grep ': hardening-' "$out/lintian.log"; then
  fail "built with the hardening flags, yet lintian finds hardening missing"
fi
[ $failures -eq 0 ] || exit 1
echo "package passes lintian"
