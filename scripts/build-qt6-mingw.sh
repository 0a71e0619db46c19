#!/usr/bin/env bash
# Builds Qt 6 (Core, Gui, Widgets, Test; platform plugins windows, offscreen, minimal; Windows styles)
# for 64-bit or 32-bit Windows with Debian's MinGW-w64 cross compilers, from Debian's own qt6-base
# source package, so that the Qt dialogs can be cross-built for Windows. About 25 minutes on 2 cores.
# Output: qt6-mingw-<arch>-<version>.tar.xz in WORKDIR (unpacks to qt6-mingw/, about 80 MB;
# configure with <unpacked>/qt6-mingw/bin/qt-cmake, which needs the host tools of Debian's
# qt6-base-dev-tools of the same version).
#   usage: build-qt6-mingw.sh [--arch x86_64|i686] [WORKDIR]     (default x86_64)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
arch=x86_64
if [ "${1:-}" = --arch ]; then
  arch=${2:-}
  shift 2
fi
case $arch in
x86_64) compiler=g++-mingw-w64-x86-64-posix ;;
i686) compiler=g++-mingw-w64-i686-posix ;;
*) echo "usage: $0 [--arch x86_64|i686] [WORKDIR]" >&2; exit 2 ;;
esac
# The toolchain file Qt is built with (Qt's own, plain: no static runtime, no Wine).
toolchain=$here/../cmake/qt6-mingw-$arch-toolchain.cmake
work=${1:-$PWD/qt6-mingw-$arch-work}
mkdir -p "$work"; cd "$work"
pkgs=($compiler ninja-build cmake dpkg-dev qt6-base-dev qt6-base-dev-tools)
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${pkgs[@]}"
# Source packages need a deb-src entry beside the binary one.
if ! grep -rqs 'deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > /etc/apt/sources.list.d/debian-src.sources
  apt-get update
fi
apt-get source --download-only qt6-base
tar xf qt6-base_*.orig.tar.xz
src=$(ls -d qtbase-everywhere-src-*/ | head -n1); src=${src%/}
version=${src#qtbase-everywhere-src-}
# Debian's source drops the tablet (wintab) header, so tablet events are off; with OpenGL off the
# Windows platform plugin still refers to the dynamic-GL context in one place: guard it.
sed -i 's/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' \
  "$src/src/plugins/platforms/windows/qwindowswindow.cpp"
cmake -G Ninja -S "$src" -B build \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_INSTALL_PREFIX="$work/qt6-mingw" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF \
  -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_printsupport=OFF -DFEATURE_testlib=ON \
  -DFEATURE_tabletevent=OFF \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_freetype=OFF \
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
  -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF
jobs=$(nproc)
[ "$jobs" -gt 2 ] && jobs=2
cmake --build build --parallel "$jobs"
cmake --install build
# Make the installed tree relocatable: the Qt toolchain file chain-loads the MinGW toolchain file
# from inside the tree instead of from this build's absolute path.
cp "$toolchain" "qt6-mingw/mingw-w64-$arch-toolchain.cmake"
sed -i "s|^set(__qt_initially_configured_toolchain_file \".*\")\$|set(__qt_initially_configured_toolchain_file \"\${CMAKE_CURRENT_LIST_DIR}/../../../mingw-w64-$arch-toolchain.cmake\")|" \
  qt6-mingw/lib/cmake/Qt6/qt.toolchain.cmake
tar cJf "qt6-mingw-$arch-$version.tar.xz" qt6-mingw
echo "$work/qt6-mingw-$arch-$version.tar.xz"
