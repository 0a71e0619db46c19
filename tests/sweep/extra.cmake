# The sweep sets the simulator's faults and reads its memories in process, through the simulator's core.
target_link_libraries(sweep_tests PRIVATE quillix_sim_core)
# The sweep runs thousands of operations in one test: 20 s in a normal build, about a minute under
# AddressSanitizer on a busy machine.
set(area_test_timeout 400)
