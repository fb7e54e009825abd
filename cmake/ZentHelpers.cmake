# zent_add_tests(<name> [GUI] SOURCES ... LIBS ...)
# One GoogleTest executable per library; each test case becomes a CTest test.
# GUI tests get a QApplication on the offscreen platform.
function(zent_add_tests name)
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS" ${ARGN})
  if(NOT T_SOURCES OR NOT BUILD_TESTING)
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

# zent_add_fuzzer(<name> SOURCES ... LIBS ...): a libFuzzer target, built only
# with -DZENT_FUZZ=ON and clang (`make fuzz`). Binaries land in bin/fuzz/.
function(zent_add_fuzzer name)
  if(NOT ZENT_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/fuzz)
  # Where its corpus lives in the repository: fuzz/fuzz-seeds/<name> beside
  # the folder that defines it (tools/run-fuzzers.sh reads and grows it).
  file(WRITE ${CMAKE_BINARY_DIR}/bin/fuzz/${name}.corpus "${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz-seeds/${name}\n")
  # `cmake --build . --target fuzzers` builds every fuzz target and only
  # what they need.
  if(NOT TARGET fuzzers)
    add_custom_target(fuzzers)
  endif()
  add_dependencies(fuzzers ${name})
endfunction()
