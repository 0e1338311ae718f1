#pragma once

#include "numbertext.h"
#include "settingnames.h"

#include <QLocale>
#include <QString>
#include <optional>

namespace miv {

enum class MessageStyle {
    Stop = 16, // stop icon, OK alone
    Exclamation = 48, // warning icon, OK alone
};

// The one window state the program asks of a program it starts; the value is
// the show command that Windows takes (SW_SHOWMINIMIZED).
enum class WindowState {
    MinimizedWithFocus = 2,
};

// What the program takes from its platform. The real implementation is
// QtPlatform; tests use a recording fake. Failing operations throw Failure.
class Platform
{
public:
    virtual ~Platform() = default;

    // An empty text when the key is missing.
    virtual QString ReadSetting(const QString& application, const QString& section, const QString& key) = 0;
    // Stores these values, each key once, in one write over what the store holds
    // now; no values write nothing, but a store that cannot be used fails all the
    // same. A file (Unix) then holds every value or, when it fails, none; the
    // registry, which takes values one by one, may keep those written before a failure.
    virtual void WriteSetting(const QString& application, const QString& section, const SettingValues& values) = 0;

    // Lines of text are separated by a lone carriage return. No title means the application's own.
    virtual void ShowMessageBox(const QString& text, MessageStyle style, const std::optional<QString>& title) = 0;

    // Starts the program at exactly this path, or a bare name found on PATH alone, with one
    // argument, and does not wait for it.
    // Returns the process id.
    virtual qint64 StartProcess(const QString& program, const QString& argument, WindowState state) = 0;

    // Hands the address to the desktop's default web browser and does not wait for it.
    // The desktop chooses the browser's window state.
    virtual void OpenInDefaultBrowser(const QString& address) = 0;

    virtual void SoundBeep() = 0;

    // The user's locale, for reading and writing numbers.
    virtual QLocale locale() const = 0;

    template <NumberType T> QString NumberToText(T value) const { return miv::NumberToText(value, locale()); }
};

} // namespace miv
