# The manual pages, and `make deb`: a Debian package of what `make install` installs, under /usr,
# with the Python module where Debian's python3 reads packages, the libraries it needs found by
# dpkg-shlibdeps, and the copyright and changelog files Debian asks of every package.

include(GNUInstallDirs)

# Each program's manual page, its option sections made from its own --help when it is built, so
# that they always list the options it has. Sanitizer builds make them too: leaks at exit are
# not this step's business.
set(man_pages)
set(man_programs)
if(KELVARIN_BUILD_UI)
  list(APPEND man_programs "kelvarin|$<TARGET_FILE:kelvarin>|kelvarin")
endif()
if(KELVARIN_BUILD_CLI)
  list(APPEND man_programs "kelvarin-cli|$<TARGET_FILE:kelvarin-cli>|kelvarin-cli")
endif()
if(KELVARIN_BUILD_PYTHON)
  list(APPEND man_programs
       "kelvarin-sweep|${CMAKE_BINARY_DIR}/python/kelvarin-sweep|kelvarin_python")
endif()
foreach(entry ${man_programs})
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 name)
  list(GET entry 1 program)
  list(GET entry 2 target)
  set(page ${CMAKE_BINARY_DIR}/man/${name}.1.gz)
  # The sweep's help is written by its Python modules, which no target stands for.
  set(help_sources)
  if(name STREQUAL "kelvarin-sweep")
    get_property(help_sources GLOBAL PROPERTY kelvarin_sweep_sources)
    list(TRANSFORM help_sources PREPEND ${PROJECT_SOURCE_DIR}/python/kelvarin/sweep/)
  endif()
  add_custom_command(
    OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E env KELVARIN_VERSION=${PROJECT_VERSION} QT_QPA_PLATFORM=offscreen
            ASAN_OPTIONS=detect_leaks=0 PYTHONDONTWRITEBYTECODE=1
            /usr/bin/python3 ${PROJECT_SOURCE_DIR}/docs/man/make_man_page.py
            ${PROJECT_SOURCE_DIR}/docs/man/${name}.1.in ${page} -- ${program}
    DEPENDS ${target} ${help_sources} ${PROJECT_SOURCE_DIR}/docs/man/${name}.1.in
            ${PROJECT_SOURCE_DIR}/docs/man/make_man_page.py
    COMMENT "Writing the manual page of ${name}"
    VERBATIM)
  list(APPEND man_pages ${page})
endforeach()
if(man_pages)
  add_custom_target(kelvarin_man_pages ALL DEPENDS ${man_pages})
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# Only the package has these: a plain `make install` leaves /usr/share/doc to the system.
set(KELVARIN_PACKAGE_MAINTAINER "Kelvarin maintainers <maintainers@kelvarin.org>"
    CACHE STRING "Maintainer of the Debian package, as Name <address>")
string(TIMESTAMP package_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/data/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog
               @ONLY)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.gz
  COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/debian/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog
  VERBATIM)
add_custom_target(kelvarin_package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/data/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kelvarin COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvarin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kelvarin developers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Everything make install installs, and the package's own files with it.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};Kelvarin;ALL;/" "${CMAKE_BINARY_DIR};Kelvarin;debian;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "particle simulator in exact extended precision")
# The summary above is the description's first line.
# CPack indents each line of it as Debian asks.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Kelvarin simulates up to 100 taons moving under a pairwise interaction law,
computed in x87 80-bit extended precision so that every run gives the same
result bit for bit on every machine.
.
This package holds the window program (kelvarin), the batch runner
(kelvarin-cli), the Python module kelvarin for Debian's python3 and the
parameter sweeps on Dask (kelvarin-sweep), with the help pages and example
scenes.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KELVARIN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs and the module link to.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
if(KELVARIN_BUILD_PYTHON)
  # The module is built for this python3's version only; what it and the sweep import.
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  math(EXPR next_python_minor "${Python3_VERSION_MINOR} + 1")
  set(python_depends "python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR})"
      "python3 (<< ${Python3_VERSION_MAJOR}.${next_python_minor})" python3-numpy python3-pandas
      python3-distributed)
  list(JOIN python_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-ase, python3-matplotlib")
endif()
include(CPack)

if(KELVARIN_BUILD_TESTS AND KELVARIN_BUILD_UI AND KELVARIN_BUILD_CLI AND KELVARIN_BUILD_PYTHON
   AND NOT KELVARIN_SANITIZE)
  # make deb's package, checked by lintian and run from a root of its own.
  add_test(NAME debian_package
           COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                   -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DSCRATCH=${CMAKE_BINARY_DIR}/package-test -DVERSION=${PROJECT_VERSION}
                   -P ${PROJECT_SOURCE_DIR}/tests/install/check_package.cmake)
  # Every install of this build folder writes its installed kelvarin-sweep for the prefix it is
  # given (python/CMakeLists.txt): one install at a time.
  set_tests_properties(debian_package PROPERTIES TIMEOUT 600 RESOURCE_LOCK build_folder_install)
endif()
if(KELVARIN_BUILD_TESTS)
  set_tests_properties(install_layout PROPERTIES RESOURCE_LOCK build_folder_install)
  # The manual page writer on a program of its own.
  add_test(NAME man_page_writer
           COMMAND /usr/bin/python3 -m pytest -p no:cacheprovider -q
                   ${PROJECT_SOURCE_DIR}/tests/install/test_man_page.py
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
