# `make install` (cmake --install) and the Debian packages (cmake/Package.cmake).
#
# The suite goes to <libdir>/zent10 — the program folder, where the programs
# find their libraries, help pages, palette, symbol libraries and the suite
# settings "Zent10.ini" as installed defaults — with links to the programs in
# <prefix>/bin. Its files fall into components, one Debian package each
# (cmake/Package.cmake); what runs without a display is kept apart from
# what draws:
#   tools        zent6-convert and the GDAL driver with the libraries below
#                them that are not the hosts' (no Qt GUI module), the
#                default palette, the installed "Zent10.ini", the tool's man page
#   corelibs     the hosts' libraries that need no display (platformbase,
#                KeyvaBase, BasaltGeometry; no Qt)
#   hostlibs     the host libraries Keyva, Basalt, Tessel, MoxLib and platform
#   runtime      the windows and «МОКС» with their own libraries, help pages,
#                symbol libraries, desktop entries, icons, the MIME type of
#                symbol libraries, their man pages
#   qgis         the QGIS plugin
#   font         the sign font
#   development  what a host program builds against — the headers in
#                <prefix>/include/zent10, the CMake package Zent10 (imported
#                targets Zent10::Keyva, Zent10::Basalt, Zent10::Tessel,
#                Zent10::MoxLib), pkg-config files and the libraries' link names
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
# <prefix>/lib/zent10; for the prefix /usr on Debian the multiarch folder
# /usr/lib/<triplet>/zent10, where architecture-dependent private files go
# (directly below /usr/lib, CPack would give the package maintainer scripts
# that run ldconfig, and the removal's script keeps the package in dpkg's
# list after `dpkg -r`).
set(ZENT_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/zent10)
set(ZENT_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/zent10)
set(ZENT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Zent10)
set(ZENT_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(_stage ${CMAKE_BINARY_DIR}/install)
file(MAKE_DIRECTORY ${_stage})

# Every folder an install rule writes into (relative to the prefix, or
# absolute); the uninstall removes those of them the install created.
set(ZENT_INSTALL_DESTINATIONS)
macro(zent_install_destination)
  list(APPEND ZENT_INSTALL_DESTINATIONS ${ARGN})
endmacro()

# First rule of the install: note the folders that do not exist yet (only
# for a plain install; the packages' staging installs name a component).
install(CODE "
  if(NOT CMAKE_INSTALL_COMPONENT)
    include(\"${_stage}/destinations.cmake\")
    # Installed again over an earlier install: its folders stay noted.
    set(_made)
    if(EXISTS \"${_stage}/created-folders.txt\")
      file(STRINGS \"${_stage}/created-folders.txt\" _earlier)
      foreach(_d \${_earlier})
        if(IS_DIRECTORY \"\${_d}\")
          list(APPEND _made \"\${_d}\")
        endif()
      endforeach()
    endif()
    foreach(_d \${ZENT_INSTALL_DESTINATIONS})
      if(NOT IS_ABSOLUTE \"\${_d}\")
        set(_d \"\${CMAKE_INSTALL_PREFIX}/\${_d}\")
      endif()
      set(_d \"\$ENV{DESTDIR}\${_d}\")
      while(NOT EXISTS \"\${_d}\")
        list(APPEND _made \"\${_d}\")
        get_filename_component(_d \"\${_d}\" DIRECTORY)
      endwhile()
    endforeach()
    list(REMOVE_DUPLICATES _made)
    list(JOIN _made \"\\n\" _text)
    file(WRITE \"${_stage}/created-folders.txt\" \"\${_text}\\n\")
    # The prefix this install went to (cmake --install --prefix may name
    # another than the configured one): the uninstall refreshes its caches.
    file(WRITE \"${_stage}/installed-prefix.txt\" \"\${CMAKE_INSTALL_PREFIX}\\n\")
  endif()" ALL_COMPONENTS)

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
# The libraries a host program links, and those they stand on (the parts
# that need no display apart). They carry the suite's version:
# libTessel.so.1 -> libTessel.so.1.0.0.
set(ZENT_HOST_LIBRARIES Keyva Basalt Tessel MoxLib)
set(ZENT_BASE_LIBRARIES platformbase platform KeyvaBase BasaltGeometry)
set(_exported)
foreach(t ${ZENT_BASE_LIBRARIES} ${ZENT_HOST_LIBRARIES})
  if(TARGET ${t})
    list(APPEND _exported ${t})
  endif()
endforeach()
set(_libs)
foreach(t ${_all_targets})
  get_target_property(_type ${t} TYPE)
  if(_type STREQUAL "SHARED_LIBRARY" AND NOT t IN_LIST _exported)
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
set_target_properties(${_exported} ${_libs} ${_programs} PROPERTIES INSTALL_RPATH "$ORIGIN")
# What the tool and the driver need besides the hosts' libraries without a
# display: their package holds these.
set(ZENT_TOOLS_PROGRAMS zent6-convert)
set(ZENT_TOOLS_LIBRARIES LedgraTables Vexor Morvel)
set(ZENT_CORE_LIBRARIES platformbase KeyvaBase BasaltGeometry)
function(zent_component_of target out)
  if(target IN_LIST ZENT_TOOLS_PROGRAMS OR target IN_LIST ZENT_TOOLS_LIBRARIES)
    set(${out} tools PARENT_SCOPE)
  elseif(target IN_LIST ZENT_CORE_LIBRARIES)
    set(${out} corelibs PARENT_SCOPE)
  elseif(target IN_LIST _exported)
    set(${out} hostlibs PARENT_SCOPE)
  else()
    set(${out} runtime PARENT_SCOPE)
  endif()
endfunction()
foreach(t ${_programs})
  zent_component_of(${t} _component)
  install(TARGETS ${t} RUNTIME DESTINATION ${ZENT_INSTALL_DIR} COMPONENT ${_component})
endforeach()
foreach(t ${_libs})
  zent_component_of(${t} _component)
  install(TARGETS ${t} LIBRARY DESTINATION ${ZENT_INSTALL_DIR} COMPONENT ${_component})
endforeach()
zent_install_destination(${ZENT_INSTALL_DIR} ${CMAKE_INSTALL_BINDIR})

# The libraries for hosts: versioned, exported with the headers' folder as
# their include folder once installed (the build uses the source tree).
set_target_properties(platform PROPERTIES EXPORT_NAME Platform)
set_target_properties(platformbase PROPERTIES EXPORT_NAME PlatformBase)
foreach(t ${_exported})
  set_target_properties(${t} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  get_target_property(_dirs ${t} INTERFACE_INCLUDE_DIRECTORIES)
  set(_wrapped)
  foreach(d ${_dirs})
    if(d MATCHES "^\\$<")
      list(APPEND _wrapped "${d}")
    else()
      list(APPEND _wrapped "$<BUILD_INTERFACE:${d}>")
    endif()
  endforeach()
  set_target_properties(${t} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_wrapped}")
  target_include_directories(${t} INTERFACE $<INSTALL_INTERFACE:${ZENT_INCLUDE_DIR}>)
  # The headers use C++20.
  target_compile_features(${t} INTERFACE cxx_std_20)
endforeach()
foreach(t ${_exported})
  zent_component_of(${t} _component)
  install(TARGETS ${t} EXPORT Zent10Targets
          LIBRARY DESTINATION ${ZENT_INSTALL_DIR} COMPONENT ${_component} NAMELINK_COMPONENT development)
endforeach()
install(EXPORT Zent10Targets NAMESPACE Zent10:: DESTINATION ${ZENT_CMAKE_DIR} COMPONENT development)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/Zent10Config.cmake.in
  ${_stage}/Zent10Config.cmake INSTALL_DESTINATION ${ZENT_CMAKE_DIR} PATH_VARS ZENT_INSTALL_DIR)
write_basic_package_version_file(${_stage}/Zent10ConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${_stage}/Zent10Config.cmake ${_stage}/Zent10ConfigVersion.cmake
        DESTINATION ${ZENT_CMAKE_DIR} COMPONENT development)
zent_install_destination(${ZENT_CMAKE_DIR})

# pkg-config: zent10-keyva, zent10-basalt, zent10-tessel, zent10-moxlib and
# zent10-platform, each requiring what its library links publicly. The
# libraries live in the suite's own folder, so the link line names it as
# the run-time search path too.
file(RELATIVE_PATH ZENT_PC_TO_PREFIX /${ZENT_PKGCONFIG_DIR} /)
string(REGEX REPLACE "/$" "" ZENT_PC_TO_PREFIX "${ZENT_PC_TO_PREFIX}")
foreach(t ${_exported})
  get_target_property(_name ${t} EXPORT_NAME)
  if(NOT _name)
    set(_name ${t})
  endif()
  string(TOLOWER "zent10-${_name}" ZENT_PC_NAME)
  get_target_property(ZENT_PC_LIB ${t} OUTPUT_NAME)
  if(NOT ZENT_PC_LIB)
    set(ZENT_PC_LIB ${t})
  endif()
  get_target_property(_links ${t} INTERFACE_LINK_LIBRARIES)
  set(_requires)
  foreach(l ${_links})
    if(l MATCHES "^Qt6::(.+)$")
      list(APPEND _requires Qt6${CMAKE_MATCH_1})
    elseif(l IN_LIST _exported)
      get_target_property(_dep ${l} EXPORT_NAME)
      if(NOT _dep)
        set(_dep ${l})
      endif()
      string(TOLOWER "zent10-${_dep}" _dep)
      list(APPEND _requires ${_dep})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _requires)
  list(JOIN _requires " " ZENT_PC_REQUIRES)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/zent10.pc.in ${_stage}/${ZENT_PC_NAME}.pc @ONLY)
  install(FILES ${_stage}/${ZENT_PC_NAME}.pc DESTINATION ${ZENT_PKGCONFIG_DIR} COMPONENT development)
endforeach()
zent_install_destination(${ZENT_PKGCONFIG_DIR})

# The headers a host compiles against: every header of the four libraries
# and, following their #include "…" lines, every header of the project they
# include (so of platform/ only what they need, and the engine's interface).
set(_queue)
foreach(glob keyva/*.h basalt/*.h tessel/threading/*.h tessel/support/*.h tessel/layout/*.h
             tessel/lists/*.h tessel/controls/*.h moxlib/*.h)
  file(GLOB _found RELATIVE ${CMAKE_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${glob})
  list(APPEND _queue ${_found})
endforeach()
set(ZENT_PUBLIC_HEADERS)
while(_queue)
  list(POP_FRONT _queue _h)
  if(_h IN_LIST ZENT_PUBLIC_HEADERS)
    continue()
  endif()
  list(APPEND ZENT_PUBLIC_HEADERS ${_h})
  # A changed include list configures again.
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${_h})
  file(STRINGS ${CMAKE_SOURCE_DIR}/${_h} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  get_filename_component(_here ${_h} DIRECTORY)
  foreach(_line ${_lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" _inc "${_line}")
    if(EXISTS ${CMAKE_SOURCE_DIR}/${_inc})
      list(APPEND _queue ${_inc})
    elseif(EXISTS ${CMAKE_SOURCE_DIR}/${_here}/${_inc})
      list(APPEND _queue ${_here}/${_inc})
    else()
      # Not ours (or made by the build): a host's own include path must
      # provide it; the example host's test compiles every installed header.
      message(WARNING "${_h} includes \"${_inc}\", which is not a header of the project: not installed")
    endif()
  endforeach()
endwhile()
foreach(_h ${ZENT_PUBLIC_HEADERS})
  get_filename_component(_here ${_h} DIRECTORY)
  install(FILES ${CMAKE_SOURCE_DIR}/${_h} DESTINATION ${ZENT_INCLUDE_DIR}/${_here} COMPONENT development)
  zent_install_destination(${ZENT_INCLUDE_DIR}/${_here})
endforeach()

# Links to the programs in <prefix>/bin. Made here and installed as files,
# so that install_manifest.txt lists them and the uninstall removes them.
file(RELATIVE_PATH _to_suite /${CMAKE_INSTALL_BINDIR} /${ZENT_INSTALL_DIR})
file(MAKE_DIRECTORY ${_stage}/bin)
foreach(p ${_programs})
  file(CREATE_LINK ${_to_suite}/${p} ${_stage}/bin/${p} SYMBOLIC)
  zent_component_of(${p} _component)
  install(FILES ${_stage}/bin/${p} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${_component})
endforeach()

# What the programs read from their folder: help pages, sample symbol
# libraries, the default palette and the suite settings' installed defaults.
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/HELP DESTINATION ${ZENT_INSTALL_DIR} COMPONENT runtime OPTIONAL)
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/symbols DESTINATION ${ZENT_INSTALL_DIR} COMPONENT runtime OPTIONAL)
install(FILES ${CMAKE_BINARY_DIR}/bin/Zent6.pal DESTINATION ${ZENT_INSTALL_DIR} COMPONENT tools OPTIONAL)
# The sign font the sample library draws its point signs with, in the
# system's font folder; the programs load it from their folder's `fonts`,
# where a link leads to it.
set(_fonts ${CMAKE_INSTALL_DATADIR}/fonts/truetype/zent-topo)
get_filename_component(_font_name ${ZENT_SIGN_FONT} NAME)
install(FILES ${ZENT_SIGN_FONT} DESTINATION ${_fonts} COMPONENT font)
file(RELATIVE_PATH _to_fonts /${ZENT_INSTALL_DIR}/fonts /${_fonts})
file(MAKE_DIRECTORY ${_stage}/fonts)
file(CREATE_LINK ${_to_fonts}/${_font_name} ${_stage}/fonts/${_font_name} SYMBOLIC)
# (The link is the programs': the font's own package is the same for every
# architecture.)
install(FILES ${_stage}/fonts/${_font_name} DESTINATION ${ZENT_INSTALL_DIR}/fonts COMPONENT runtime)
zent_install_destination(${ZENT_INSTALL_DIR}/HELP ${ZENT_INSTALL_DIR}/symbols ${ZENT_INSTALL_DIR}/fonts ${_fonts})
# The file every program starts from: the suite folder as the first use of
# a program there would record it.
file(WRITE ${_stage}/Zent10.ini "[Directories]\nZent=${CMAKE_INSTALL_PREFIX}/${ZENT_INSTALL_DIR}/\n\n")
install(FILES ${_stage}/Zent10.ini DESTINATION ${ZENT_INSTALL_DIR} COMPONENT tools)

# Desktop entries, icons, the MIME type of symbol libraries (a double click
# on a .gly file opens «МОКС») and the man page.
set(_apps ${CMAKE_INSTALL_DATADIR}/applications)
set(_icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
set(_mime ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/zent6toshape.desktop DESTINATION ${_apps} COMPONENT runtime)
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/zent6toshape.svg DESTINATION ${_icons} COMPONENT runtime)
if(TARGET zent-symbols)
  install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/zent-symbols.desktop DESTINATION ${_apps} COMPONENT runtime)
  install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/zent-symbols.svg DESTINATION ${_icons} COMPONENT runtime)
  install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/zent-symbols.xml DESTINATION ${_mime} COMPONENT runtime)
  zent_install_destination(${_mime})
endif()
# The man pages of the programs, compressed as man pages are installed.
foreach(p ${_programs})
  set(_page ${CMAKE_SOURCE_DIR}/docs/${p}.1)
  if(EXISTS ${_page})
    execute_process(COMMAND gzip -9nc ${_page} OUTPUT_FILE ${_stage}/${p}.1.gz)
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_page})
    zent_component_of(${p} _component)
    install(FILES ${_stage}/${p}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${_component})
  endif()
endforeach()
zent_install_destination(${_apps} ${_icons} ${CMAKE_INSTALL_MANDIR}/man1)

# A folder below the install prefix becomes relative to it (the packages and
# DESTDIR installs move the prefix); a folder elsewhere stays as it is.
function(zent_relative_to_prefix var prefix)
  if(IS_ABSOLUTE "${${var}}")
    file(RELATIVE_PATH _rel "${prefix}" "${${var}}")
    if(NOT _rel MATCHES "^\\.\\.")
      set(${var} "${_rel}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

# The GDAL driver. It goes into GDAL's own plugin folder only when the suite
# is installed into GDAL's prefix (or GDAL_PLUGIN_DIR names a folder);
# otherwise into <prefix>/lib/gdalplugins, which GDAL_DRIVER_PATH must name.
# Its run-time search path leads to the suite's folder, relative to itself.
set(GDAL_PLUGIN_DIR "" CACHE PATH
    "Where the GDAL driver is installed (empty: GDAL's plugin folder when the prefix is GDAL's, else PREFIX/lib/gdalplugins)")
if(TARGET ogr_ZENT6)
  pkg_get_variable(_gdal_prefix gdal prefix)
  # GDAL looks in "gdalplugins" beside its own library.
  find_library(ZENT_GDAL_LIBRARY gdal)
  get_filename_component(_gdal_libdir "${ZENT_GDAL_LIBRARY}" DIRECTORY)
  get_filename_component(_prefix "${CMAKE_INSTALL_PREFIX}" REALPATH)
  get_filename_component(_gdal_prefix "${_gdal_prefix}" REALPATH)
  set(_in_gdal_folder OFF)
  if(GDAL_PLUGIN_DIR)
    set(_plugins "${GDAL_PLUGIN_DIR}")
    set(_in_gdal_folder ON)
  elseif(_prefix STREQUAL _gdal_prefix AND _gdal_libdir)
    set(_plugins "${_gdal_libdir}/gdalplugins")
    set(_in_gdal_folder ON)
  else()
    set(_plugins lib/gdalplugins)
  endif()
  # Below the prefix, the folder is kept relative to it (the packages and
  # DESTDIR installs move the prefix).
  zent_relative_to_prefix(_plugins "${_prefix}")
  if(IS_ABSOLUTE "${_plugins}")
    file(RELATIVE_PATH _back "${_plugins}" "${_prefix}/${ZENT_INSTALL_DIR}")
  else()
    file(RELATIVE_PATH _back "/${_plugins}" "/${ZENT_INSTALL_DIR}")
  endif()
  set(ZENT_GDAL_PLUGIN_DIR "${_plugins}")
  set_target_properties(ogr_ZENT6 PROPERTIES INSTALL_RPATH "$ORIGIN/${_back}")
  install(TARGETS ogr_ZENT6 LIBRARY DESTINATION ${_plugins} COMPONENT tools)
  zent_install_destination(${_plugins})
  if(_in_gdal_folder)
    install(CODE "message(STATUS \"Драйвер ЗЕНТ 6 установлен в папку модулей GDAL: ogrinfo видит его без GDAL_DRIVER_PATH\")"
            COMPONENT tools)
  else()
    install(CODE "message(STATUS \"Чтобы GDAL нашёл драйвер ЗЕНТ 6:\\n    export GDAL_DRIVER_PATH=\${CMAKE_INSTALL_PREFIX}/${_plugins}\")"
            COMPONENT tools)
  endif()
endif()

# The QGIS plugin "zent6". QGIS loads plugins from its own folder
# <QGIS prefix>/share/qgis/python/plugins (/usr on Debian) and from the
# folders QGIS_PLUGINPATH names. The plugin goes into QGIS's folder when the
# suite is installed into QGIS's prefix (or QGIS_PLUGIN_DIR names a folder);
# otherwise into PREFIX/share/qgis/python/plugins, and the install prints the
# line that makes QGIS find it.
set(QGIS_PLUGIN_DIR "" CACHE PATH
    "Where the QGIS plugin folder zent6 is installed (empty: PREFIX/share/qgis/python/plugins)")
if(ZENT_QGIS_PLUGIN_FILES)
  find_path(ZENT_QGIS_PKGDATA NAMES python/plugins/processing/__init__.py PATH_SUFFIXES share/qgis)
  get_filename_component(_prefix "${CMAKE_INSTALL_PREFIX}" REALPATH)
  set(_in_qgis_folder OFF)
  if(QGIS_PLUGIN_DIR)
    set(_qgis_plugins "${QGIS_PLUGIN_DIR}")
    set(_in_qgis_folder ON)
    zent_relative_to_prefix(_qgis_plugins "${_prefix}")
  else()
    set(_qgis_plugins ${CMAKE_INSTALL_DATADIR}/qgis/python/plugins)
    if(ZENT_QGIS_PKGDATA)
      get_filename_component(_qgis_prefix "${ZENT_QGIS_PKGDATA}/../.." REALPATH)
      if(_qgis_prefix STREQUAL _prefix)
        set(_in_qgis_folder ON)
      endif()
    endif()
  endif()
  install(FILES ${ZENT_QGIS_PLUGIN_FILES} DESTINATION ${_qgis_plugins}/zent6 COMPONENT qgis)
  zent_install_destination(${_qgis_plugins}/zent6)
  if(_in_qgis_folder)
    install(CODE "message(STATUS \"Модуль QGIS «ЗЕНТ 6» установлен в папку модулей QGIS: включите его в «Модули ▸ Управление модулями»\")"
            COMPONENT qgis)
  else()
    install(CODE "message(STATUS \"Чтобы QGIS нашёл модуль «ЗЕНТ 6»:\\n    export QGIS_PLUGINPATH=\${CMAKE_INSTALL_PREFIX}/${_qgis_plugins}\")"
            COMPONENT qgis)
  endif()
endif()

# Desktop caches of a plain install into the running system (the packages
# leave this to the system's triggers).
find_program(ZENT_UPDATE_MIME update-mime-database)
find_program(ZENT_UPDATE_DESKTOP update-desktop-database)
install(CODE "
  if(NOT CMAKE_INSTALL_COMPONENT AND \"\$ENV{DESTDIR}\" STREQUAL \"\")
    if(EXISTS \"${ZENT_UPDATE_MIME}\")
      execute_process(COMMAND \"${ZENT_UPDATE_MIME}\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/mime\")
    endif()
    if(EXISTS \"${ZENT_UPDATE_DESKTOP}\")
      execute_process(COMMAND \"${ZENT_UPDATE_DESKTOP}\" \"\${CMAKE_INSTALL_PREFIX}/${_apps}\")
    endif()
  endif()" ALL_COMPONENTS)

# `cmake --build <build> --target uninstall` (`make uninstall`): removes every
# file of install_manifest.txt and the folders the install created, when
# empty.
list(REMOVE_DUPLICATES ZENT_INSTALL_DESTINATIONS)
file(CONFIGURE OUTPUT ${_stage}/destinations.cmake
     CONTENT "set(ZENT_INSTALL_DESTINATIONS \"${ZENT_INSTALL_DESTINATIONS}\")\n")
# The MIME types the suite defines: the uninstall removes what
# update-mime-database generated for them.
file(STRINGS ${CMAKE_SOURCE_DIR}/data/desktop/zent-symbols.xml _types REGEX "<mime-type type=\"[^\"]+\"")
set(ZENT_MIME_TYPES)
foreach(_t ${_types})
  string(REGEX REPLACE ".*<mime-type type=\"([^\"]+)\".*" "\\1" _t "${_t}")
  list(APPEND ZENT_MIME_TYPES ${_t})
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/cmake/Uninstall.cmake.in ${_stage}/uninstall.cmake @ONLY)
add_custom_target(uninstall COMMAND ${CMAKE_COMMAND} -P ${_stage}/uninstall.cmake VERBATIM)

include(${CMAKE_SOURCE_DIR}/cmake/Package.cmake)

# Tests of the install: the installed converter from another folder, and a
# host program built against the installed package alone.
if(BUILD_TESTING AND TARGET zent6-convert)
  add_test(NAME Install.InstalledConverterRunsFromAnotherFolder
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/install_test.sh ${CMAKE_BINARY_DIR}
                   ${CMAKE_INSTALL_PREFIX} ${ZENT_INSTALL_DIR})
  # The installs of these tests share the build's install_manifest.txt.
  set_tests_properties(Install.InstalledConverterRunsFromAnotherFolder PROPERTIES TIMEOUT 300
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen" RESOURCE_LOCK zent_install)
endif()
if(BUILD_TESTING AND TARGET zent-symbols)
  add_test(NAME Install.UninstallRemovesOnlyWhatItInstalled
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/uninstall_test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(Install.UninstallRemovesOnlyWhatItInstalled PROPERTIES TIMEOUT 300 RESOURCE_LOCK zent_install)
endif()
if(BUILD_TESTING AND TARGET MoxLib)
  add_test(NAME Install.ExampleHostBuildsAgainstTheInstall
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/example_host_test.sh ${CMAKE_BINARY_DIR}
                   ${CMAKE_SOURCE_DIR}/examples/host ${CMAKE_INSTALL_PREFIX})
  set_tests_properties(Install.ExampleHostBuildsAgainstTheInstall PROPERTIES TIMEOUT 600
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen" RESOURCE_LOCK zent_install)
endif()
