#!/usr/bin/env bash
# Checks ./run, ./test and scripts/build in a copy of the repository whose
# setup, cmake, ctest and program are stand-ins that log their calls:
# - ./run without a display says so and exits 2 before installing or building;
# - with one, it builds only the program, in build/ (where ./test builds), lets
#   the build's progress through, and starts the program with its arguments;
# - a failed build starts nothing;
# - scripts/build configures once and passes --target on.
# Usage: run_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
top="$work/repo"
mkdir -p "$top/scripts" "$work/bin"
cp "$source_dir/run" "$source_dir/test" "$top/"
cp "$source_dir/scripts/build" "$top/scripts/"
log="$work/log"

stub() {  # stub PATH LINES...: an executable that logs its name and arguments
  local path=$1
  shift
  mkdir -p "$(dirname "$path")"
  {
    echo '#!/usr/bin/env bash'
    echo "echo \"$(basename "$path") \$*\" >>'$log'"
    printf '%s\n' "$@"
  } >"$path"
  chmod +x "$path"
}
stub "$top/scripts/setup"
# cmake: configuring writes build.ninja; building prints progress (or fails).
stub "$work/bin/cmake" \
  'if [ "$1" = -B ] || [ "$3" = -B ]; then mkdir -p "$4"; touch "$4/build.ninja"; exit 0; fi' \
  '[ -n "${FAIL_BUILD:-}" ] && { echo "FAILED: step"; exit 1; }' \
  'mkdir -p "$2/src/app"' \
  "printf '#!/bin/sh\necho \"varnel \$*\" >>$log\n' >\"\$2/src/app/varnel\"; chmod +x \"\$2/src/app/varnel\"" \
  'echo "[1/2] Building CXX object main.cpp.o"; echo "[2/2] Linking CXX executable varnel"'
stub "$work/bin/ctest"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# run_with ENV...: runs ./run with a clean environment plus ENV; sets out, err, status.
run_with() {
  : >"$log"
  set +e
  out=$(env -i PATH="$work/bin:$PATH" HOME="$work" "$@" "$top/run" one "two words" 2>"$work/err")
  status=$?
  set -e
  err=$(cat "$work/err")
}

for display in "" "QT_QPA_PLATFORM=xcb" "QT_QPA_PLATFORM=xcb:foo"; do
  run_with $display
  [ $status -eq 2 ] || fail "no display ($display): exit $status"
  [[ $err == *"no display"* ]] || fail "no display ($display): says: $err"
  [ ! -s "$log" ] || fail "no display ($display): worked first: $(cat "$log")"
done

nproc=$(nproc)
run_with DISPLAY=:7
[ $status -eq 0 ] || fail "with a display: exit $status: $err"
expected="setup 
cmake -S $top -B $top/build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build $top/build -j$nproc --target varnel
varnel one two words"
[ "$(cat "$log")" = "$expected" ] || fail "first start called:
$(cat "$log")
expected:
$expected"
[[ $out == *"[1/2] Building CXX object"*"[2/2] Linking"* ]] || fail "build progress not shown: $out"
[[ $out == *"run: building Varnel"* ]] || fail "first build not announced: $out"

for other in WAYLAND_DISPLAY=wayland-0 QT_QPA_PLATFORM=offscreen; do
  run_with $other
  [ $status -eq 0 ] || fail "$other: exit $status"
  [ "$(sed -n 2p "$log")" = "cmake --build $top/build -j$nproc --target varnel" ] ||
    fail "$other: not configured once and built: $(cat "$log")"
  [[ $out != *"run: building Varnel"* ]] || fail "$other: built program announced as a first build"
done

rm -rf "$top/build"
run_with DISPLAY=:7 FAIL_BUILD=1
[ $status -ne 0 ] || fail "failed build: exit 0"
! grep -q '^varnel' "$log" || fail "failed build: the program was started"
[[ $out == *"FAILED: step"* ]] || fail "failed build: its output was hidden"

# ./test builds everything in the same folder, then runs the tests there.
: >"$log"
(cd "$work" && env -i PATH="$work/bin:$PATH" HOME="$work" "$top/test" -R x >/dev/null) ||
  fail "./test: exit $?"
grep -qx "cmake --build $top/build -j$nproc" "$log" || fail "./test did not build build/: $(cat "$log")"

[ $failures -eq 0 ] && echo "run, test and scripts/build behave"
[ $failures -eq 0 ]
