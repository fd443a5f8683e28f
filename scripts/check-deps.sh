#!/usr/bin/env bash
# Proves that scripts/install-deps.sh installs everything a build needs, without a new machine.
#
#   scripts/check-deps.sh BUILD_DIR [BUILD_DIR ...]
#
# After a build, it collects every file the build read from outside the project: the CMake
# files CMake loaded (the inputs Ninja reruns CMake for), the headers the compiler read (Ninja's
# dependency log), the libraries linked, and the compilers and tools that ran. It maps each file
# to the Debian package that owns it, and fails naming every package that is neither in the
# install list nor pulled in by it (Depends and Pre-Depends only, since the install script
# installs without recommends). A file that no package owns fails too: a new machine lacks it.
set -euo pipefail
cd "$(dirname "$0")/.."
project_dir=$(pwd -P)

if [ $# -eq 0 ]; then
  echo "usage: $0 BUILD_DIR [BUILD_DIR ...]" >&2
  exit 2
fi

files=$(mktemp)
trap 'rm -f "$files" "$files".*' EXIT

outside_project() {
  grep -E '^/' | grep -v -E "^(${project_dir}|$(pwd))/" || true
}

for build_dir in "$@"; do
  if [ ! -f "$build_dir/build.ninja" ] || [ ! -f "$build_dir/.ninja_deps" ]; then
    echo "check-deps: $build_dir holds no finished Ninja build; build it first" >&2
    exit 2
  fi
  # The CMake files: every input of the rule that reruns CMake.
  grep -E '^build build\.ninja: RERUN_CMAKE' "$build_dir/build.ninja" | tr ' ' '\n' |
    outside_project >> "$files"
  # The headers every object was compiled from.
  (cd "$build_dir" && ninja -t deps) | sed -E 's/^[[:space:]]+//' | outside_project >> "$files"
  # The libraries linked: absolute paths, and -lname resolved as the compiler's linker would.
  compiler=$(sed -n -E 's/^CMAKE_CXX_COMPILER:[A-Z]+=(.*)$/\1/p' "$build_dir/CMakeCache.txt")
  find "$build_dir" -name build.ninja -exec grep -h -E '^  LINK_LIBRARIES = ' {} + |
    sed -E 's/^  LINK_LIBRARIES = //' | tr ' ' '\n' > "$files.link"
  outside_project < "$files.link" >> "$files"
  for name in $(sed -n -E 's/^-l([^ ]+)$/\1/p' "$files.link" | sort -u); do
    for candidate in "lib$name.so" "lib$name.a"; do
      resolved=$("$compiler" -print-file-name="$candidate")
      if [ "$resolved" != "$candidate" ]; then
        echo "$resolved" >> "$files"
        break
      fi
    done
  done
  # The tools that ran: the compiler (through its alternatives links), the build tool, CMake.
  echo "$compiler" >> "$files"
  command -v ninja cmake >> "$files"
done

# dpkg knows a file by the path its package installed it under: try the path as read, then the
# link-free path, then the other side of the merged /usr.
owner_of() {
  local path=$1 candidate
  for candidate in "$path" "$(readlink -f "$path")" "${path#/usr}" "/usr$path"; do
    if owner=$(dpkg -S "$candidate" 2> /dev/null | grep -v '^diversion' | head -n 1); then
      if [ -n "$owner" ]; then
        echo "${owner%%: *}" | sed -E 's/:[a-z0-9]+$//; s/, .*//'
        return 0
      fi
    fi
  done
  return 1
}

# One dpkg call per batch of files; the few it cannot place are asked for one by one.
sort -u "$files" > "$files.unique"
declare -A package_of_file=()
while IFS= read -r line; do
  package=${line%%: *}
  path=${line#*: }
  package=${package%%,*}
  package_of_file["$path"]=${package%%:*}
done < <(xargs -a "$files.unique" -d '\n' dpkg -S 2> /dev/null | grep -v '^diversion' || true)

needed=$(mktemp)
unowned=()
while IFS= read -r path; do
  if [ -n "${package_of_file[$path]:-}" ]; then
    echo "${package_of_file[$path]}" >> "$needed"
  elif package=$(owner_of "$path"); then
    package_of_file["$path"]=$package
    echo "$package" >> "$needed"
  else
    unowned+=("$path")
  fi
done < "$files.unique"

# The packages the install script lists, and everything they pull in.
mapfile -t listed < <(scripts/install-deps.sh --list)
apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
  --no-replaces --no-enhances "${listed[@]}" 2> /dev/null |
  grep -E '^[a-z0-9]' | sed -E 's/:[a-z0-9]+$//' | sort -u > "$files.closure"
printf '%s\n' "${listed[@]}" >> "$files.closure"

missing=$(sort -u "$needed" | grep -v -x -F -f "$files.closure" || true)
rm -f "$needed"

status=0
if [ -n "$missing" ]; then
  echo "check-deps: the build needs packages that scripts/install-deps.sh does not install:"
  for package in $missing; do
    example=""
    for path in "${!package_of_file[@]}"; do
      if [ "${package_of_file[$path]}" = "$package" ]; then
        example=$path
        break
      fi
    done
    echo "  $package${example:+ (e.g. $example)}"
  done
  status=1
fi
if [ ${#unowned[@]} -gt 0 ]; then
  echo "check-deps: the build read files that no Debian package installs:"
  printf '  %s\n' "${unowned[@]}"
  status=1
fi
if [ $status -eq 0 ]; then
  echo "check-deps: every one of $(wc -l < "$files.unique") files the build read from outside" \
    "the project comes from a package that scripts/install-deps.sh installs"
fi
exit $status
