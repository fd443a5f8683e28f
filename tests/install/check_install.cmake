# Runs `cmake --install` into a scratch prefix and checks that exactly the files a user needs
# arrive there: the programs, the help pages, the examples and the desktop files, and no test,
# benchmark or tool. Needs no root; the prefix is removed again whatever the outcome.
#
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DPREFIX=... -DWITH_UI=ON -DWITH_CLI=ON -P check_install.cmake

cmake_minimum_required(VERSION 3.25)

foreach(variable BUILD_DIR SOURCE_DIR PREFIX)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)

set(expected)
file(GLOB examples RELATIVE "${SOURCE_DIR}/examples" "${SOURCE_DIR}/examples/*")
foreach(name ${examples})
  list(APPEND expected "share/kelvarin/examples/${name}")
endforeach()
if(WITH_CLI)
  list(APPEND expected bin/kelvarin-cli)
endif()
if(WITH_UI)
  list(APPEND expected
       bin/kelvarin
       share/applications/kelvarin.desktop
       share/icons/hicolor/scalable/apps/kelvarin.svg
       share/icons/hicolor/128x128/apps/kelvarin.png
       share/mime/packages/kelvarin.xml)
  file(GLOB pages RELATIVE "${SOURCE_DIR}/help" "${SOURCE_DIR}/help/*")
  foreach(name ${pages})
    list(APPEND expected "share/kelvarin/help/${name}")
  endforeach()
endif()

# The Python package and kelvarin-sweep, when the build made them.
load_cache("${BUILD_DIR}" READ_WITH_PREFIX cache_ KELVARIN_BUILD_PYTHON KELVARIN_PYTHON_INSTALL_DIR)
if(cache_KELVARIN_BUILD_PYTHON)
  list(APPEND expected bin/kelvarin-sweep)
  file(GLOB modules RELATIVE "${SOURCE_DIR}/python/kelvarin" "${SOURCE_DIR}/python/kelvarin/*.py")
  file(GLOB extensions RELATIVE "${BUILD_DIR}/python/kelvarin" "${BUILD_DIR}/python/kelvarin/_core.*.so")
  foreach(name ${modules} ${extensions})
    list(APPEND expected "${cache_KELVARIN_PYTHON_INSTALL_DIR}/kelvarin/${name}")
  endforeach()
endif()

set(problems)
if(NOT result EQUAL 0)
  list(APPEND problems "cmake --install failed (${result}):\n${output}")
else()
  file(GLOB_RECURSE installed RELATIVE "${PREFIX}" "${PREFIX}/*")
  foreach(name ${expected})
    if(NOT name IN_LIST installed)
      list(APPEND problems "missing: ${name}")
    endif()
  endforeach()
  foreach(name ${installed})
    if(NOT name IN_LIST expected)
      list(APPEND problems "not expected: ${name}")
    endif()
  endforeach()
  foreach(program kelvarin kelvarin-cli kelvarin-sweep)
    if(EXISTS "${PREFIX}/bin/${program}" AND NOT IS_DIRECTORY "${PREFIX}/bin/${program}")
      execute_process(COMMAND test -x "${PREFIX}/bin/${program}" RESULT_VARIABLE executable)
      if(NOT executable EQUAL 0)
        list(APPEND problems "not executable: bin/${program}")
      endif()
    endif()
  endforeach()
endif()

file(REMOVE_RECURSE "${PREFIX}")
list(LENGTH expected count)
if(problems)
  string(REPLACE ";" "\n" problems "${problems}")
  message(FATAL_ERROR "install check failed:\n${problems}")
endif()
message(STATUS "install check: all ${count} files installed, nothing else")
