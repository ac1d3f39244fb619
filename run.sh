#!/usr/bin/env bash
# Installs what the build needs, builds the normal configuration in build/run and starts the
# editor with the arguments given (./run.sh [scene.wrl]). The caller's folder is kept, so a
# relative scene path works; the editor's exit code is returned.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

"$top/tools/bootstrap.sh"

build="$top/build/run"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIREON_TESTS=OFF >/dev/null
cmake --build "$build" --target vireon softrast

exec "$build/bin/vireon" "$@"
