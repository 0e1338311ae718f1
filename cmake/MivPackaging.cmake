# Packages of what `cmake --install` puts in place: `cpack` in the build folder,
# or `cmake --build <build> --target package`.

set(CPACK_PACKAGE_NAME miv)
set(CPACK_PACKAGE_VENDOR "Kir Vetrov")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Converts US dollars to rubles and back at your own rate")
set(CPACK_PACKAGE_DESCRIPTION
    "A small desktop utility with a Russian interface. It remembers the rate,
whether to beep when a conversion is done and which web browser to start on
the author's homepage. It works offline only.")
set(CPACK_PACKAGE_HOMEPAGE_URL "http://${MIV_HOMEPAGE_ADDRESS}")
# Whoever builds packages for others names themselves here, with an e-mail address;
# the default is the author at the homepage's host.
string(REGEX REPLACE "[/:].*" "" _miv_contact_host "${MIV_HOMEPAGE_ADDRESS}")
set(MIV_PACKAGE_CONTACT "Kir Vetrov <kir@${_miv_contact_host}>" CACHE STRING
    "The packages' maintainer: \"Name <address>\"")
set(CPACK_PACKAGE_CONTACT "${MIV_PACKAGE_CONTACT}")
set(CPACK_STRIP_FILES ON)

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    # The Qt libraries come from dpkg-shlibdeps; the fonts the window was drawn
    # with are named here, since nothing links them.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, fonts-dejavu-core, fonts-ocr-a")
    # Qt's own texts in Russian, and a native window on Wayland.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland")
    # The completion beep as the desktop's event sound: libcanberra, opened only
    # when the first beep is due, its PulseAudio back end (PipeWire answers it
    # too) and the sound theme.
    string(APPEND CPACK_DEBIAN_PACKAGE_RECOMMENDS ", libcanberra0, libcanberra-pulse, sound-theme-freedesktop")
elseif(WIN32)
    # An installer as Windows users expect one: Program Files, a Start-menu
    # entry, and an entry in the installed programs with its uninstaller. It is
    # 64-bit like miv.exe: a 32-bit one would need telling to use the 64-bit
    # Program Files and registry, and a 32-bit Wine to be tested.
    set(CPACK_GENERATOR NSIS)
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
    # The Start-menu entry starts miv.exe, which carries the icon; it sits at the top of the folder.
    set(CPACK_PACKAGE_EXECUTABLES miv Miv)
    set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
    # The user's settings (HKEY_CURRENT_USER\Software\Miv) stay when Miv is uninstalled.
else()
    set(CPACK_GENERATOR ZIP)
endif()

# The manual page, the copyright and the changelog, which name the maintainer.
if(UNIX AND NOT APPLE)
    add_subdirectory(docs)
endif()

include(CPack)
