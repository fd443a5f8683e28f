# Runs `cmake --install` into a scratch prefix and checks that exactly the files a user needs
# arrive there: the programs, their manual pages, the help pages, the examples and the desktop
# files, and no test, benchmark or tool. Then, when the build made the Python module, installs it
# again under the prefixes Debian's python3 reads (the user's, /usr/local and /usr through
# DESTDIR, a virtual environment) and checks that each puts the package where that python3 finds
# it and that the installed kelvarin-sweep finds it too. Needs no root; every scratch folder is
# removed again whatever the outcome; each install runs with a HOME of its own in there.
#
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DPREFIX=... -DWITH_UI=ON -DWITH_CLI=ON -P check_install.cmake

cmake_minimum_required(VERSION 3.25)

foreach(variable BUILD_DIR SOURCE_DIR PREFIX)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()

set(scratch "${PREFIX}-python")
set(home "${scratch}/home")
set(python /usr/bin/python3)
file(REMOVE_RECURSE "${PREFIX}" "${scratch}")
# Runs a command with HOME in the scratch folder and no PYTHONPATH or user base from outside.
set(clean_env "${CMAKE_COMMAND}" -E env --unset=PYTHONPATH --unset=PYTHONUSERBASE "HOME=${home}")

execute_process(COMMAND ${clean_env} "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)

set(expected)
file(GLOB examples RELATIVE "${SOURCE_DIR}/examples" "${SOURCE_DIR}/examples/*")
foreach(name ${examples})
  list(APPEND expected "share/kelvarin/examples/${name}")
endforeach()
if(WITH_CLI)
  list(APPEND expected bin/kelvarin-cli libexec/kelvarin/kelvarin-cli-draw
       share/man/man1/kelvarin-cli.1.gz)
endif()
if(WITH_UI)
  list(APPEND expected
       bin/kelvarin
       share/man/man1/kelvarin.1.gz
       share/applications/kelvarin.desktop
       share/icons/hicolor/scalable/apps/kelvarin.svg
       share/icons/hicolor/128x128/apps/kelvarin.png
       share/mime/packages/kelvarin.xml)
  file(GLOB pages RELATIVE "${SOURCE_DIR}/help" "${SOURCE_DIR}/help/*")
  foreach(name ${pages})
    list(APPEND expected "share/kelvarin/help/${name}")
  endforeach()
endif()

# The Python package and kelvarin-sweep, when the build made them: a prefix that is neither the
# user's nor under HOME gets Debian's dist-packages.
load_cache("${BUILD_DIR}" READ_WITH_PREFIX cache_ KELVARIN_BUILD_PYTHON)
if(cache_KELVARIN_BUILD_PYTHON)
  execute_process(COMMAND "${python}" -c "import sys; print('%d.%d' % sys.version_info[:2])"
                  OUTPUT_VARIABLE python_version OUTPUT_STRIP_TRAILING_WHITESPACE)
  list(APPEND expected bin/kelvarin-sweep share/man/man1/kelvarin-sweep.1.gz)
  file(GLOB modules RELATIVE "${SOURCE_DIR}/python/kelvarin" "${SOURCE_DIR}/python/kelvarin/*.py"
       "${SOURCE_DIR}/python/kelvarin/*.pyi" "${SOURCE_DIR}/python/kelvarin/py.typed"
       "${SOURCE_DIR}/python/kelvarin/sweep/*.py")
  file(GLOB extensions RELATIVE "${BUILD_DIR}/python/kelvarin" "${BUILD_DIR}/python/kelvarin/_core.*.so"
       "${BUILD_DIR}/python/kelvarin/_render.*.so")
  foreach(name ${modules} ${extensions} _version.py)
    list(APPEND expected "lib/python${python_version}/dist-packages/kelvarin/${name}")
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

# kelvarin-sweep --help from the installed script, with nothing but the install to go on.
function(check_sweep_runs script)
  execute_process(COMMAND ${clean_env} "${script}" --help WORKING_DIRECTORY /
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    set(problems ${problems} "${script} --help failed (${result}):\n${output}" PARENT_SCOPE)
  endif()
endfunction()

if(cache_KELVARIN_BUILD_PYTHON AND NOT problems)
  check_sweep_runs("${PREFIX}/bin/kelvarin-sweep")

  # name | prefix | DESTDIR | the folder under the prefix the package belongs in
  set(version_folder "lib/python${python_version}")
  set(cases
      "the user base|${home}/.local||${version_folder}/site-packages"
      "a prefix under HOME|${home}/opt/kelvarin||${version_folder}/site-packages"
      "a virtual environment|${scratch}/venv||${version_folder}/site-packages"
      "/usr/local|/usr/local|${scratch}/root|${version_folder}/dist-packages"
      "/usr|/usr|${scratch}/root|lib/python3/dist-packages")
  file(WRITE "${scratch}/venv/pyvenv.cfg" "include-system-site-packages = true\n")
  foreach(case ${cases})
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 name)
    list(GET case 1 prefix)
    list(GET case 2 destdir)
    list(GET case 3 kind)
    execute_process(COMMAND ${clean_env} "DESTDIR=${destdir}" "${CMAKE_COMMAND}" --install "${BUILD_DIR}"
                            --prefix "${prefix}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(folder "${prefix}/${kind}")
    if(NOT result EQUAL 0)
      list(APPEND problems "${name}: cmake --install failed (${result}):\n${output}")
      continue()
    endif()
    file(GLOB packages LIST_DIRECTORIES true "${destdir}${prefix}/lib/python*/*/kelvarin")
    if(NOT packages STREQUAL "${destdir}${folder}/kelvarin")
      list(APPEND problems "${name}: the package went to '${packages}', not ${destdir}${folder}")
      continue()
    endif()
    check_sweep_runs("${destdir}${prefix}/bin/kelvarin-sweep")
    # Debian's python3 reads that folder: the user's finds the package itself; for /usr and
    # /usr/local, installed under DESTDIR here, the folder is on its path.
    if(name STREQUAL "the user base")
      execute_process(COMMAND ${clean_env} "${python}" -c "import kelvarin; print(kelvarin.__file__)"
                      WORKING_DIRECTORY / OUTPUT_VARIABLE found ERROR_VARIABLE error)
      if(NOT found STREQUAL "${folder}/kelvarin/__init__.py\n")
        list(APPEND problems "${name}: python3 imports kelvarin from elsewhere:\n${found}${error}")
      endif()
    elseif(destdir)
      execute_process(COMMAND ${clean_env} "${python}" -c "import sys; print(*sys.path, sep=chr(10))"
                      WORKING_DIRECTORY / OUTPUT_VARIABLE path)
      string(REPLACE "\n" ";" path "${path}")
      if(NOT folder IN_LIST path)
        list(APPEND problems "${name}: ${folder} is not on python3's path: ${path}")
      endif()
    endif()
    file(REMOVE_RECURSE "${destdir}${prefix}")
  endforeach()
endif()

file(REMOVE_RECURSE "${PREFIX}" "${scratch}")
list(LENGTH expected count)
if(problems)
  string(REPLACE ";" "\n" problems "${problems}")
  message(FATAL_ERROR "install check failed:\n${problems}")
endif()
message(STATUS "install check: all ${count} files installed, nothing else")
if(cache_KELVARIN_BUILD_PYTHON)
  list(LENGTH cases count)
  message(STATUS "install check: the Python package where python3 finds it under ${count} more prefixes")
endif()
