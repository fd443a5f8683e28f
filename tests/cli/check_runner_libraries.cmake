# kelvarin-cli must start at once: it links none of Qt's or FFmpeg's libraries, which only
# pictures and movies need; kelvarin-cli-draw, which makes them, does.
#
#   cmake -DRUNNER=.../kelvarin-cli -DDRAWING_RUNNER=.../kelvarin-cli-draw -P check_runner_libraries.cmake

foreach(variable RUNNER DRAWING_RUNNER)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()

set(drawing_libraries "libQt6|libav(codec|format|util)|libswscale|libx264|libvpx")
foreach(program RUNNER DRAWING_RUNNER)
  execute_process(COMMAND ldd "${${program}}" RESULT_VARIABLE result OUTPUT_VARIABLE libraries
                  ERROR_VARIABLE libraries)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "ldd ${${program}} failed: ${libraries}")
  endif()
  string(REGEX MATCHALL "(${drawing_libraries})[^ \t\n]*" found "${libraries}")
  set(${program}_found "${found}")
endforeach()
if(RUNNER_found)
  message(FATAL_ERROR "${RUNNER} links libraries that only pictures and movies need: ${RUNNER_found}")
endif()
foreach(needed libQt6Gui libavcodec)
  if(NOT DRAWING_RUNNER_found MATCHES "${needed}")
    message(FATAL_ERROR "${DRAWING_RUNNER} does not link ${needed}: ${DRAWING_RUNNER_found}")
  endif()
endforeach()
message(STATUS "${RUNNER} links no drawing library")
