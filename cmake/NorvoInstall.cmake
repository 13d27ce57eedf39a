# "cmake --install <build> --prefix <p>" installs the suite below <p> and
# writes nothing outside it ($DESTDIR, when set, is put in front of <p>):
#   <p>/lib/norvo/         the programs, the shell extension, the
#                          registration host, the icon and the delete lists
#                          of the uninstaller (Uninstall.xml, Uninstall-Default.xml)
#   <p>/bin/norvo, norvoSearch           links to the programs
#   <p>/share/applications/norvo.desktop, norvoSearch.desktop
#   <p>/share/icons/hicolor/<size>/apps/norvo.png (16 to 256 px), scalable/apps/norvo.svg
#   <p>/share/doc/norvo/copyright, changelog.gz
#   <p>/share/man/man1/norvo.1.gz, norvoSearch.1.gz
# What each user needs (the registry values, a desktop shortcut) the main
# program makes at that user's first start; what it writes lives in the
# user's XDG folders. A Debian package is built from the same install
# (scripts/package.sh, CPack below).

if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
    # An install for the building user alone, where menus look already.
    set(CMAKE_INSTALL_PREFIX "$ENV{HOME}/.local" CACHE PATH "Where the suite is installed" FORCE)
endif()

set(NORVO_SHELL_EXTENSION_VERSION "1.4" CACHE STRING "Version suffix of the installed shell extension")

install(TARGETS norvo norvoSearch updater Uninstall regsvr32 NorvoFolderMenu RUNTIME DESTINATION ${NORVO_PROGRAM_DIR})
install(FILES $<TARGET_FILE:NorvoMenuShellExtension> DESTINATION ${NORVO_PROGRAM_DIR}
        RENAME NorvoMenuShellExtension_${NORVO_SHELL_EXTENSION_VERSION}.so)
# A renamed file is not stripped with the targets ("cmake --install --strip", CPack).
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${NORVO_PROGRAM_DIR}/NorvoMenuShellExtension_${NORVO_SHELL_EXTENSION_VERSION}.so\")
endif()")
install(FILES ${PROJECT_SOURCE_DIR}/resources/setup/art/icon_logo_sm.png.svg DESTINATION ${NORVO_PROGRAM_DIR}
        RENAME norvo.svg)

# Links in bin/ to the two programs a user starts (relative, so that the
# installed tree may move).
file(RELATIVE_PATH _norvo_link_target "/prefix/bin" "/prefix/${NORVO_PROGRAM_DIR}")
set(_norvo_links ${CMAKE_BINARY_DIR}/install-links)
file(MAKE_DIRECTORY ${_norvo_links})
foreach(_program norvo norvoSearch)
    file(CREATE_LINK ${_norvo_link_target}/${_program} ${_norvo_links}/${_program} SYMBOLIC)
    install(FILES ${_norvo_links}/${_program} DESTINATION bin)
endforeach()

# The icon theme's sizes (rendered at build time, setup/installer) and the
# scalable original.
foreach(_s ${NORVO_ICON_SIZES})
    install(FILES ${NORVO_ICON_OUTPUT}/${_s}x${_s}/apps/logo.png
            DESTINATION share/icons/hicolor/${_s}x${_s}/apps RENAME norvo.png)
endforeach()
install(FILES ${NORVO_ICON_SVG} DESTINATION share/icons/hicolor/scalable/apps RENAME norvo.svg)

# Package documentation.
install(FILES ${PROJECT_SOURCE_DIR}/setup/installer/copyright DESTINATION share/doc/norvo)
set(_norvo_changelog ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${_norvo_changelog}
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/setup/installer/changelog > ${_norvo_changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/setup/installer/changelog)
add_custom_target(norvo_changelog ALL DEPENDS ${_norvo_changelog})
install(FILES ${_norvo_changelog} DESTINATION share/doc/norvo)
foreach(_page norvo norvoSearch)
    set(_gz ${CMAKE_BINARY_DIR}/${_page}.1.gz)
    add_custom_command(OUTPUT ${_gz}
        COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/setup/installer/${_page}.1 > ${_gz}
        DEPENDS ${PROJECT_SOURCE_DIR}/setup/installer/${_page}.1)
    list(APPEND _norvo_pages ${_gz})
endforeach()
add_custom_target(norvo_manual_pages ALL DEPENDS ${_norvo_pages})
install(FILES ${_norvo_pages} DESTINATION share/man/man1)

# The menu entries name the programs by their final path, known only when
# the install runs (--prefix may change it).
install(CODE "
set(_bin \"\${CMAKE_INSTALL_PREFIX}/bin\")
foreach(_entry norvo norvoSearch)
    file(READ \"${PROJECT_SOURCE_DIR}/setup/installer/\${_entry}.desktop.in\" _text)
    string(REPLACE \"@NORVO_BIN_DIR@\" \"\${_bin}\" _text \"\${_text}\")
    file(WRITE \"${CMAKE_BINARY_DIR}/install-entries/\${_entry}.desktop\" \"\${_text}\")
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/share/applications\" TYPE FILE
         PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
         FILES \"${CMAKE_BINARY_DIR}/install-entries/\${_entry}.desktop\")
endforeach()
")

install(CODE "set(NORVO_INSTALL_ENTRIES_TOOL \"$<TARGET_FILE:norvo_install_entries>\")
set(NORVO_PROGRAM_DIR \"${NORVO_PROGRAM_DIR}\")")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/NorvoInstallRecord.cmake)

# The Debian package: scripts/package.sh runs "cpack -G DEB" in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME norvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Norvo")
set(CPACK_PACKAGE_CONTACT "Norvo <support@norvo.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop organiser with partition cards, to-dos and file search")
set(CPACK_PACKAGE_DESCRIPTION "Norvo lays partition cards over the desktop that show and sort the desktop
items, with a to-do card and lunar calendar, a quick-access panel, a tool
box, card skins, an eye-protection filter and hot keys. Norvo Search finds
files by name as the user types. The user interface is in Chinese.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies on shared libraries and the last touch of the programs:
# cmake/NorvoPackageStaging.cmake.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/NorvoPackageStaging.cmake)
# The programs start "xdg-open" for files and web pages; the user interface
# is Chinese, which needs a CJK font; the programs load Qt's own translations.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "xdg-utils, fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei, qttranslations5-l10n")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.norvo.invalid/")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
