# Where an installation puts each file (cmake --install BUILD --prefix PREFIX, or the
# Debian package): the programs, the desktop entry, the AppStream metainfo, the icon,
# the man pages and the shell completion. Included after the programs are defined.
include(GNUInstallDirs)

# The desktop entry, the metainfo and the icon are named by this id.
set(SRDO_APP_ID "io.github.srdo.srdo")
set(SRDO_HOMEPAGE "https://github.com/srdo/srdo" CACHE STRING
    "The project's home page, named in the AppStream metainfo and the package")

# Every program prints the project version with --version.
foreach(program srdo srdo-cli radio-sim)
  target_compile_definitions(${program} PRIVATE SRDO_VERSION="${PROJECT_VERSION}")
endforeach()
target_compile_definitions(srdo PRIVATE SRDO_APP_ID="${SRDO_APP_ID}")

# radio-sim is a helper of srdo --simulate, not a command of its own: it goes to
# libexec/srdo, and srdo finds it there relative to its own folder, so that a tree
# installed under DESTDIR or moved elsewhere as a whole works too.
set(SRDO_RADIO_SIM_INSTALL_DIR "${CMAKE_INSTALL_LIBEXECDIR}/srdo")
file(RELATIVE_PATH SRDO_RADIO_SIM_RELATIVE_DIR "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_FULL_LIBEXECDIR}/srdo")
target_compile_definitions(srdo_app PRIVATE SRDO_RADIO_SIM_DIR="${SRDO_RADIO_SIM_RELATIVE_DIR}")
set(SRDO_RADIO_SIM_PATH "${CMAKE_INSTALL_FULL_LIBEXECDIR}/srdo/radio-sim")

install(TARGETS srdo srdo-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS radio-sim RUNTIME DESTINATION ${SRDO_RADIO_SIM_INSTALL_DIR})

set(srdo_packaging ${CMAKE_SOURCE_DIR}/packaging)
set(srdo_generated ${CMAKE_BINARY_DIR}/packaging)
configure_file(${srdo_packaging}/srdo.desktop.in ${srdo_generated}/${SRDO_APP_ID}.desktop @ONLY)
configure_file(${srdo_packaging}/srdo.metainfo.xml.in
               ${srdo_generated}/${SRDO_APP_ID}.metainfo.xml @ONLY)
install(FILES ${srdo_generated}/${SRDO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${srdo_generated}/${SRDO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The program's own window icon.
install(FILES ${CMAKE_SOURCE_DIR}/ui/icons/app.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${SRDO_APP_ID}.svg)
install(FILES ${srdo_packaging}/bash-completion/srdo-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# Man pages: help2man runs each built program with --help and --version, so the pages
# always carry the options as the program has them; packaging/man/*.h2m add the
# description, examples, exit status and cross references.
find_program(SRDO_HELP2MAN help2man)
find_program(SRDO_GZIP gzip)
if(SRDO_HELP2MAN AND SRDO_GZIP)
  set(SRDO_MAN_PAGES ON)
  set(man_pages)
  foreach(program srdo srdo-cli radio-sim)
    set(include ${srdo_generated}/man/${program}.h2m)
    configure_file(${srdo_packaging}/man/${program}.h2m ${include} @ONLY)
    set(page ${srdo_generated}/man/${program}.1)
    set(source $<TARGET_FILE:${program}>)
    set(more_includes)
    set(more_depends)
    if(program STREQUAL "srdo-cli")
      # Global options under OPTIONS, then each command with its own options under
      # COMMANDS: help2man reads the help without the commands through a wrapper.
      set(script ${srdo_packaging}/man/cli-man.sh)
      set(source ${srdo_generated}/man/wrapper/srdo-cli)
      file(GENERATE OUTPUT ${source}
           CONTENT "#!/bin/sh\nexec /bin/sh '${script}' \"$1\" '$<TARGET_FILE:srdo-cli>'\n"
           FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                            WORLD_READ WORLD_EXECUTE)
      set(commands ${srdo_generated}/man/srdo-cli-commands.h2m)
      add_custom_command(
        OUTPUT ${commands}
        COMMAND /bin/sh ${script} commands $<TARGET_FILE:srdo-cli> > ${commands}
        DEPENDS srdo-cli ${script}
        COMMENT "Commands of srdo-cli(1)")
      set(more_includes --include=${commands})
      set(more_depends ${commands} ${script})
    endif()
    add_custom_command(
      OUTPUT ${page}.gz
      COMMAND ${SRDO_HELP2MAN} --no-info --section=1 --include=${include} ${more_includes}
              --output=${page} ${source}
      # An "Exit status:" block of --help becomes the page's EXIT STATUS section.
      COMMAND sed -i "s/^\\.SS \"Exit status:\"$/.SH \"EXIT STATUS\"/" ${page}
      COMMAND ${SRDO_GZIP} -9nf ${page}
      DEPENDS ${program} ${include} ${more_depends}
      COMMENT "Man page ${program}(1)"
      VERBATIM)
    list(APPEND man_pages ${page}.gz)
  endforeach()
  add_custom_target(srdo_man ALL DEPENDS ${man_pages})
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  set(SRDO_MAN_PAGES OFF)
  message(WARNING "help2man or gzip not found: no man pages are built or installed")
endif()
