# Installing moruvex2 (`cmake --install`) and its Debian package (`cpack -G DEB`).
#
#   bin/moruvex2, bin/moruvex2-cli              the two programs
#   lib/moruvex2/modules/moruvex2-listen.so     the listening of both programs,
#                                               loaded at the first recording
#   lib/moruvex2/modules/moruvex2-output.so     moruvex2-cli's Shift_JIS bytes and
#                                               saving (Qt Core), loaded when used
#   lib/moruvex2/modules/moruvex2-plot.so       the pictures of moruvex2-cli (Qt
#                                               Gui), loaded by its plot and by
#                                               archive trend -o
#   lib/moruvex2/modules/moruvex2-recording-time.so  a recording's own time
#                                               (libsndfile), for archive add
#   share/applications/moruvex2.desktop         the desktop entry: the menu and the
#                                               file manager's "Open with"
#   share/metainfo/io.github.moruvex2.metainfo.xml  the software centres' entry
#   share/icons/hicolor/<size>/apps/moruvex2.png the icon, every rendered size
#   share/man/man1/moruvex2.1.gz, moruvex2-cli.1.gz  the man pages
#   share/bash-completion/completions/moruvex2-cli   completion of its commands
#   share/doc/moruvex2/moruvex2.txt             the user document the help window names
#   share/doc/moruvex2/samples/                 the sample telemetry files
#   share/doc/moruvex2/README.md
#   share/doc/moruvex2/copyright, changelog.gz  the licence and the release history
#
# The desktop entry needs no script of the package: dpkg's triggers run
# update-desktop-database (desktop-file-utils) and the icon cache update for
# files installed under share/applications and share/icons.
include(GNUInstallDirs)

if(TARGET moruvex2)
  install(TARGETS moruvex2 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(TARGETS moruvex2-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Where the programs look for them: lib/moruvex2/modules beside their bin/
# (a folder of its own, which ldconfig has no business with).
install(TARGETS moruvex2-listen moruvex2-output moruvex2-plot moruvex2-recording-time LIBRARY DESTINATION lib/moruvex2/modules)

set(MRV_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
install(FILES ${MRV_PACKAGING_DIR}/moruvex2.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${MRV_PACKAGING_DIR}/io.github.moruvex2.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${MRV_PACKAGING_DIR}/bash-completion/moruvex2-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# resources/hicolor/<size>x<size>/apps/moruvex2.png, rendered from resources/icon.svg.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/hicolor/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor
        FILES_MATCHING PATTERN "moruvex2.png")

# The man pages and the changelog are installed gzip'd, without a time stamp in
# the gzip header, so that the same sources give the same package. The target
# `mrv_compressed_docs` is part of every build.
set(MRV_COMPRESSED_DIR ${PROJECT_BINARY_DIR}/compressed)
set(MRV_COMPRESSED_FILES)
function(mrv_gzip source name)
  set(output ${MRV_COMPRESSED_DIR}/${name}.gz)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MRV_COMPRESSED_DIR}
    COMMAND gzip -9 -n -c ${source} > ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${name}"
    VERBATIM)
  set(MRV_COMPRESSED_FILES ${MRV_COMPRESSED_FILES} ${output} PARENT_SCOPE)
endfunction()
mrv_gzip(${PROJECT_SOURCE_DIR}/docs/man/moruvex2.1 moruvex2.1)
mrv_gzip(${PROJECT_SOURCE_DIR}/docs/man/moruvex2-cli.1 moruvex2-cli.1)
mrv_gzip(${MRV_PACKAGING_DIR}/changelog changelog)
add_custom_target(mrv_compressed_docs ALL DEPENDS ${MRV_COMPRESSED_FILES})

install(FILES ${MRV_COMPRESSED_DIR}/moruvex2.1.gz ${MRV_COMPRESSED_DIR}/moruvex2-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/docs/moruvex2.txt ${PROJECT_SOURCE_DIR}/README.md
              ${MRV_PACKAGING_DIR}/copyright ${MRV_COMPRESSED_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/samples/
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/samples
        FILES_MATCHING PATTERN "*.txt")

# The Debian package. Its run-time dependencies: the shared libraries the two
# programs and their modules link (found by dpkg-shlibdeps: libc6,
# libstdc++6, libgcc-s1, the Qt 6 Core, Gui, Widgets and PrintSupport
# libraries, libsndfile1, libliquid1 and libsqlite3-0 (the archive); Debian's libqt6gui6 also carries the
# X11 platform plugin and libqt6printsupport6 the CUPS one), plus
# what no linker records: the fixed-pitch Japanese face the windows and the
# line graph pictures fall back to.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME moruvex2)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "moruvex2 developers <moruvex2@users.noreply.github.com>")
set(CPACK_PACKAGE_VENDOR "moruvex2 developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "CW telemetry decoder for the satellite FO-29")
# Debian wraps nothing: the extended description keeps its lines as given.
set(CPACK_PACKAGE_DESCRIPTION
    "moruvex2 decodes the CW (Morse) telemetry of the amateur radio satellite
FO-29 (JAS-2), typed into a text file or read from a recording of the beacon,
into a Japanese report of the satellite's equipment states, spin period, sun
angle, currents, voltages and temperatures, and draws text bar graphs and line
graphs of them. It includes the command-line companion moruvex2-cli for work
without a display.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY moruvex2)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

find_program(MRV_DPKG dpkg)
if(MRV_DPKG)
  execute_process(COMMAND ${MRV_DPKG} --print-architecture
                  OUTPUT_VARIABLE MRV_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE)
else()
  set(MRV_DEB_ARCH amd64)
endif()
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${MRV_DEB_ARCH})
set(CPACK_DEBIAN_FILE_NAME "moruvex2_${PROJECT_VERSION}_${MRV_DEB_ARCH}.deb")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/moruvex2/moruvex2")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, qt6-translations-l10n")
# cpack refuses to make the package when the dependencies cannot be computed.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackTools.cmake)

include(CPack)
