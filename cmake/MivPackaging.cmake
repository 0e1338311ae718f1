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
else()
    set(CPACK_GENERATOR ZIP)
endif()

# The manual page, the copyright and the changelog, which name the maintainer.
if(UNIX AND NOT APPLE)
    add_subdirectory(docs)
endif()

include(CPack)
