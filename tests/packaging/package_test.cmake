# Builds the Debian package into a scratch folder and checks what it carries: the programs
# stripped, their debug information in the -dbgsym package beside it, and an installed size that
# stays small. Run by ctest with -DBUILD_DIR=... -DSCRATCH=...
file(REMOVE_RECURSE "${SCRATCH}")
# No compression: the contents are what is checked, and packing 100 MB of debug information takes long.
execute_process(COMMAND cpack -G DEB -B "${SCRATCH}" -D CPACK_DEBIAN_COMPRESSION_TYPE=none
                WORKING_DIRECTORY "${BUILD_DIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${out} ${err}")
endif()
file(GLOB deb "${SCRATCH}/quorvane_*.deb")
file(GLOB ddeb "${SCRATCH}/quorvane-dbgsym_*.ddeb")
if(NOT deb OR NOT ddeb)
  message(FATAL_ERROR "expected quorvane_*.deb and quorvane-dbgsym_*.ddeb, got: ${out}")
endif()

execute_process(COMMAND dpkg-deb -f "${deb}" Installed-Size OUTPUT_VARIABLE kib OUTPUT_STRIP_TRAILING_WHITESPACE)
# About 4 MB today; debug information would make it 100 MB.
if(kib GREATER 20000)
  message(FATAL_ERROR "the package installs ${kib} KiB")
endif()

execute_process(COMMAND dpkg-deb -x "${deb}" "${SCRATCH}/root")
foreach(program quorvane quorvane-cli ../libexec/quorvane/quorvane-cli-qt)
  set(binary "${SCRATCH}/root/usr/bin/${program}")
  if(NOT EXISTS "${binary}")
    message(FATAL_ERROR "not in the package: usr/bin/${program}")
  endif()
  execute_process(COMMAND readelf --section-headers --wide "${binary}" OUTPUT_VARIABLE sections)
  if(sections MATCHES "\\.debug_(info|line|str)|\\.symtab")
    message(FATAL_ERROR "usr/bin/${program} carries debug information or symbols")
  endif()
  # Its debug information is in the -dbgsym package, under its build ID.
  execute_process(COMMAND readelf --notes "${binary}" OUTPUT_VARIABLE notes)
  string(REGEX MATCH "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)" found "${notes}")
  if(NOT found)
    message(FATAL_ERROR "usr/bin/${program} has no build ID")
  endif()
  execute_process(COMMAND dpkg-deb -c "${ddeb}" OUTPUT_VARIABLE listing)
  if(NOT listing MATCHES "usr/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}\\.debug")
    message(FATAL_ERROR "no debug information for usr/bin/${program} in ${ddeb}")
  endif()
endforeach()
file(REMOVE_RECURSE "${SCRATCH}")
