# Installing moruvex2 (`cmake --install`) and its Debian package (`cpack -G DEB`).
#
#   bin/moruvex2, bin/moruvex2-cli              the two programs
#   share/applications/moruvex2.desktop         the desktop entry of the menu
#   share/icons/hicolor/<size>/apps/moruvex2.png the icon, every rendered size
#   share/doc/moruvex2/moruvex2.txt             the user document the help window names
#   share/doc/moruvex2/samples/                 the sample telemetry files
#   share/doc/moruvex2/README.md
include(GNUInstallDirs)

if(TARGET moruvex2)
  install(TARGETS moruvex2 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(TARGETS moruvex2-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${PROJECT_SOURCE_DIR}/packaging/moruvex2.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# resources/hicolor/<size>x<size>/apps/moruvex2.png, rendered from resources/icon.svg.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/hicolor/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor
        FILES_MATCHING PATTERN "moruvex2.png")

install(FILES ${PROJECT_SOURCE_DIR}/docs/moruvex2.txt ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/samples/
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/samples
        FILES_MATCHING PATTERN "*.txt")

# The Debian package. Its run-time dependencies: the shared libraries the two
# programs link (found by dpkg-shlibdeps: libc6, libstdc++6, libgcc-s1 and the
# Qt 6 Core, Gui, Widgets and PrintSupport libraries; Debian's libqt6gui6 also
# carries the X11 platform plugin and libqt6printsupport6 the CUPS one), plus
# what no linker records: the fixed-pitch Japanese face the windows and the
# line graph pictures fall back to.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME moruvex2)
set(CPACK_PACKAGE_VERSION ${MRV_VERSION_TEXT})
set(CPACK_PACKAGE_CONTACT "moruvex2 project")
set(CPACK_PACKAGE_VENDOR "moruvex2 project")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "CW telemetry decoder for the satellite FO-29")
set(CPACK_PACKAGE_DESCRIPTION
    "moruvex2 decodes the CW (Morse) telemetry of the amateur radio satellite FO-29 \
(JAS-2), typed into a text file, into a Japanese report of the satellite's \
equipment states, spin period, sun angle, currents, voltages and temperatures, \
and draws text bar graphs and line graphs of them. It includes the command-line \
companion moruvex2-cli for work without a display.")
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
set(CPACK_DEBIAN_FILE_NAME "moruvex2_${MRV_VERSION_TEXT}_${MRV_DEB_ARCH}.deb")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic")

include(CPack)
