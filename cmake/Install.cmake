# `make install` (cmake --install): the suite into <prefix>/lib/zent10 — the
# program folder, where the programs find their libraries, help pages,
# palette, symbol libraries and the suite settings "Zent10.ini" as installed
# defaults — with links to the programs in <prefix>/bin, the desktop entries
# and icons, the man page, and the GDAL driver in GDAL's plugin folder.
include(GNUInstallDirs)
set(ZENT_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/zent10)
if(CMAKE_INSTALL_LIBDIR MATCHES "^lib/")
  # Debian's multiarch libdir: keep the suite in one plain folder.
  set(ZENT_INSTALL_DIR lib/zent10)
endif()

# Every shared library and program the build defines (tests, benchmarks and
# fuzzers excepted), found by walking the source folders.
function(zent_collect_targets dir out)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${_subdirs})
    zent_collect_targets(${sub} _more)
    list(APPEND _targets ${_more})
  endforeach()
  set(${out} ${_targets} PARENT_SCOPE)
endfunction()
zent_collect_targets(${CMAKE_SOURCE_DIR} _all_targets)

set(ZENT_INSTALLED_PROGRAMS Zent6ToShape zent6-convert zent-symbols tessel-gallery)
set(_libs)
foreach(t ${_all_targets})
  get_target_property(_type ${t} TYPE)
  if(_type STREQUAL "SHARED_LIBRARY")
    list(APPEND _libs ${t})
  endif()
endforeach()
set(_programs)
foreach(p ${ZENT_INSTALLED_PROGRAMS})
  if(TARGET ${p})
    list(APPEND _programs ${p})
  endif()
endforeach()

# Installed programs and libraries find each other in their own folder.
set_target_properties(${_libs} ${_programs} PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS ${_programs} RUNTIME DESTINATION ${ZENT_INSTALL_DIR})
install(TARGETS ${_libs} LIBRARY DESTINATION ${ZENT_INSTALL_DIR})
foreach(p ${_programs})
  install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(CREATE_LINK \"../${ZENT_INSTALL_DIR}/${p}\"
         \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${p}\" SYMBOLIC)
    message(STATUS \"Link: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${p}\")")
endforeach()

# What the programs read from their folder.
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/HELP DESTINATION ${ZENT_INSTALL_DIR} OPTIONAL)
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/symbols DESTINATION ${ZENT_INSTALL_DIR} OPTIONAL)
install(FILES ${CMAKE_BINARY_DIR}/bin/Zent6.pal DESTINATION ${ZENT_INSTALL_DIR} OPTIONAL)

# Desktop entries, icons and the man page.
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/zent6toshape.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/zent6toshape.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
if(TARGET zent-symbols)
  install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/zent-symbols.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/zent-symbols.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/docs/zent6-convert.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The GDAL driver goes where GDAL looks for plugins; it finds the suite's
# libraries in the suite's folder.
if(TARGET ogr_ZENT6)
  if(NOT ZENT_GDAL_PLUGIN_DIR)
    # GDAL looks in "gdalplugins" beside its own library.
    find_library(ZENT_GDAL_LIBRARY gdal)
    get_filename_component(_gdal_libdir ${ZENT_GDAL_LIBRARY} DIRECTORY)
    set(ZENT_GDAL_PLUGIN_DIR ${_gdal_libdir}/gdalplugins CACHE PATH "Where GDAL looks for driver plugins")
  endif()
  set_target_properties(ogr_ZENT6 PROPERTIES INSTALL_RPATH "${CMAKE_INSTALL_PREFIX}/${ZENT_INSTALL_DIR}")
  install(TARGETS ogr_ZENT6 LIBRARY DESTINATION ${ZENT_GDAL_PLUGIN_DIR})
endif()

# A test installs into a temporary DESTDIR and runs the installed converter.
if(BUILD_TESTING AND TARGET zent6-convert)
  add_test(NAME Install.InstalledConverterRunsFromAnotherFolder
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/install_test.sh ${CMAKE_BINARY_DIR}
                   ${CMAKE_INSTALL_PREFIX} ${ZENT_INSTALL_DIR})
  set_tests_properties(Install.InstalledConverterRunsFromAnotherFolder PROPERTIES TIMEOUT 300
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
