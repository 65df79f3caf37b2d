# The line graph window MrvOres and the item menu that both graph windows carry.
add_library(mrv_ores STATIC
  ${CMAKE_CURRENT_LIST_DIR}/item_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mrv_ores.cpp
)
target_include_directories(mrv_ores PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(mrv_ores PUBLIC mrv_linegraph mrv_canvas_qt mrv_ui mrv_shell Qt6::Widgets Qt6::PrintSupport)
