# The bar graph window MrvGrph, which leads on to the line graph window.
add_library(mrv_grph STATIC
  ${CMAKE_CURRENT_LIST_DIR}/mrv_grph.cpp
)
target_include_directories(mrv_grph PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(mrv_grph PUBLIC mrv_bargraph mrv_ores mrv_ui mrv_shell Qt6::Widgets Qt6::PrintSupport)
