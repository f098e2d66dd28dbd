# GoogleTest built as part of the project from its sources, for builds where
# no prebuilt GoogleTest fits the target (the mingw-w64 cross builds).
# Defines GTest::gtest and GTest::gtest_main like find_package(GTest).
if(NOT TARGET GTest::gtest)
  if(NOT MV_GOOGLETEST_SOURCE_DIR)
    set(MV_GOOGLETEST_SOURCE_DIR /usr/src/googletest)
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)   # Win32 threads instead
  add_subdirectory(${MV_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
