# The dialogs, statically linked with quillix_lib; the tests draw them without a display.
target_link_libraries(ui_tests PRIVATE quillix_ui)
add_dependencies(ui_tests quillix QdCRLib quillix-sim)
set(QUILLIX_SCREENSHOT_DIR ${CMAKE_BINARY_DIR}/screenshots CACHE PATH "Where the dialog tests save their screenshots")
set(ui_screenshot_dir ${QUILLIX_SCREENSHOT_DIR})
set(ui_environment QT_QPA_PLATFORM=offscreen)
if(WIN32)
  # Under Wine the build machine's folders are on drive Z:. The tests draw with Qt's windows platform
  # (the offscreen one has no fonts there) on the X display the test script names in
  # QUILLIX_UI_DISPLAY (read when ctest runs). Qt's DLLs go beside the test program.
  set(ui_screenshot_dir Z:${QUILLIX_SCREENSHOT_DIR})
  set(ui_environment "DISPLAY=\$ENV{QUILLIX_UI_DISPLAY}")
  add_dependencies(ui_tests quillix-ui)
  quillix_deploy_qt(ui_tests $<TARGET_FILE_DIR:ui_tests>)
endif()
target_compile_definitions(ui_tests PRIVATE
  QUILLIX_SCREENSHOT_DIR="${ui_screenshot_dir}"
  QUILLIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  QUILLIX_BINARY="$<TARGET_FILE:quillix>")
# Every discovered test runs on Qt's offscreen platform (windows on Windows, see EnsureApplication) and
# carries the label "dialogs". The discovery script lists the tests in ui_tests_TESTS; this script,
# included after it (deferred to the end of the folder: the discovery is set up after this file),
# gives them the environment and the label.
set(ui_tests_env_script ${CMAKE_CURRENT_BINARY_DIR}/ui_tests_environment.cmake)
file(WRITE ${ui_tests_env_script}
  "if(ui_tests_TESTS)\n  set_tests_properties(\${ui_tests_TESTS} PROPERTIES ENVIRONMENT \"${ui_environment}\" LABELS dialogs)\nendif()\n")
cmake_language(DEFER CALL set_property DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${ui_tests_env_script})
