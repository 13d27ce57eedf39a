# "cmake --install <build> --prefix <folder>" makes <folder> the suite's
# install folder: the five deliverables, the registration host, the file
# managers' folder-menu command and the icon side by side (the programs
# keep config/, cache/, data/ and apps/ beside themselves at run time). It
# then records the installation for the user (the uninstall entry and the
# registry values, the delete lists, the menu and desktop entries) so that
# the installed suite can be updated and uninstalled. A staged install (DESTDIR) leaves that record to the
# package.

if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
    set(CMAKE_INSTALL_PREFIX "$ENV{HOME}/.local/opt/norvo" CACHE PATH "The suite's install folder" FORCE)
endif()

set(NORVO_SHELL_EXTENSION_VERSION "1.4" CACHE STRING "Version suffix of the installed shell extension")

install(TARGETS norvo norvoSearch updater Uninstall regsvr32 NorvoFolderMenu RUNTIME DESTINATION .)
install(FILES $<TARGET_FILE:NorvoMenuShellExtension> DESTINATION .
        RENAME NorvoMenuShellExtension_${NORVO_SHELL_EXTENSION_VERSION}.so)
install(FILES ${PROJECT_SOURCE_DIR}/resources/setup/art/icon_logo_sm.png.svg DESTINATION . RENAME norvo.svg)

install(CODE "set(NORVO_INSTALL_ENTRIES_TOOL \"$<TARGET_FILE:norvo_install_entries>\")
set(NORVO_INSTALL_VERSION \"${PROJECT_VERSION}\")")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/NorvoInstallRecord.cmake)
