# The recording library in front of the simulated one, the tool over both, and a stand-in library
# that lacks an entry the tool calls (built with the device tests).
add_dependencies(recorder_tests QdCRLib-recorder stub_missing_used)
target_compile_definitions(recorder_tests PRIVATE
  QUILLIX_RECORDER_LIBRARY="$<TARGET_FILE:QdCRLib-recorder>"
  QUILLIX_SIM_LIBRARY="$<TARGET_FILE:QdCRLib>"
  QUILLIX_BINARY="$<TARGET_FILE:quillix>"
  QUILLIX_STUB_LIBRARY_LACKING_AN_ENTRY="$<TARGET_FILE:stub_missing_used>")
