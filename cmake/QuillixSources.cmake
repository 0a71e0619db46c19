# quillix_folder_sources(<variable> [FOLDER <folder>] [EXCLUDE <name>...]): every *.cpp of the folder
# (default: the current source folder) but the excluded names. A Windows build takes every *.cpp of
# its win/ folder as well, each in place of the file of the same name beside it: a twin holds only the
# operating-system calls of that file, and a win/ file without a twin adds what only Windows needs.
function(quillix_folder_sources out)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER" "EXCLUDE")
  set(folder ${CMAKE_CURRENT_SOURCE_DIR})
  if(arg_FOLDER)
    set(folder ${arg_FOLDER})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  if(WIN32)
    file(GLOB twins CONFIGURE_DEPENDS ${folder}/win/*.cpp)
    foreach(twin ${twins})
      get_filename_component(name ${twin} NAME)
      list(REMOVE_ITEM sources ${folder}/${name})
    endforeach()
    list(APPEND sources ${twins})
  endif()
  foreach(name ${arg_EXCLUDE})
    list(REMOVE_ITEM sources ${folder}/${name})
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# quillix_layer_library(<target> SOURCES <file>... [LINKS <library>...]): a layer's static library over
# the libraries of the layers it builds on. Beside it, <target>_link_check is built with everything
# else: an executable that takes every object of the library (--whole-archive) and links them against
# those libraries only. A call into a layer above then fails to link, also where a program that links
# every layer would resolve it by accident from an object that was pulled in for something else.
function(quillix_layer_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINKS")
  add_library(${target} STATIC ${arg_SOURCES})
  target_link_libraries(${target} PUBLIC quillix_base ${arg_LINKS})
  add_executable(${target}_link_check ${CMAKE_SOURCE_DIR}/tests/layering/LayerLinkCheck.cpp)
  target_link_libraries(${target}_link_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>")
endfunction()
