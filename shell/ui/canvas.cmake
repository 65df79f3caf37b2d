# The Qt pieces that need no Widgets: the face, the image canvas of the line
# graphs and the BMP writer. The command-line program links these for
# plotting without a display.
add_library(mrv_canvas_qt STATIC
  ${CMAKE_CURRENT_LIST_DIR}/fonts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/save_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_canvas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bmp_file.cpp
)
target_include_directories(mrv_canvas_qt PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(mrv_canvas_qt PUBLIC mrv_linegraph Qt6::Core Qt6::Gui)
