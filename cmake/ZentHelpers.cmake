# zent_add_tests(<name> [GUI] SOURCES ... LIBS ...)
# One GoogleTest executable per library; each test case becomes a CTest test.
# GUI tests get a QApplication on the offscreen platform.
function(zent_add_tests name)
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS" ${ARGN})
  if(NOT T_SOURCES)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${name} PRIVATE zent_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE zent_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZENT_TRACE=0"
               TIMEOUT 120)
endfunction()

# zent_glob_tests(<name> <folder> [GUI] LIBS ...): every *.cpp in <folder>.
function(zent_glob_tests name folder)
  file(GLOB _srcs CONFIGURE_DEPENDS ${folder}/*.cpp)
  zent_add_tests(${name} ${ARGN} SOURCES ${_srcs})
endfunction()
