# The Windows installer of the deploy folder, as `cmake --install --strip
# --prefix deploy` made it (and scripts/windows.sh signed it): `cpack -G NSIS`
# in the build folder, after that install. The Debian package is built from
# debian/ with dpkg-buildpackage.

# The manual page and the copyright, which a Linux install puts in place.
if(UNIX AND NOT APPLE)
    add_subdirectory(docs)
endif()

if(NOT WIN32)
    return()
endif()

set(CPACK_PACKAGE_NAME miv)
set(CPACK_PACKAGE_VENDOR "Kir Vetrov")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Converts US dollars to rubles and back at your own rate")
set(CPACK_PACKAGE_HOMEPAGE_URL "http://${MIV_HOMEPAGE_ADDRESS}")
# Packed as it is, so that the installer holds the very files of the folder and the zip.
set(CPACK_INSTALL_CMAKE_PROJECTS "")
set(CPACK_INSTALLED_DIRECTORIES "${CMAKE_BINARY_DIR}/deploy;.")

# An installer as Windows users expect one: Program Files (or the folder of the
# last install), a Start-menu entry, and an entry in the installed programs
# with its size, folder and uninstaller. It waits for a running Miv to close.
# It is 64-bit like miv.exe: a 32-bit one would need telling to use the 64-bit
# Program Files and registry, and a 32-bit Wine to be tested. The script is
# Miv's own (nsis/NSIS.template.in), in Russian, with no licence page.
set(CPACK_GENERATOR NSIS)
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/nsis)
set(CPACK_PACKAGE_FILE_NAME "Miv-${PROJECT_VERSION}-win64")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Miv)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Miv)
set(CPACK_NSIS_PACKAGE_NAME Miv)
set(CPACK_NSIS_DISPLAY_NAME Miv)
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_MUI_ICON "${PROJECT_SOURCE_DIR}/assets/miv.ico")
set(CPACK_NSIS_MUI_UNIICON "${PROJECT_SOURCE_DIR}/assets/miv.ico")
set(CPACK_NSIS_INSTALLED_ICON_NAME miv.exe)
set(CPACK_NSIS_URL_INFO_ABOUT "${CPACK_PACKAGE_HOMEPAGE_URL}")
set(CPACK_MIV_RUNNING_MUTEX "${MIV_RUNNING_MUTEX}")
# The version record's texts, as miv.exe's (assets/CMakeLists.txt).
set(CPACK_MIV_VERSION_TEXT "${MIV_VERSION_TEXT}")
set(CPACK_MIV_VERSION_COMMENTS "${MIV_VERSION_COMMENTS}")
set(CPACK_MIV_VERSION_COMPANY "${MIV_VERSION_COMPANY}")
set(CPACK_MIV_VERSION_COPYRIGHT "${MIV_VERSION_COPYRIGHT}")
set(CPACK_MIV_VERSION_DESCRIPTION "${MIV_VERSION_DESCRIPTION}")
set(CPACK_MIV_VERSION_INTERNAL "${MIV_VERSION_INTERNAL}")
# The user's settings (HKEY_CURRENT_USER\Software\Miv) stay when Miv is uninstalled.

include(CPack)
