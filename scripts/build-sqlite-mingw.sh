#!/usr/bin/env bash
# Builds SQLite for Windows with Debian's MinGW-w64 cross compilers, from Debian's own sqlite3 source
# package of the version the Linux build links against (libsqlite3-dev), so both systems keep their
# history with the same SQLite. The single-file sqlite3.c is made from the source tree with the build
# machine's tools (configure, make sqlite3.c, which needs tclsh), then compiled by each cross compiler.
# Output, in PREFIX: include/sqlite3.h, x86_64/lib/libsqlite3.a and i686/lib/libsqlite3.a.
#   usage: build-sqlite-mingw.sh PREFIX [WORKDIR]
set -euo pipefail
prefix=${1:?usage: build-sqlite-mingw.sh PREFIX [WORKDIR]}
work=${2:-$prefix.work}
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo

version=$(dpkg-query -W -f='${source:Version}' libsqlite3-dev)
# Source packages need a deb-src entry beside the binary one.
# Either list format: deb822 (debian.sources, Debian 12's default) or the one-line sources.list.
if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
            $sudo tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
    else
        for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
            if [ -f "$list" ]; then sed -n 's/^deb \(.*\)$/deb-src \1/p' "$list"; fi
        done | $sudo tee /etc/apt/sources.list.d/debian-src.list >/dev/null
    fi
    $sudo apt-get update
fi

rm -rf "$work"
mkdir -p "$work"
cd "$work"
# Unpacked with Debian's patches applied (dpkg-source, from dpkg-dev).
apt-get source "sqlite3=$version"
src=$(find . -mindepth 1 -maxdepth 1 -type d -name 'sqlite3-*' | head -n1)
[ -n "$src" ] || { echo "apt-get source sqlite3=$version left no source tree" >&2; exit 1; }
mkdir amalgamation
(cd amalgamation && "../$src/configure" >configure.log && make sqlite3.c >make.log)

# Thread-safe (one connection is shared by the worker and the dialogs, the default); no extension
# loading (the history never loads one).
cflags=(-O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION)
for arch in x86_64 i686; do
    mkdir -p "$work/$arch"
    "$arch-w64-mingw32-gcc-posix" "${cflags[@]}" -c amalgamation/sqlite3.c -o "$work/$arch/sqlite3.o"
    "$arch-w64-mingw32-ar" rcs "$work/$arch/libsqlite3.a" "$work/$arch/sqlite3.o"
done

# Into place all at once, so a PREFIX that exists is complete.
rm -rf "$prefix.part"
mkdir -p "$prefix.part/include"
cp amalgamation/sqlite3.h amalgamation/sqlite3ext.h "$prefix.part/include/"
for arch in x86_64 i686; do
    mkdir -p "$prefix.part/$arch/lib"
    cp "$work/$arch/libsqlite3.a" "$prefix.part/$arch/lib/"
done
echo "$version" >"$prefix.part/debian-version"
rm -rf "$prefix"
mv "$prefix.part" "$prefix"
rm -rf "$work"
echo "SQLite $version for MinGW-w64: $prefix"
