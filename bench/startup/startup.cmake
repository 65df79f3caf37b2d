# The whole-process benchmarks of the desktop program (start-up time, peak
# memory, time to the results window), run under Xvfb by startup/run.sh:
#   cmake --build BUILD --target bench_startup
if(TARGET moruvex2)
  add_executable(bench_empty_window ${CMAKE_CURRENT_LIST_DIR}/empty_window.cpp)
  target_link_libraries(bench_empty_window PRIVATE Qt6::Widgets)
  add_custom_target(bench_startup
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/run.sh $<TARGET_FILE:moruvex2> $<TARGET_FILE:bench_empty_window>
            ${PROJECT_SOURCE_DIR}/docs/perf-shell.md
    DEPENDS moruvex2 bench_empty_window
    USES_TERMINAL
    COMMENT "Start-up, memory and results-window benchmarks under Xvfb")
endif()
