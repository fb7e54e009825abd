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
# In an ordinary build with tests, the same sources make <name>_replay
# instead, which runs the target over its corpus in the repository as the
# test Fuzz.<name>.ReplaysItsCorpus.
function(zent_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ZENT_FUZZ)
    zent_add_fuzz_replay(${name} ${ARGN})
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  # tests/support/fuzz_workfolder.h, shared by every target.
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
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

# The replay of a fuzz target (see zent_add_fuzzer). Targets that take their
# input apart with libFuzzer's FuzzedDataProvider need its header, which the
# tests' packages install (libclang-rt-14-dev); without it they are left out.
function(zent_add_fuzz_replay name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz-seeds/${name})
  if(NOT BUILD_TESTING OR NOT IS_DIRECTORY ${corpus})
    return()
  endif()
  set(provider_include "")
  foreach(src ${F_SOURCES})
    if(IS_ABSOLUTE ${src})
      set(path ${src})
    else()
      set(path ${CMAKE_CURRENT_SOURCE_DIR}/${src})
    endif()
    file(STRINGS ${path} uses REGEX "FuzzedDataProvider.h")
    if(uses)
      file(GLOB headers /usr/lib/llvm-*/lib/clang/*/include/fuzzer/FuzzedDataProvider.h)
      if(NOT headers)
        message(STATUS "${name}: fuzzer/FuzzedDataProvider.h not found (libclang-rt-14-dev); corpus replay left out")
        return()
      endif()
      # Only that header: the rest of clang's include folder is not for gcc.
      list(GET headers 0 header)
      set(provider_include ${CMAKE_BINARY_DIR}/fuzz-replay-include)
      configure_file(${header} ${provider_include}/fuzzer/FuzzedDataProvider.h COPYONLY)
    endif()
  endforeach()
  add_executable(${name}_replay ${F_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/fuzz_replay_main.cpp)
  target_link_libraries(${name}_replay PRIVATE ${F_LIBS})
  target_include_directories(${name}_replay PRIVATE ${CMAKE_SOURCE_DIR})
  if(provider_include)
    target_include_directories(${name}_replay SYSTEM PRIVATE ${provider_include})
  endif()
  set_target_properties(${name}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/fuzz-replay)
  add_test(NAME Fuzz.${name}.ReplaysItsCorpus COMMAND ${name}_replay ${corpus})
  set_tests_properties(Fuzz.${name}.ReplaysItsCorpus PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZENT_TRACE=0" TIMEOUT 300)
endfunction()
