# What both MinGW-w64 toolchain files share; they set QUILLIX_MINGW_PREFIX (the target triplet),
# CMAKE_SYSTEM_PROCESSOR and QUILLIX_WINE_LOADER (the Wine loader that runs programs of that target)
# first. The POSIX-threads variant of the compiler is the one std::thread and std::mutex need. The C
# and C++ runtimes are linked statically, so the .exe and .dll files run on a Windows machine without
# any compiler DLLs beside them.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${QUILLIX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUILLIX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QUILLIX_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUILLIX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Tests and tools built here run under Wine's console runner on Linux.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR AND EXISTS ${QUILLIX_WINE_LOADER})
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILLIX_WINE_LOADER})
endif()

# printf and friends with the C99 formats (%zu, %lld), as on Linux.
set(CMAKE_C_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")
set(CMAKE_CXX_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")
