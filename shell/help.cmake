# The help, information and version windows (MrvHlpe, MrvHlfo, MrvHlvr).
add_library(mrv_help STATIC
  ${CMAKE_CURRENT_LIST_DIR}/help_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mrv_hlpe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mrv_hlfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mrv_hlvr.cpp
)
target_include_directories(mrv_help PUBLIC ${PROJECT_SOURCE_DIR})
# The window set-up and the face come from mrv_ui. Where that library does not
# exist, the window set-up is built in here and the face comes from mrv_canvas_qt.
set(_mrv_no_ui "$<NOT:$<TARGET_EXISTS:mrv_ui>>")
target_sources(mrv_help PRIVATE $<${_mrv_no_ui}:${PROJECT_SOURCE_DIR}/shell/ui/window_setup.cpp>)
target_link_libraries(mrv_help PUBLIC
  Qt6::Widgets
  mrv_resources
  $<TARGET_NAME_IF_EXISTS:mrv_ui>
  $<${_mrv_no_ui}:mrv_canvas_qt>
)
unset(_mrv_no_ui)
