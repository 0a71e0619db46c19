# The sweep sets the simulator's faults and reads its memories in process, through the simulator's core.
target_link_libraries(sweep_tests PRIVATE quillix_sim_core)
