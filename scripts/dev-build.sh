#!/usr/bin/env bash
# Builds the program into a build directory of its own (build/NAME), so that
# several working copies of the tree can be built and tested side by side:
#   scripts/dev-build.sh NAME            view layer and program
#   KELVORIN_PROGRAM=build/NAME/native/kelvorin scripts/e2e.sh tests/e2e/x.e2e.ts
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:?usage: scripts/dev-build.sh NAME}
out=build/$name
npx vite build --logLevel warn --outDir "$PWD/$out/view" --emptyOutDir
if [ ! -f "$out/native/CMakeCache.txt" ]; then
  cmake -S . -B "$out/native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVORIN_VIEW_DIR="$PWD/$out/view" > /dev/null
fi
cmake --build "$out/native" -j"${JOBS:-4}"
