# What a Windows program folder needs beside quillix-ui.dll: Qt's DLLs, the windows platform plugin
# and the styles (in the subfolders Qt looks for beside the executable), and the MinGW runtime DLLs
# Qt's DLLs were linked against (the tool's own files link that runtime statically).

# quillix_qt_files(): sets qt_dlls, qt_platforms, qt_styles and mingw_runtime in the caller's scope.
# Qt's targets are known only in the folders that looked Qt up, so it looks Qt up itself.
macro(quillix_qt_files)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  set(qt_dlls $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>)
  set(qt_platforms $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>)
  set(qt_styles $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>)
  # The GCC runtime unwinds with SEH on 64-bit Windows and with DWARF tables on 32-bit Windows.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(libgcc libgcc_s_seh-1.dll)
  else()
    set(libgcc libgcc_s_dw2-1.dll)
  endif()
  set(mingw_runtime "")
  foreach(dll libstdc++-6.dll ${libgcc} libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll} OUTPUT_VARIABLE found
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
      message(FATAL_ERROR "The MinGW runtime ${dll} that Qt needs is not beside ${CMAKE_CXX_COMPILER}")
    endif()
    file(REAL_PATH "${found}" found)
    list(APPEND mingw_runtime ${found})
  endforeach()
endmacro()

# quillix_deploy_qt(<target> <folder>): copies the DLLs into <folder> when <target> is linked (before
# the link, so that they are there when a step after it, such as the listing of a test program's
# tests, runs the program).
function(quillix_deploy_qt target folder)
  quillix_qt_files()
  add_custom_command(TARGET ${target} PRE_LINK
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}/platforms ${folder}/styles
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${qt_dlls} ${mingw_runtime} ${folder}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${qt_platforms} ${folder}/platforms
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${qt_styles} ${folder}/styles
    COMMENT "Copying Qt and the MinGW runtime beside ${target}"
    VERBATIM)
endfunction()

quillix_deploy_qt(quillix-ui ${QUILLIX_DIST_DIR})
quillix_qt_files()
set(library_permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(TARGETS quillix-ui LIBRARY DESTINATION . PERMISSIONS ${library_permissions} COMPONENT ui)
install(FILES ${qt_dlls} ${mingw_runtime} DESTINATION . COMPONENT ui)
install(FILES ${qt_platforms} DESTINATION platforms COMPONENT ui)
install(FILES ${qt_styles} DESTINATION styles COMPONENT ui)
