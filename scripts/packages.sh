# Sourced by run.sh and test.sh: installs the Debian packages that are missing.

# ensure_packages PACKAGE...
ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1 && { sudo -n true 2>/dev/null || [ -t 0 ]; }; then
            sudo=(sudo)
        else
            echo "Miv needs these packages, which are not installed: ${missing[*]}" >&2
            echo "Install them as root (apt-get install ${missing[*]}) and run this again." >&2
            exit 1
        fi
    fi
    echo "Installing ${missing[*]}" >&2
    # Another install under way (a second checkout's script, the desktop's
    # updater) holds dpkg's lock: wait for it rather than fail at once.
    local wait=(-o DPkg::Lock::Timeout=900)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${wait[@]}" update -q >/dev/null
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${wait[@]}" install -y -q --no-install-recommends "${missing[@]}" >/dev/null
    # An install can upgrade locales, which drops the locales that localedef made.
    ensure_locales "${MIV_LOCALES[@]}"
}

# ensure_locales NAME... (for example ru_RU.UTF-8): the tests read and write numbers in them.
ensure_locales() {
    local name
    for name in "$@"; do
        locale -a 2>/dev/null | grep -qix "$(echo "$name" | sed 's/UTF-8/utf8/')" && continue
        local sudo=()
        [ "$(id -u)" -ne 0 ] && sudo=(sudo)
        "${sudo[@]}" localedef -i "${name%%.*}" -f UTF-8 "$name" >&2
    done
}

# The locales that the tests read and write numbers in.
MIV_LOCALES=(ru_RU.UTF-8 en_US.UTF-8)

# Packages that building and running Miv needs, Qt's own texts in Russian among them.
MIV_BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev libgl-dev fonts-liberation fonts-ocr-a fonts-dejavu-core
    qt6-translations-l10n)
# The window asks fontconfig, as Qt does, for the installed face behind each named one.
MIV_BUILD_PACKAGES+=(libfontconfig-dev)

# Packages that the tests need besides: a real X server and window manager for
# the end-to-end suite, clang for the sanitizer and fuzzing builds, the linters,
# and the validators of the desktop files and packages.
MIV_TEST_PACKAGES=(locales python3 xvfb xauth openbox xdotool xclip wmctrl x11-utils imagemagick
    clang libclang-rt-14-dev llvm clang-format clang-tidy cppcheck
    desktop-file-utils appstream binutils-mingw-w64-x86-64 dpkg-dev file qt6-translations-l10n
    lintian)
# The Debian package built as distributions build it, and two builds compared:
# debhelper, and diffoscope to say where they differ; osslsigncode checks the
# signatures of the Windows files that the test signs.
MIV_TEST_PACKAGES+=(debhelper diffoscope-minimal osslsigncode)
# The completion beep heard: a sound server of the test's own, its tools, and
# the event-sound library with its PulseAudio back end and the sound theme.
MIV_TEST_PACKAGES+=(pulseaudio pulseaudio-utils libcanberra0 libcanberra-pulse sound-theme-freedesktop)
# The screen-reader test's session and accessibility buses and its AT-SPI client.
MIV_TEST_PACKAGES+=(dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0)
# The Wayland test's compositor and Qt's Wayland platform.
MIV_TEST_PACKAGES+=(weston qt6-wayland)
# The dark-desktop test's two desktop schemes: Qt's GTK 3 theme (with Adwaita's
# dark variant, which GTK itself carries) and qt6ct.
MIV_TEST_PACKAGES+=(qt6-gtk-platformtheme qt6ct)
# The input-method test's fcitx5, its Qt 6 plugin and a Japanese engine that composes.
MIV_TEST_PACKAGES+=(fcitx5 fcitx5-frontend-qt6 fcitx5-anthy)
# The users test sees with strace that a start opens the settings file once.
MIV_TEST_PACKAGES+=(strace)
# The window without Liberation: fontconfig's own tools hide it and tell which face is shown instead.
MIV_TEST_PACKAGES+=(fontconfig)

# Packages that bench/run.sh needs besides the build's: an X server without a
# window manager, the Xlib headers of the closing helper, Google Benchmark,
# and valgrind, whose callgrind counts the instructions up to the first paint.
MIV_BENCH_PACKAGES=(locales python3 xvfb libx11-dev libbenchmark-dev valgrind)

# Packages that scripts/windows.sh needs: the host's Qt tools (the cross build
# runs them), the mingw-w64 compiler with POSIX threads, apt-get source's
# unpacker, NSIS for the installer, Python for the portable zip, and git for
# the date of the last commit.
MIV_WINDOWS_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 dpkg-dev xz-utils perl nsis
    python3 git)
# Packages that scripts/wine-tests.sh needs: 64-bit Wine and its fonts, and
# the end-to-end suite's X server, window manager and tools.
MIV_WINE_PACKAGES=(wine64 fonts-wine locales python3 xvfb xauth openbox xdotool xclip wmctrl x11-utils imagemagick)
