# The configuration window's FLTK mapping.
add_library(mv_x11_config STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/config_window.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/config_widgets.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/config_sync.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/config_dialogs.cpp
)
target_include_directories(mv_x11_config PUBLIC ${MV_SOURCE_ROOT} ${FLTK_INCLUDE_DIR})
target_link_libraries(mv_x11_config PUBLIC mv_config mv_x11_saver mv_presets ${FLTK_LIBRARIES} ${X11_LIBRARIES})
