# The history tests run the real tool and quillix-history from a copy of the program folder, and
# quillix-image on the images they write; the simulator's own rules say where its readers are. One test
# reads the database with SQLite itself.
find_package(SQLite3 REQUIRED)
target_link_libraries(history_tests PRIVATE quillix_history_tool quillix_sim_core SQLite::SQLite3)
add_dependencies(history_tests quillix quillix-history quillix-image)
target_compile_definitions(history_tests PRIVATE QUILLIX_BINARY="$<TARGET_FILE:quillix>"
                                                 QUILLIX_HISTORY_BINARY="$<TARGET_FILE:quillix-history>"
                                                 QUILLIX_IMAGE_BINARY="$<TARGET_FILE:quillix-image>"
                                                 QUILLIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

# A second process for the test of a history used beside a file dialog (helper/DialogProcess.cpp).
add_executable(history_dialog_process ${area_dir}/helper/DialogProcess.cpp)
target_compile_options(history_dialog_process PRIVATE ${QUILLIX_TEST_CODE_OPTIONS})
target_include_directories(history_dialog_process PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(history_dialog_process PRIVATE quillix_history)
add_dependencies(history_tests history_dialog_process)
target_compile_definitions(history_tests PRIVATE HISTORY_DIALOG_PROCESS="$<TARGET_FILE:history_dialog_process>")
