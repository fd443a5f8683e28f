# Checks the example generator against examples/:
# - it runs, and two runs write the same files, byte for byte;
# - it writes exactly the files that examples/ holds, byte for byte. The settled scenes come out
#   of thousands of steps; every machine computes them to the same bits.
#   cmake -DTOOL=... -DEXAMPLES=... -DOUTPUT=... -P check_examples.cmake

cmake_minimum_required(VERSION 3.25)

set(problems)
foreach(run first second)
  file(REMOVE_RECURSE "${OUTPUT}/${run}")
  execute_process(COMMAND "${TOOL}" "${OUTPUT}/${run}" RESULT_VARIABLE result OUTPUT_QUIET
                  ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    list(APPEND problems "the generator failed: ${error}")
  endif()
endforeach()

if(NOT problems)
  file(GLOB generated RELATIVE "${OUTPUT}/first" "${OUTPUT}/first/*")
  # The scenes and their commentaries; the notebook and its picture beside them are no output of
  # the generator.
  file(GLOB committed RELATIVE "${EXAMPLES}" "${EXAMPLES}/*.kvrn" "${EXAMPLES}/*.txt")
  foreach(name ${generated})
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUTPUT}/first/${name}"
                            "${OUTPUT}/second/${name}" RESULT_VARIABLE different)
    if(different)
      list(APPEND problems "two runs of the generator differ: ${name}")
    endif()
    if(NOT name IN_LIST committed)
      list(APPEND problems "not in examples/: ${name}")
    else()
      execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUTPUT}/first/${name}"
                              "${EXAMPLES}/${name}" RESULT_VARIABLE different)
      if(different)
        list(APPEND problems "differs from what the generator makes: ${name}")
      endif()
    endif()
  endforeach()
  foreach(name ${committed})
    if(NOT name IN_LIST generated)
      list(APPEND problems "not made by the generator: ${name}")
    endif()
  endforeach()
endif()
file(REMOVE_RECURSE "${OUTPUT}")
if(problems)
  string(REPLACE ";" "\n" problems "${problems}")
  message(FATAL_ERROR "${problems}")
endif()
