# Checks how the example generator reads its command line: --help prints the usage and writes
# nothing, an unknown option or a wrong number of folders is refused with exit code 2 and a
# message, and the folder (after -- when it starts with -) is where the examples go.
#   cmake -DTOOL=... -DOUTPUT=... -P check_make_examples_arguments.cmake

cmake_minimum_required(VERSION 3.25)

set(problems)
file(REMOVE_RECURSE "${OUTPUT}")
file(MAKE_DIRECTORY "${OUTPUT}")

# Runs the tool in OUTPUT and checks its exit code and that `text` appears in its output stream.
function(expect code stream text)
  execute_process(COMMAND "${TOOL}" ${ARGN} WORKING_DIRECTORY "${OUTPUT}" RESULT_VARIABLE result
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result STREQUAL "${code}")
    list(APPEND problems "'${ARGN}': exit code ${result}, expected ${code}")
  endif()
  if(stream STREQUAL "stdout")
    set(said "${out}")
  else()
    set(said "${err}")
  endif()
  string(FIND "${said}" "${text}" at)
  if(at EQUAL -1)
    list(APPEND problems "'${ARGN}': ${stream} lacks '${text}': ${out}${err}")
  endif()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

# Runs the tool and checks that it wrote nothing into its working folder.
function(expect_nothing_written)
  file(GLOB written RELATIVE "${OUTPUT}" "${OUTPUT}/*")
  if(written)
    list(APPEND problems "'${ARGN}' wrote ${written}")
    file(REMOVE_RECURSE "${OUTPUT}")
    file(MAKE_DIRECTORY "${OUTPUT}")
  endif()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

expect(0 stdout "Usage: kelvarin-make-examples" --help)
expect_nothing_written(--help)
expect(0 stdout "Usage: kelvarin-make-examples" -h)
expect_nothing_written(-h)
expect(0 stdout "Usage: kelvarin-make-examples" out --help)
expect_nothing_written(out --help)
expect(2 stderr "unknown option --bogus" --bogus)
expect_nothing_written(--bogus)
expect(2 stderr "unknown option -x" out -x)
expect_nothing_written(out -x)
expect(2 stderr "no folder given")
expect_nothing_written()
expect(2 stderr "more than one folder given" one two)
expect_nothing_written(one two)

foreach(folder "out" "-x" "--help")
  if(folder STREQUAL "out")
    set(arguments "${folder}")
  else()
    set(arguments -- "${folder}")
  endif()
  expect(0 stdout "${folder}/two-groups.kvrn" ${arguments})
  foreach(name easy-square.kvrn easy-square..txt stable-cluster.kvrn stable-cluster..txt
               two-groups.kvrn two-groups..txt)
    if(NOT EXISTS "${OUTPUT}/${folder}/${name}")
      list(APPEND problems "'${arguments}' did not write ${folder}/${name}")
    endif()
  endforeach()
  file(REMOVE_RECURSE "${OUTPUT}/${folder}")
endforeach()

file(REMOVE_RECURSE "${OUTPUT}")
if(problems)
  string(REPLACE ";" "\n" problems "${problems}")
  message(FATAL_ERROR "${problems}")
endif()
