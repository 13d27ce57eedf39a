#!/usr/bin/env bash
# Configures (once) and builds the whole tree into build/ (RelWithDebInfo).
# Both README commands go through here, so either reuses the other's work.
# NORVO_SANITIZE=address,undefined builds with those sanitizers instead (into
# build-asan/ unless NORVO_BUILD_DIR names another folder).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sanitize="${NORVO_SANITIZE:-}"
if [ -n "$sanitize" ]; then
    build="${NORVO_BUILD_DIR:-$root/build-asan}"
else
    build="${NORVO_BUILD_DIR:-$root/build}"
fi

if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DNORVO_SANITIZE=$sanitize"
fi
cmake --build "$build" --parallel "$(nproc)"
