# The help, information and version windows (MrvHlpe, MrvHlfo, MrvHlvr).
add_library(mrv_help STATIC
  ${CMAKE_CURRENT_LIST_DIR}/help_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mrv_hlpe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mrv_hlfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mrv_hlvr.cpp
)
target_include_directories(mrv_help PUBLIC ${PROJECT_SOURCE_DIR})
# The window set-up and the face come from mrv_ui.
target_link_libraries(mrv_help PUBLIC Qt6::Widgets mrv_resources mrv_ui)
