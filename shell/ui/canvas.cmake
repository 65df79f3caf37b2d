# The Qt pieces that need no Widgets: the face and the image canvas. The
# command-line program links these for plotting without a display.
add_library(mrv_canvas_qt STATIC
  ${CMAKE_CURRENT_LIST_DIR}/fonts.cpp
)
target_include_directories(mrv_canvas_qt PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(mrv_canvas_qt PUBLIC Qt6::Core Qt6::Gui)
