#!/usr/bin/env bash
# Installs what the build needs, builds the sanitizer test configuration and runs every test.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$top"

tools/bootstrap.sh

build="$top/build/test"
cmake -S "$top" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DVIREON_SANITIZE=ON
cmake --build "$build" -j "$(nproc)"

# GUI tests run headless and never touch the user's real profile.
export QT_QPA_PLATFORM=offscreen
XDG_CONFIG_HOME=$(mktemp -d)
export XDG_CONFIG_HOME
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT
export ASAN_OPTIONS=detect_leaks=1
# No test depends on a sound server: every sound plays on the silent device.
export VIREON_SOUND=silent
export UBSAN_OPTIONS=print_stacktrace=1

ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
