#!/usr/bin/env bash
# Builds the thread-heavy test programs with ThreadSanitizer in a folder of their own
# (build/tsan; the test configuration uses AddressSanitizer, and the two do not mix) and runs
# the texture loader's, the kva_base event's, the 3D view's, the galleries' and the sound
# service's threaded tests, repeated to shake out rare orders.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
build="$top/build/tsan"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_C_FLAGS="-fsanitize=thread" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread"
cmake --build "$build" -j "${JOBS:-8}" --target model_tests base_tests worldview_tests gallery_tests platform_tests softrast

export TSAN_OPTIONS="suppressions=$top/tests/sanitizers/tsan.supp halt_on_error=1"
"$build/bin/base_tests" --gtest_filter='Event*:ThreadPriority*:PathLookup*' --gtest_repeat="${REPEAT:-10}"
"$build/bin/model_tests" --gtest_filter='TextureLoader*:TextureFileResolver*' --gtest_repeat="${REPEAT:-10}"
QT_QPA_PLATFORM=offscreen "$build/bin/worldview_tests" --gtest_filter='WorldViewThread*' --gtest_repeat="${REPEAT:-10}"
# The gallery workers: scans, watches, preview builds and the animation against the window's
# drawing, settings changes and stops (the end-to-end test drives them on the starter content).
QT_QPA_PLATFORM=offscreen "$build/bin/gallery_tests" \
  --gtest_filter='PictureGallery*:GalleryWorker*:GalleryCommands*:StarterGalleryEndToEnd*:SceneGallery*' --gtest_repeat="${GALLERY_REPEAT:-3}"
# The sound service: its end timers and FluidSynth's players post from their own threads.
QT_QPA_PLATFORM=offscreen "$build/bin/platform_tests" --gtest_filter='SoundTest*' --gtest_repeat="${REPEAT:-10}"
