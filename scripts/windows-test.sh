#!/usr/bin/env bash
# Builds the Windows tool with Debian's MinGW-w64 cross compilers for 64-bit and for 32-bit Windows,
# runs each build's test suite under Wine and zips the program folders. Installs what is missing. Exits
# non-zero on any failure.
#   scripts/windows-test.sh     both builds with the dialogs: build-win/quillix/ (64-bit) and
#                               build-win/quillix-i686/ (32-bit); each suite runs under Wine, the
#                               dialogs on an Xvfb display of their own, screenshots in
#                               build-win/screenshots/ and build-win/screenshots-i686/. The zips:
#                               build-win/quillix-<version>-win64.zip and build-win/quillix-<version>-win32.zip
set -euo pipefail
source "$(dirname "$0")/setup.sh"

# Wine for 32-bit Windows programs (wine32) is a package of the i386 architecture, which dpkg must know
# before apt-get can find it.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    echo "Adding the i386 architecture to dpkg (for wine32)"
    $sudo dpkg --add-architecture i386
fi
quillix_install_packages cmake make ccache g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine64 wine32:i386 \
    googletest libcli11-dev nlohmann-json3-dev qt6-base-dev-tools xvfb xauth libsqlite3-dev dpkg-dev tcl wixl

win_dir=$QUILLIX_ROOT/build-win
jobs=$(nproc)
[ "$jobs" -gt 2 ] && jobs=2

# build_googletest TOOLCHAIN PREFIX: GoogleTest for the cross target, from Debian's sources; built once
# per build-win/.
build_googletest() {
    local toolchain=$1 prefix=$2
    [ -f "$prefix/lib/cmake/GTest/GTestConfig.cmake" ] && return 0
    cmake -S /usr/src/googletest -B "$prefix-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "${QUILLIX_CCACHE_ARGS[@]}"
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

# Qt for Windows (MinGW), one tree per processor, unpacked once per machine into the cache folder,
# outside the work tree: from the shared toolchain archive when it is at hand (QUILLIX_QT_MINGW_ARCHIVE
# for 64-bit, QUILLIX_QT_MINGW_I686_ARCHIVE for 32-bit, or ../shared/toolchains/ beside the checkout),
# built from Debian's Qt sources by scripts/build-qt6-mingw.sh otherwise. Its build tools (moc, uic,
# rcc) are the build machine's, from qt6-base-dev-tools of the same version.
qt_version=6.4.2
qt_cache=${XDG_CACHE_HOME:-$HOME/.cache}/quillix
checkout=$(git -C "$QUILLIX_ROOT" rev-parse --path-format=absolute --git-common-dir 2>/dev/null || true)
# qt_for ARCH ARCHIVE_OVERRIDE: unpacks (or builds) Qt for ARCH (x86_64, i686) when it is not in the
# cache yet; sets qt_dir to its tree.
qt_for() {
    local arch=$1 override=$2 archive_name tree archive="" candidate
    archive_name=qt6-mingw-$arch-$qt_version.tar.xz
    # The 64-bit tree keeps the folder name it had before there were two.
    tree=$qt_cache/qt6-mingw-$qt_version
    [ "$arch" = x86_64 ] || tree=$qt_cache/qt6-mingw-$arch-$qt_version
    qt_dir=$tree/qt6-mingw
    [ -f "$qt_dir/lib/cmake/Qt6/Qt6Config.cmake" ] && return 0
    for candidate in "$override" "$QUILLIX_ROOT/../shared/toolchains/$archive_name" \
        ${checkout:+"$checkout/../../shared/toolchains/$archive_name"}; do
        if [ -n "$candidate" ] && [ -f "$candidate" ]; then
            archive=$candidate
            break
        fi
    done
    if [ -z "$archive" ]; then
        echo "Building Qt $qt_version for $arch Windows (once per machine) in $qt_cache/qt6-mingw-$arch-build"
        "$QUILLIX_ROOT/scripts/build-qt6-mingw.sh" --arch "$arch" "$qt_cache/qt6-mingw-$arch-build"
        archive=$qt_cache/qt6-mingw-$arch-build/$archive_name
    fi
    echo "Unpacking $archive into $qt_cache"
    rm -rf "$tree.part"
    mkdir -p "$tree.part"
    tar xJf "$archive" -C "$tree.part"
    rm -rf "$tree"
    mv "$tree.part" "$tree"
}
qt_for x86_64 "${QUILLIX_QT_MINGW_ARCHIVE:-}"
qt_x86_64=$qt_dir
qt_for i686 "${QUILLIX_QT_MINGW_I686_ARCHIVE:-}"
qt_i686=$qt_dir

# SQLite for Windows (the history), built once per machine into the cache folder from Debian's source
# package of the version the Linux build uses, for both processors.
sqlite_version=$(dpkg-query -W -f='${source:Version}' libsqlite3-dev)
sqlite_dir=$qt_cache/sqlite3-mingw-$sqlite_version
if [ ! -f "$sqlite_dir/i686/lib/libsqlite3.a" ]; then
    echo "Building SQLite $sqlite_version for Windows (once per machine) in $sqlite_dir"
    "$QUILLIX_ROOT/scripts/build-sqlite-mingw.sh" "$sqlite_dir"
fi

build_googletest "$QUILLIX_ROOT/cmake/mingw-w64-x86_64.cmake" "$win_dir/googletest"
build_googletest "$QUILLIX_ROOT/cmake/mingw-w64-i686.cmake" "$win_dir/googletest-i686"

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
start_wine() {
    # A server left running for this prefix (an earlier run stopped halfway, a manual test) would make
    # the new one refuse to start.
    stop_wine
    /usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1
    /usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1
}
stop_wine() {
    /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
    /usr/lib/wine/wineserver -w >/dev/null 2>&1 || true
}
xvfb_pid=""
stop_all() {
    stop_wine
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
}
start_wine
trap stop_all EXIT

# 32-bit Windows programs run under Wine's 32-bit loader, which needs wine32 and a kernel that executes
# 32-bit code. A program that prints a line shows that both are there; without them the 32-bit suite
# cannot run, and the script says so and fails.
probe_dir=$win_dir/probe-i686
mkdir -p "$probe_dir"
printf '#include <stdio.h>\nint main(void) { puts("32-bit program ran"); return 0; }\n' >"$probe_dir/probe.c"
i686-w64-mingw32-gcc-posix -o "$probe_dir/probe.exe" "$probe_dir/probe.c"
if ! timeout 120 /usr/lib/wine/wine "$probe_dir/probe.exe" </dev/null 2>/dev/null | grep -q '32-bit program ran'; then
    echo "32-bit Windows: /usr/lib/wine/wine does not run a 32-bit program here (is wine32:i386 installed," \
        "does the kernel run 32-bit code?); the 32-bit suite cannot run" >&2
    exit 1
fi

# Both builds with the dialogs. The 32-bit program folder also holds the 64-bit build's driver-update
# tool (64bitrelease/, which a 32-bit tool runs on 64-bit Windows), so the 64-bit build comes first.
common_args=(-DQUILLIX_HEADER_ONLY_INCLUDE="$header_only" -DQUILLIX_GUI=ON -DQT_HOST_PATH=/usr
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
quillix_configure windows "$win_dir/quillix" "${common_args[@]}" \
    -DCMAKE_PREFIX_PATH="$win_dir/googletest;$qt_x86_64" -DQUILLIX_SCREENSHOT_DIR="$win_dir/screenshots" \
    -DSQLite3_INCLUDE_DIR="$sqlite_dir/include" -DSQLite3_LIBRARY="$sqlite_dir/x86_64/lib/libsqlite3.a"
cmake --build "$win_dir/quillix" -j "$jobs"
quillix_configure windows-i686 "$win_dir/quillix-i686" "${common_args[@]}" \
    -DCMAKE_PREFIX_PATH="$win_dir/googletest-i686;$qt_i686" -DQUILLIX_SCREENSHOT_DIR="$win_dir/screenshots-i686" \
    -DSQLite3_INCLUDE_DIR="$sqlite_dir/include" -DSQLite3_LIBRARY="$sqlite_dir/i686/lib/libsqlite3.a" \
    -DQUILLIX_UDRVUP_64BIT="$win_dir/quillix/dist/32bitrelease/udrvup.exe"
cmake --build "$win_dir/quillix-i686" -j "$jobs"

# A test that fails is run up to twice more: Wine now and then fails to start a process at all (the
# test ends at once, without output). A test that fails three times fails the run. (CTest 3.25 leaves
# out a test preset's repetition, so it is given here.)
repeat=(--repeat until-pass:3)

# Everything but the dialogs first, without a display.
quillix_test windows "$win_dir/quillix" -j "$jobs" "${repeat[@]}" -LE dialogs
quillix_test windows-i686 "$win_dir/quillix-i686" -j "$jobs" "${repeat[@]}" -LE dialogs

# The dialogs draw with Qt's windows platform on an X display of their own: the first free number from
# :90 on, with a cookie of its own. The Wine processes are started again with that display.
display=""
xauthority=$win_dir/Xauthority
for number in $(seq 90 139); do
    [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ] && continue
    rm -f "$xauthority"
    xauth -q -f "$xauthority" add ":$number" . "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
    Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp -auth "$xauthority" </dev/null \
        >"$win_dir/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -e "/tmp/.X11-unix/X$number" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -e "/tmp/.X11-unix/X$number" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
        display=:$number
        break
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
done
[ -n "$display" ] || { echo "No X display could be started for the dialog tests" >&2; exit 1; }
echo "Dialog tests on Xvfb display $display (process $xvfb_pid)"
export XAUTHORITY=$xauthority QUILLIX_UI_DISPLAY=$display
stop_wine
DISPLAY=$display start_wine
rm -rf "$win_dir/screenshots" "$win_dir/screenshots-i686"
quillix_test windows "$win_dir/quillix" -j "$jobs" "${repeat[@]}" -L dialogs
quillix_test windows-i686 "$win_dir/quillix-i686" -j "$jobs" "${repeat[@]}" -L dialogs
stop_all
xvfb_pid=""
unset XAUTHORITY QUILLIX_UI_DISPLAY

zip_program_folder "$win_dir/quillix" win64
zip_program_folder "$win_dir/quillix-i686" win32

# The installers, one per build (scripts/make-msi.sh), each installed over an earlier version of itself,
# run and removed under Wine, in the test prefix. Wine's menu builder stays off, so the Start-menu entry
# lands in the prefix only, never among the build machine's own menus.
export WINEDLLOVERRIDES=winemenubuilder.exe=d
start_wine
wine64=/usr/lib/wine/wine64
windows_path() { "$wine64" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
unix_path() { "$wine64" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
windows_variable() { "$wine64" cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
# installed_versions LOADER PRODUCT: the DisplayVersion of every installed product named PRODUCT, as the
# list of installed programs of that loader's kind (32- or 64-bit) shows them, one a line.
installed_versions() {
    local loader=$1 product=$2
    "$loader" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' |
        awk -v product="$product" '
            /^HKEY/ { name = ""; version = "" }
            $1 == "DisplayName" { sub(/^ *DisplayName +REG_SZ +/, ""); name = $0 }
            $1 == "DisplayVersion" { version = $3 }
            name == product && version != "" { print version; name = "" }'
}
# check_msi BUILD_DIR ARCH SUFFIX LOADER PROGRAM_FILES_VARIABLE PRODUCT
check_msi() {
    local build_dir=$1 arch=$2 suffix=$3 loader=$4 program_files_variable=$5 product=$6
    local version msi earlier folder unix_folder state menu_entries dump listing
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
    msi=$win_dir/quillix-$version-$suffix.msi
    earlier=$win_dir/msi-test/quillix-0.9.0-$suffix.msi
    "$QUILLIX_ROOT/scripts/make-msi.sh" "$build_dir" "$arch" "$msi"
    "$QUILLIX_ROOT/scripts/make-msi.sh" "$build_dir" "$arch" "$earlier" 0.9.0
    folder="$(windows_variable "$program_files_variable")\Quillix"
    unix_folder=$(unix_path "$folder")
    state=$(unix_path "$(windows_variable LOCALAPPDATA)\Quillix")
    # The Start menu of every user; Wine puts a machine-wide installation's entry into the installing
    # user's.
    menu_entries=("$(unix_path "$(windows_variable ProgramData)\Microsoft\Windows\Start Menu\Programs\\$product.lnk")"
        "$(unix_path "$(windows_variable APPDATA)\Microsoft\Windows\Start Menu\Programs\\$product.lnk")")
    rm -rf "$state"

    # An earlier version, then this one over it: one product is left, of this version.
    "$wine64" msiexec /i "$(windows_path "$earlier")" /qn
    [ "$(installed_versions "$loader" "$product")" = 0.9.0 ] || { echo "$suffix installer: 0.9.0 is not listed as installed" >&2; return 1; }
    "$wine64" msiexec /i "$(windows_path "$msi")" /qn
    [ "$(installed_versions "$loader" "$product")" = "$version" ] ||
        { echo "$suffix installer: not exactly $version listed after the upgrade: $(installed_versions "$loader" "$product")" >&2; return 1; }
    [ -f "$unix_folder/quillix.exe" ] && [ -f "$unix_folder/quillix-installed.txt" ] ||
        { echo "$suffix installer: $folder is not there" >&2; return 1; }
    [ -f "${menu_entries[0]}" ] || [ -f "${menu_entries[1]}" ] ||
        { echo "$suffix installer: no Start-menu entry $product" >&2; return 1; }

    # The installed tool dumps the simulated reader; quillix-history lists the record, from the user's
    # state folder.
    dump=$win_dir/msi-test/dump-$suffix.bin
    rm -f "$dump"
    "$loader" "$folder\quillix.exe" -r "$(windows_path "$dump")" ||
        { echo "$suffix installer: the installed quillix.exe -r failed" >&2; return 1; }
    [ -s "$dump" ] || { echo "$suffix installer: quillix.exe -r wrote no dump" >&2; return 1; }
    listing=$("$loader" "$folder\quillix-history.exe" | tr -d '\r')
    echo "$listing"
    grep -q ' read ' <<<"$listing" && [ -f "$state/history.db" ] ||
        { echo "$suffix installer: quillix-history.exe lists no read from $state/history.db" >&2; return 1; }

    # Removed: nothing of it is left but the user's state folder.
    "$wine64" msiexec /x "$(windows_path "$msi")" /qn
    [ -z "$(installed_versions "$loader" "$product")" ] || { echo "$suffix installer: still listed after removal" >&2; return 1; }
    [ ! -e "$unix_folder" ] && [ ! -e "${menu_entries[0]}" ] && [ ! -e "${menu_entries[1]}" ] ||
        { echo "$suffix installer: $folder or its Start-menu entry is left after removal" >&2; return 1; }
    ! "$loader" reg query 'HKLM\Software\Quillix' >/dev/null 2>&1 ||
        { echo "$suffix installer: its registry key is left after removal" >&2; return 1; }
    [ -f "$state/history.db" ] || { echo "$suffix installer: the removal took the user's state folder" >&2; return 1; }
    echo "Windows installer ($suffix) installed, upgraded, ran and removed under Wine: $msi"
}
check_msi "$win_dir/quillix" x64 win64 "$wine64" ProgramFiles "Quillix"
check_msi "$win_dir/quillix-i686" x86 win32 /usr/lib/wine/wine "ProgramFiles(x86)" "Quillix (32-bit)"
stop_wine
