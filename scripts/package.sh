#!/usr/bin/env bash
# Builds the Debian package norvo_<version>_amd64.deb from the install step
# (CPack, its dependencies on shared libraries computed by dpkg-shlibdeps)
# into the build folder (or $NORVO_PACKAGE_DIR), checks it with lintian, when
# lintian is there, and writes lintian's report beside it (lintian.txt).
# Prints the path of the package.
#
# The programs of the package are built in their own folder, build-package/,
# with the compiler and linker flags of dpkg-buildflags (the hardening of a
# Debian package) and without tests or benchmarks, so that the build/ of the
# README commands keeps its flags and its ccache hits. $NORVO_BUILD_DIR names
# another build folder instead, used with the flags it was configured with.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${NORVO_BUILD_DIR:-$root/build-package}"
if [ ! -f "$build/build.ninja" ]; then
    (
        cd "$root"
        eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
        # CMake takes no CPPFLAGS (_FORTIFY_SOURCE): they go with the compile flags.
        CFLAGS="$CPPFLAGS $CFLAGS" CXXFLAGS="$CPPFLAGS $CXXFLAGS" LDFLAGS="$LDFLAGS" \
            cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DNORVO_BUILD_TESTS=OFF -DNORVO_BUILD_BENCH=OFF >&2
    )
fi
cmake --build "$build" --parallel "$(nproc)" >&2
out="${NORVO_PACKAGE_DIR:-$build/package}"
# The package's own staging folder, so that two runs never share one.
(cd "$build" && cpack -G DEB -B "$out" >&2)
deb="$(ls -t "$out"/norvo_*_amd64.deb | head -n 1)"
if command -v lintian >/dev/null 2>&1; then
    # Errors fail the package; warnings too when it was built with the
    # package's flags (another build folder lacks the hardening).
    fail_on=error
    grep -q '^CMAKE_CXX_FLAGS:STRING=.*_FORTIFY_SOURCE' "$build/CMakeCache.txt" && fail_on=error,warning
    rc=0
    lintian -I -E --pedantic --fail-on "$fail_on" "$deb" >"$out/lintian.txt" 2>&1 || rc=$?
    cat "$out/lintian.txt" >&2
    [ "$rc" -eq 0 ] || exit "$rc"
fi
echo "$deb"
