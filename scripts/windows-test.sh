#!/usr/bin/env bash
# Builds the Windows tool with Debian's MinGW-w64 cross compilers, runs the test suite under Wine and
# zips the program folders. Installs what is missing. Exits non-zero on any failure.
#   scripts/windows-test.sh     64-bit: build in build-win/quillix/, test, zip;
#                               32-bit: build in build-win/quillix-i686/ (tested only where Wine runs
#                               32-bit programs), zip. The zips: build-win/quillix-<version>-win64.zip
#                               and build-win/quillix-<version>-win32.zip
set -euo pipefail
source "$(dirname "$0")/setup.sh"

quillix_install_packages cmake make ccache g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine64 googletest \
    libcli11-dev nlohmann-json3-dev

win_dir=$QUILLIX_ROOT/build-win
jobs=$(nproc)
[ "$jobs" -gt 2 ] && jobs=2

# build_googletest TOOLCHAIN PREFIX: GoogleTest for the cross target, from Debian's sources; built once
# per build-win/.
build_googletest() {
    local toolchain=$1 prefix=$2
    [ -f "$prefix/lib/cmake/GTest/GTestConfig.cmake" ] && return 0
    cmake -S /usr/src/googletest -B "$prefix-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
    cmake --build "$prefix-build" -j "$jobs"
    cmake --install "$prefix-build"
}

# zip_program_folder BUILD_DIR SUFFIX: installs the program folder of BUILD_DIR into
# build-win/zip/quillix-<version>-SUFFIX/ and zips it as build-win/quillix-<version>-SUFFIX.zip.
zip_program_folder() {
    local build_dir=$1 suffix=$2 version name
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
    name=quillix-$version-$suffix
    rm -rf "$win_dir/zip/$name" "$win_dir/$name.zip"
    cmake --install "$build_dir" --prefix "$win_dir/zip/$name" --strip
    (cd "$win_dir/zip" && cmake -E tar cf "$win_dir/$name.zip" --format=zip "$name")
    echo "Windows program folder ($suffix): $win_dir/$name.zip"
}

build_googletest "$QUILLIX_ROOT/cmake/mingw-w64-x86_64.cmake" "$win_dir/googletest"

# The header-only libraries of quillix-image, alone in a folder of their own: the build machine's other
# headers must not be seen by the cross compiler.
header_only=$win_dir/header-only/include
mkdir -p "$header_only"
cp -r /usr/include/CLI /usr/include/nlohmann "$header_only"/

# Wine keeps its own prefix inside the build folder, quiet and without a display.
export WINEPREFIX=$win_dir/wineprefix
export WINEDEBUG=-all
unset DISPLAY
# The first Wine process creates the prefix; doing that once here keeps the test discovery during the
# build from racing to create it. The prefix reports Windows 10, the system the tool is made for.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    /usr/lib/wine/wine64 wineboot --init
    /usr/lib/wine/wine64 winecfg -v win10
    /usr/lib/wine/wineserver -w
fi
# The Wine server and its services are started here, once, with their output going nowhere. Started by
# a test instead, they would hold that test's output open until the last Wine process ends, and ctest
# would wait for it until the test's time limit.
/usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1
/usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1
trap '/usr/lib/wine/wineserver -k >/dev/null 2>&1 || true' EXIT

# 64-bit Windows: built, tested and zipped.
quillix_configure windows "$win_dir/quillix" -DQUILLIX_HEADER_ONLY_INCLUDE="$header_only"
cmake --build "$win_dir/quillix" -j "$jobs"
# The test preset runs a test that fails once more: under load, Wine now and then fails to start a
# process at all (the test ends at once, without output). A test that fails twice fails the run.
quillix_test windows "$win_dir/quillix" -j "$jobs"
zip_program_folder "$win_dir/quillix" win64

# 32-bit Windows: a program that prints a line tells whether a Wine loader runs 32-bit programs here
# (it needs Debian's wine32 and a kernel that executes 32-bit code). The tests are built and run only
# then; otherwise everything else is built, warnings being errors as always.
probe_dir=$win_dir/probe-i686
mkdir -p "$probe_dir"
printf '#include <stdio.h>\nint main(void) { puts("32-bit program ran"); return 0; }\n' >"$probe_dir/probe.c"
i686-w64-mingw32-gcc-posix -o "$probe_dir/probe.exe" "$probe_dir/probe.c"
wine32=""
for loader in /usr/lib/wine/wine /usr/lib/wine/wine64; do
    if [ -x "$loader" ] && timeout 120 "$loader" "$probe_dir/probe.exe" </dev/null 2>/dev/null |
        grep -q '32-bit program ran'; then
        wine32=$loader
        break
    fi
done
if [ -n "$wine32" ]; then
    echo "32-bit Windows: $wine32 runs 32-bit programs here; building and running the tests."
    build_googletest "$QUILLIX_ROOT/cmake/mingw-w64-i686.cmake" "$win_dir/googletest-i686"
    quillix_configure windows-i686 "$win_dir/quillix-i686" -DQUILLIX_HEADER_ONLY_INCLUDE="$header_only" \
        -DQUILLIX_TESTS=ON -DCMAKE_CROSSCOMPILING_EMULATOR="$wine32"
    cmake --build "$win_dir/quillix-i686" -j "$jobs"
    quillix_test windows-i686 "$win_dir/quillix-i686" -j "$jobs"
else
    echo "32-bit Windows: Wine cannot run 32-bit programs here; building without the tests, which are not run."
    quillix_configure windows-i686 "$win_dir/quillix-i686" -DQUILLIX_HEADER_ONLY_INCLUDE="$header_only" \
        -DQUILLIX_TESTS=OFF
    cmake --build "$win_dir/quillix-i686" -j "$jobs"
fi
zip_program_folder "$win_dir/quillix-i686" win32
