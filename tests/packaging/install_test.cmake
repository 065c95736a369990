# Installs the build into a scratch prefix, checks what a desktop and a package manager look for,
# and runs the installed quorvane-cli. Run by ctest with -DBUILD_DIR=... -DSCRATCH=...
file(REMOVE_RECURSE "${SCRATCH}")
set(prefix "${SCRATCH}/usr")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed: ${err}")
endif()

set(app org.quorvane.Quorvane)
foreach(f bin/quorvane bin/quorvane-cli libexec/quorvane/quorvane-cli-qt share/applications/${app}.desktop
          share/icons/hicolor/scalable/apps/${app}.svg share/metainfo/${app}.metainfo.xml
          share/quorvane/help/index.html share/quorvane/sample/QVSAMPLE.DBF share/quorvane/sample/QVSAMPLE.CDX
          share/quorvane/sample/QVSYSTMS.DBF share/quorvane/sample/QVFREQS.DBF share/quorvane/sample/QVUSERS.DBF
          share/quorvane/sample/QVCLSSES.DBF ${QV_EXTRA_INSTALLED})
  if(NOT EXISTS "${prefix}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

# Both validators come with the test packages (scripts/install-deps.sh --test): a missing one is a
# fault of the machine, not a pass.
find_program(desktop_validate desktop-file-validate REQUIRED)
execute_process(COMMAND "${desktop_validate}" "${prefix}/share/applications/${app}.desktop"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR out MATCHES "error|warning")
  message(FATAL_ERROR "desktop file: ${out}")
endif()
find_program(appstreamcli appstreamcli REQUIRED)
execute_process(COMMAND "${appstreamcli}" validate --no-net "${prefix}/share/metainfo/${app}.metainfo.xml"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "AppStream metadata: ${out}")
endif()

# A file manager offers "Open with Quorvane" for DBF files and passes the file on.
file(READ "${prefix}/share/applications/${app}.desktop" entry)
file(READ "${prefix}/share/metainfo/${app}.metainfo.xml" metainfo)
if(NOT entry MATCHES "\nExec=quorvane %f\n")
  message(FATAL_ERROR "the desktop entry does not pass the file: ${entry}")
endif()
foreach(type application/x-dbf application/dbf application/x-dbase)
  if(NOT entry MATCHES "\nMimeType=[^\n]*${type};")
    message(FATAL_ERROR "the desktop entry does not list ${type}")
  endif()
  if(NOT metainfo MATCHES "<mediatype>${type}</mediatype>")
    message(FATAL_ERROR "the AppStream metadata does not list ${type}")
  endif()
endforeach()

# Help and version are printed without a display, as a terminal without one asks for them.
foreach(option --help --version)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
                          "${prefix}/bin/quorvane" ${option}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 20)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "Quorvane|FILE")
    message(FATAL_ERROR "installed quorvane ${option}: ${rc} '${out}' ${err}")
  endif()
endforeach()

# The installed tool works on its own: a new database, a record, the record read back.
set(ENV{QUORVANE_SETTINGS} "${SCRATCH}/settings.ini")
set(cli "${prefix}/bin/quorvane-cli")
set(db "${SCRATCH}/QVFILE1.DBF")
execute_process(COMMAND "${cli}" --help RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "tg-new")
  message(FATAL_ERROR "installed quorvane-cli --help: ${rc} ${out}")
endif()
execute_process(COMMAND "${cli}" tg-new "${db}" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "installed quorvane-cli tg-new: ${err}")
endif()
file(WRITE "${SCRATCH}/in.tsv" "Metro\t1203\tDispatch\n")
execute_process(COMMAND "${cli}" tg-add "${db}" INPUT_FILE "${SCRATCH}/in.tsv" RESULT_VARIABLE rc ERROR_VARIABLE err)
execute_process(COMMAND "${cli}" dbf-query "${db}" --fields CH_Name OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "Dispatch\n")
  message(FATAL_ERROR "installed quorvane-cli tg-add/dbf-query: ${rc} ${err} '${out}'")
endif()
# The installed sample database is whole: its talkgroups read back.
execute_process(COMMAND "${cli}" dbf-query "${prefix}/share/quorvane/sample/QVSAMPLE.DBF" --count
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "32\n")
  message(FATAL_ERROR "installed sample database: ${rc} ${err} '${out}'")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
