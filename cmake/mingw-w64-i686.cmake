# Cross-compiles for 32-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-i686-posix), for reader
# libraries built for 32-bit Windows. Its programs run under Wine's 32-bit loader (Debian's wine32)
# where the machine can execute 32-bit programs at all.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QUILLIX_MINGW_PREFIX i686-w64-mingw32)
set(QUILLIX_WINE_LOADER /usr/lib/wine/wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
