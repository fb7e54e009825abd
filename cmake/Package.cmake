# `make package`: Debian packages built with CPack from the install rules of
# cmake/Install.cmake, one per component, split as Debian splits GDAL (the
# programs, the library, the plugins apart):
#   zent6-tools        zent6-convert and the GDAL driver (no Qt GUI module)
#   libzent10core1     the hosts' libraries without a display (soname 1)
#   libzent10-1        the host libraries Keyva, Basalt, Tessel, MoxLib
#   zent10             the windows Zent6ToShape, «МОКС», tessel-gallery
#   qgis-plugin-zent6  the QGIS plugin «ЗЕНТ 6»
#   fonts-zent-topo    the topographic sign font
#   libzent10-dev      headers, CMake package and pkg-config files
# The build folder's prefix is the packages' prefix (`make package`
# configures it as /usr, where the GDAL driver goes into GDAL's own plugin
# folder).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zent10)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zent10")
set(CPACK_PACKAGE_CONTACT "Zent10 suite maintainers <maintainers@users.noreply.c-seed-f09281a1.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL tools corelibs hostlibs runtime qgis font development)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries live in the suite's own folder: dpkg-shlibdeps finds those
# of the other packages in the build (the packages' own dependencies on each
# other are the components' below).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)

# zent6_package(<component> <name> <section> <architecture> <summary and description>)
macro(zent6_package component name section arch description)
  string(TOUPPER ${component} _C)
  set(CPACK_DEBIAN_${_C}_PACKAGE_NAME ${name})
  set(CPACK_DEBIAN_${_C}_PACKAGE_SECTION ${section})
  set(CPACK_DEBIAN_${_C}_FILE_NAME DEB-DEFAULT)
  if("${arch}" STREQUAL "all")
    set(CPACK_DEBIAN_${_C}_PACKAGE_ARCHITECTURE all)
  else()
    set(CPACK_DEBIAN_${_C}_PACKAGE_SHLIBDEPS ON)
  endif()
  set(CPACK_COMPONENT_${_C}_DESCRIPTION "${description}")
  list(APPEND ZENT_PACKAGES ${name})
  list(APPEND ZENT_PACKAGE_COMPONENTS ${component})
endmacro()
set(ZENT_PACKAGES)
set(ZENT_PACKAGE_COMPONENTS)

# A summary line, then the long description (CPack indents it).
zent6_package(tools zent6-tools science any "ЗЕНТ 6 to shapefile batch converter and GDAL driver
zent6-convert converts the vector objects of ЗЕНТ 6 map databases into ESRI
shapefiles with dBASE attribute tables from the command line; the GDAL
driver ZENT6 lets GDAL programs (ogrinfo, ogr2ogr, QGIS) read ЗЕНТ 6
folders. Neither needs a display or a GUI toolkit. Includes the default
palette and the suite settings' installed defaults.")
set(CPACK_COMPONENT_TOOLS_DEPENDS corelibs)

zent6_package(corelibs libzent10core1 libs any "Zent10 suite libraries without a display
The parts of the suite's libraries that need no display and no Qt: code
pages, folders and file names, safe file replacement, locks (platformbase),
the settings file model (KeyvaBase) and world geometry (BasaltGeometry).")

zent6_package(hostlibs libzent10-1 libs any "Zent10 suite libraries for host programs
Keyva (settings, suite font, loading splash), Basalt (geometry,
world-to-screen mapping, display metrics), Tessel (GUI classes: threads,
resizable dialogs, lists, controls) and MoxLib (symbol-library browser),
with the platform layer they stand on, over Qt 6 Widgets.")
set(CPACK_COMPONENT_HOSTLIBS_DEPENDS corelibs)

zent6_package(runtime zent10 science any "ЗЕНТ 6 to shapefile converter and symbol-library browser
The Zent10 suite's windows: Zent6ToShape converts the vector objects of
ЗЕНТ 6 map databases into ESRI shapefiles with dBASE attribute tables;
«МОКС» (zent-symbols) browses libraries of map symbols; tessel-gallery
shows the classes of the suite's libraries at work. Includes help pages and
a sample symbol library.")
set(CPACK_COMPONENT_RUNTIME_DEPENDS tools hostlibs font)

zent6_package(qgis qgis-plugin-zent6 science all "QGIS plugin for ЗЕНТ 6 map databases
Shows ЗЕНТ 6 databases in QGIS's Browser and adds their layers, read
through the GDAL driver ZENT6 and styled in the database's palette colours.")
set(CPACK_COMPONENT_QGIS_DEPENDS tools)
set(CPACK_DEBIAN_QGIS_PACKAGE_DEPENDS "python3-qgis")

zent6_package(font fonts-zent-topo fonts all "topographic sign font of the Zent10 suite
The point signs of the suite's sample topographic symbol library, as a
TrueType font built from outlines kept as source.")

zent6_package(development libzent10-dev libdevel any "Zent10 suite libraries for host programs (development files)
Headers, the CMake package Zent10 (imported targets Zent10::Keyva,
Zent10::Basalt, Zent10::Tessel and Zent10::MoxLib) and pkg-config files
for programs that use the suite's settings, geometry, GUI class and
symbol-browser libraries.")
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS hostlibs corelibs)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "qt6-base-dev (>= 6.4)")
# (The development package holds no library: nothing for shlibdeps.)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SHLIBDEPS OFF)

# Debian's copyright file and changelog for each package; only the
# packages' installs (which name a component) write them.
string(TIMESTAMP _date "%a, %d %b %Y %H:%M:%S +0000" UTC)
foreach(_pkg _component IN ZIP_LISTS ZENT_PACKAGES ZENT_PACKAGE_COMPONENTS)
  set(_doc ${CMAKE_BINARY_DIR}/install/doc/${_pkg})
  file(MAKE_DIRECTORY ${_doc})
  file(WRITE ${_doc}/changelog
       "${_pkg} (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
       "  * Packaged with CPack.\n\n"
       " -- ${CPACK_PACKAGE_CONTACT}  ${_date}\n")
  execute_process(COMMAND gzip -9nf ${_doc}/changelog)
  install(FILES ${CMAKE_SOURCE_DIR}/data/debian/copyright ${_doc}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${_pkg} COMPONENT ${_component} EXCLUDE_FROM_ALL)
endforeach()

include(CPack)
