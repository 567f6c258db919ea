#!/usr/bin/env bash
# ./run must build the program and the demo app folder without any test: on a
# loaded machine the tests alone cost most of the build.
set -euo pipefail
QUILLON_ROOT=$1
build=$2
. "$QUILLON_ROOT/setup/common.sh"

commands=$(ninja -C "$build" -t commands "${QUILLON_RUN_TARGETS[@]}")
# The checkout and the build folder may lie anywhere, also under a folder
# named tests: only the paths inside them count.
commands=${commands//"$build"/<build>}
commands=${commands//"$QUILLON_ROOT"/<source>}
for wanted in "-o bin/quillon " "quillon-demodata --resources"; do
    if ! grep -q -- "$wanted" <<<"$commands"; then
        echo "FAIL: ./run's targets do not build $wanted" >&2
        exit 1
    fi
done
if grep -q -- "tests/" <<<"$commands"; then
    echo "FAIL: ./run's targets build tests:" >&2
    grep -- "tests/" <<<"$commands" | head -5 >&2
    exit 1
fi
echo "PASS: ./run builds $(wc -l <<<"$commands") steps, no test"
