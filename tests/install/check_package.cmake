# Builds the Debian package from a finished build, as make deb does, into a scratch folder, and
# checks it as a user and Debian would: lintian finds no error; its name, version and libraries
# are right; unpacked into a root of its own, the runner gives the very scene file and picture
# the build's runner gives, the Python module imports from there and runs the same steps to the
# same state, kelvarin-sweep --help and kelvarin --help work, and each manual page lists every
# option its program's --help names. Needs no root; the scratch folder is removed whatever the
# outcome.
#
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DSCRATCH=... -DVERSION=... -P check_package.cmake

cmake_minimum_required(VERSION 3.25)

foreach(variable BUILD_DIR SOURCE_DIR SCRATCH VERSION)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()

set(python /usr/bin/python3)
set(root "${SCRATCH}/root")
set(example "${SOURCE_DIR}/examples/two-groups.kvrn")
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/home")
# Nothing from the caller's Python or home decides what is found.
set(clean_env "${CMAKE_COMMAND}" -E env --unset=PYTHONPATH --unset=PYTHONUSERBASE
    "HOME=${SCRATCH}/home" PYTHONDONTWRITEBYTECODE=1 QT_QPA_PLATFORM=offscreen)
set(problems)

# Runs a command; on failure notes what it said and returns FALSE in ${ok}.
macro(run_step ok what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE step_result OUTPUT_VARIABLE step_output
                  ERROR_VARIABLE step_error WORKING_DIRECTORY "${SCRATCH}")
  if(step_result EQUAL 0)
    set(${ok} TRUE)
  else()
    set(${ok} FALSE)
    list(APPEND problems "${what} failed (${step_result}):\n${step_output}${step_error}")
  endif()
endmacro()

# Two files of the scratch folder hold the same bytes, or `problem` is one of the problems.
macro(expect_same_bytes packaged built problem)
  file(SHA256 "${SCRATCH}/${packaged}" packaged_sum)
  file(SHA256 "${SCRATCH}/${built}" built_sum)
  if(NOT packaged_sum STREQUAL built_sum)
    list(APPEND problems "${problem}")
  endif()
endmacro()

function(finish)
  file(REMOVE_RECURSE "${SCRATCH}")
  if(problems)
    string(REPLACE ";" "\n" problems "${problems}")
    message(FATAL_ERROR "package check failed:\n${problems}")
  endif()
endfunction()

run_step(built "cpack" cpack -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${SCRATCH}/out")
set(deb "${SCRATCH}/out/kelvarin_${VERSION}_amd64.deb")
if(NOT built OR NOT EXISTS "${deb}")
  file(GLOB made "${SCRATCH}/out/*.deb")
  list(APPEND problems "no ${deb}; made: ${made}")
  finish()
  return()
endif()

# lintian's verdict; every line it prints is shown, errors fail the check.
execute_process(COMMAND lintian --fail-on error --display-level ">=info" "${deb}"
                RESULT_VARIABLE result OUTPUT_VARIABLE lintian_output ERROR_VARIABLE lintian_output)
message(STATUS "lintian:\n${lintian_output}")
if(NOT result EQUAL 0)
  list(APPEND problems "lintian reports errors (${result}):\n${lintian_output}")
endif()

# The fields: the version, and the libraries dpkg-shlibdeps found beside the Python ones.
execute_process(COMMAND dpkg-deb --field "${deb}" Package Version Architecture Depends
                OUTPUT_VARIABLE fields)
message(STATUS "fields:\n${fields}")
foreach(expected "Package: kelvarin\n" "Version: ${VERSION}\n" "Architecture: amd64\n"
        "libc6 (" "libstdc++6 (" "libqt6widgets6 (" "libavcodec" "libmpfr6 (" "python3-numpy"
        "python3 (>= " "python3 (<< ")
  string(FIND "${fields}" "${expected}" found)
  if(found EQUAL -1)
    list(APPEND problems "the control fields lack '${expected}'")
  endif()
endforeach()

run_step(unpacked "dpkg-deb -x" dpkg-deb -x "${deb}" "${root}")
if(NOT unpacked)
  finish()
  return()
endif()

# The packaged runner computes what the build's runner computes, byte for byte.
run_step(ran "the packaged kelvarin-cli run" ${clean_env} "${root}/usr/bin/kelvarin-cli" run
         "${root}/usr/share/kelvarin/examples/two-groups.kvrn" --steps 200 --out packaged.kvrn)
run_step(ran_here "the build's kelvarin-cli run" "${BUILD_DIR}/kelvarin-cli" run "${example}"
         --steps 200 --out built.kvrn)
if(ran AND ran_here)
  expect_same_bytes(packaged.kvrn built.kvrn "the packaged runner's scene differs from the build's")
endif()
# And draws what the build's runner draws.
run_step(drawn "the packaged kelvarin-cli render" ${clean_env} "${root}/usr/bin/kelvarin-cli"
         render "${example}" --png packaged.png --size 320x200)
run_step(drawn_here "the build's kelvarin-cli render" "${BUILD_DIR}/kelvarin-cli" render
         "${example}" --png built.png --size 320x200)
if(drawn AND drawn_here)
  expect_same_bytes(packaged.png built.png "the packaged runner's picture differs from the build's")
endif()
run_step(shown "the packaged kelvarin-cli show" ${clean_env} "${root}/usr/bin/kelvarin-cli"
         show packaged.kvrn)

# The module imports from the unpacked folder, not from the build, and steps to the same state.
set(module_dir "${root}/usr/lib/python3/dist-packages")
set(script "
import kelvarin, sys
scene = kelvarin.Scene.load(sys.argv[1])
scene.step(200)
print(kelvarin.__file__)
print(kelvarin.__version__)
print(scene.sha256())
")
run_step(imported "the packaged module" ${clean_env} "PYTHONPATH=${module_dir}" ${python} -c
         "${script}" "${example}")
if(imported)
  if(ran)
    file(SHA256 "${SCRATCH}/packaged.kvrn" packaged_sum)
  endif()
  set(expected "${module_dir}/kelvarin/__init__.py\n${VERSION}\n${packaged_sum}\n")
  if(NOT step_output STREQUAL expected)
    list(APPEND problems "the packaged module said\n${step_output}instead of\n${expected}")
  endif()
endif()

# The sweep finds its module beside itself, with no PYTHONPATH.
run_step(swept "the packaged kelvarin-sweep --help" ${clean_env} "${root}/usr/bin/kelvarin-sweep"
         --help)
if(swept AND NOT step_output MATCHES "^usage: kelvarin-sweep")
  list(APPEND problems "kelvarin-sweep --help printed:\n${step_output}")
endif()

# Each manual page names every option of its program's help, and each command the help lists
# with every option of that command's help; man reads each page without warnings.
foreach(program kelvarin kelvarin-cli kelvarin-sweep)
  set(command ${clean_env} "${root}/usr/bin/${program}")
  run_step(helped "${program} --help" ${command} --help)
  set(help "${step_output}")
  set(commands)
  string(FIND "${help}" "\nSubcommands:\n" at)
  if(at GREATER -1)
    string(SUBSTRING "${help}" ${at} -1 listed)
    string(REGEX MATCHALL "\n  [a-z][a-z-]*" commands "${listed}")
    list(TRANSFORM commands REPLACE "^\n  " "")
  endif()
  foreach(name ${commands})
    run_step(helped "${program} ${name} --help" ${command} ${name} --help)
    string(APPEND help "${step_output}")
  endforeach()
  string(REGEX MATCHALL "--[a-z][a-z-]*" options "${help}")
  list(REMOVE_DUPLICATES options)
  set(page "${root}/usr/share/man/man1/${program}.1.gz")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=200 LC_ALL=C.UTF-8
                          man --warnings -E UTF-8 -l "${page}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
  if(NOT result EQUAL 0 OR warnings)
    list(APPEND problems "man ${page} (${result}):\n${warnings}")
    continue()
  endif()
  # man may set a hyphen as U+2010 or U+2212; the options are compared with plain ones.
  string(REPLACE "‐" "-" text "${text}")
  string(REPLACE "−" "-" text "${text}")
  if(NOT options)
    list(APPEND problems "${program}'s help names no option")
  endif()
  foreach(name ${commands})
    string(TOUPPER "${name} COMMAND" heading)
    string(FIND "${text}" "\n${heading}\n" found)
    if(found EQUAL -1)
      list(APPEND problems "the manual page of ${program} lacks the ${name} command")
    endif()
  endforeach()
  foreach(option ${options})
    string(FIND "${text}" "${option}" found)
    if(found EQUAL -1)
      list(APPEND problems "the manual page of ${program} lacks ${option}")
    endif()
  endforeach()
  list(LENGTH options count)
  message(STATUS "manual page of ${program}: ${count} options, commands: ${commands}")
endforeach()

finish()
message(STATUS "package check: ${deb} passes lintian and runs from its own root")
