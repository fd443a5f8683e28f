# Run by `cmake --install`: chooses the folder for the kelvarin package from the prefix given at
# install time, so that Debian's python3 finds it there without PYTHONPATH:
#   the user base (python3 -m site --user-base) or any prefix under $HOME: lib/pythonX.Y/site-packages,
#     the folder Debian's python3 reads for the user;
#   a virtual environment (a pyvenv.cfg in the prefix): lib/pythonX.Y/site-packages, its own;
#   /usr: lib/python3/dist-packages, where Debian's packages of modules go (make deb's too);
#   /usr/local and any other prefix: lib/pythonX.Y/dist-packages, Debian's folder for the rest.
# KELVARIN_PYTHON_PACKAGE_DIR, when set at configure time, wins. Sets KELVARIN_PYTHON_DIR
# (relative to the prefix) for the install rules that follow.
#
# Expects KELVARIN_PYTHON_PACKAGE_DIR, KELVARIN_PYTHON_VERSION and KELVARIN_PYTHON_EXECUTABLE.

if(KELVARIN_PYTHON_PACKAGE_DIR)
  set(KELVARIN_PYTHON_DIR "${KELVARIN_PYTHON_PACKAGE_DIR}")
else()
  get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
  execute_process(COMMAND "${KELVARIN_PYTHON_EXECUTABLE}" -m site --user-base
                  OUTPUT_VARIABLE user_base OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    set(user_base "")
  endif()
  set(home "$ENV{HOME}")
  string(REGEX REPLACE "/+$" "" home "${home}")
  # A HOME of / (some service accounts) holds every prefix: it counts as none.
  string(FIND "${prefix}/" "${home}/" in_home)
  set(kind dist-packages)
  if(user_base AND prefix STREQUAL user_base)
    set(kind site-packages)
  elseif(home AND in_home EQUAL 0)
    set(kind site-packages)
  elseif(EXISTS "${prefix}/pyvenv.cfg")
    set(kind site-packages)
  endif()
  if(prefix STREQUAL "/usr")
    set(KELVARIN_PYTHON_DIR "lib/python3/dist-packages")
  else()
    set(KELVARIN_PYTHON_DIR "lib/python${KELVARIN_PYTHON_VERSION}/${kind}")
  endif()
endif()
message(STATUS "Python package folder: ${CMAKE_INSTALL_PREFIX}/${KELVARIN_PYTHON_DIR}")

# Called once the package's files are installed: says where the package went and whether the
# configured python3 finds it there, and if not, what to set so that it does. A staged install
# (DESTDIR) is not where the interpreter will look for it yet: only the folder is said then.
function(kelvarin_report_python_install)
  set(folder "${CMAKE_INSTALL_PREFIX}/${KELVARIN_PYTHON_DIR}")
  get_filename_component(folder "${folder}" ABSOLUTE)
  if(NOT "$ENV{DESTDIR}" STREQUAL "")
    message(STATUS "The Python module kelvarin is in $ENV{DESTDIR}${folder}/kelvarin")
    return()
  endif()
  execute_process(
    COMMAND "${KELVARIN_PYTHON_EXECUTABLE}" -c
            "import os, sys; print('\\n'.join(os.path.realpath(p) for p in sys.path if p))"
    OUTPUT_VARIABLE search_path RESULT_VARIABLE result)
  file(REAL_PATH "${folder}" real_folder)
  string(FIND "\n${search_path}" "\n${real_folder}\n" found)
  if(result EQUAL 0 AND found GREATER -1)
    message(STATUS "The Python module kelvarin is in ${folder}/kelvarin: "
                   "${KELVARIN_PYTHON_EXECUTABLE} finds it there (import kelvarin)")
  else()
    message(STATUS "The Python module kelvarin is in ${folder}/kelvarin, where "
                   "${KELVARIN_PYTHON_EXECUTABLE} does not look: set\n"
                   "     export PYTHONPATH=${folder}\${PYTHONPATH:+:\$PYTHONPATH}\n"
                   "   (or install with PREFIX=~/.local or /usr/local, which it reads)")
  endif()
endfunction()
