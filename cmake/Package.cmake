# `make package`: Debian packages built with CPack from the install rules of
# cmake/Install.cmake — "zent10" (component runtime) and "zent10-dev"
# (component development). The build folder's prefix is the packages'
# prefix (`make package` configures it as /usr, where the GDAL driver goes
# into GDAL's own plugin folder).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zent10)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zent10")
set(CPACK_PACKAGE_CONTACT "Zent10 suite maintainers <maintainers@users.noreply.c-seed-f09281a1.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME zent10)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION science)
# A summary line, then the long description (CPack indents it).
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "ЗЕНТ 6 to shapefile converter and symbol-library browser
The Zent10 suite: Zent6ToShape converts the vector objects of ЗЕНТ 6 map
databases into ESRI shapefiles with dBASE attribute tables; zent6-convert
does the same from the command line; «МОКС» (zent-symbols) browses
libraries of map symbols. The GDAL driver ZENT6 lets GDAL programs read
ЗЕНТ 6 folders. Includes the suite's libraries, help pages, the default
palette and a sample symbol library.")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME zent10-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "qt6-base-dev (>= 6.4)")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "Zent10 suite libraries for host programs (development files)
Headers, the CMake package Zent10 (imported targets Zent10::Keyva,
Zent10::Basalt, Zent10::Tessel and Zent10::MoxLib) and pkg-config files
for programs that use the suite's settings, geometry, GUI class and
symbol-browser libraries.")

# Debian's copyright file and changelog for each package; only the
# packages' installs (which name a component) write them.
string(TIMESTAMP _date "%a, %d %b %Y %H:%M:%S +0000" UTC)
foreach(_pkg zent10 zent10-dev)
  set(_doc ${CMAKE_BINARY_DIR}/install/doc/${_pkg})
  file(MAKE_DIRECTORY ${_doc})
  file(WRITE ${_doc}/changelog
       "${_pkg} (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
       "  * Packaged with CPack.\n\n"
       " -- ${CPACK_PACKAGE_CONTACT}  ${_date}\n")
  execute_process(COMMAND gzip -9nf ${_doc}/changelog)
  if(_pkg STREQUAL "zent10")
    set(_component runtime)
  else()
    set(_component development)
  endif()
  install(FILES ${CMAKE_SOURCE_DIR}/data/debian/copyright ${_doc}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${_pkg} COMPONENT ${_component} EXCLUDE_FROM_ALL)
endforeach()

include(CPack)
