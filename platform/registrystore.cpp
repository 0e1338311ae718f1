// The settings store on Windows: plain text values under a key of
// HKEY_CURRENT_USER, read and written with the registry's own calls, so that a
// value is stored as the text it is, whatever it starts with and however long.

#include "failure.h"
#include "settingsstore.h"

#include <optional>
#include <windows.h>

namespace miv {

namespace {

    QString systemMessage(LSTATUS status)
    {
        wchar_t* text = nullptr;
        const DWORD size = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                                | FORMAT_MESSAGE_IGNORE_INSERTS,
                                            nullptr, DWORD(status), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        const QString message
            = size ? QString::fromWCharArray(text, int(size)).trimmed() : QStringLiteral("код ошибки %1").arg(status);
        ::LocalFree(text);
        return message;
    }

    std::wstring wide(const QString& text) { return text.toStdWString(); }

} // namespace

struct SettingsStore::State
{
    QString key; // under HKEY_CURRENT_USER
};

SettingsStore::SettingsStore(const QString& location)
    : m_state(std::make_unique<State>(State{location}))
{
}

// Where the registry keeps an application's settings: the key that Miv has always used.
SettingsStore::SettingsStore(const NativeStore& store)
    : SettingsStore(QStringLiteral("Software\\%1\\%1").arg(store.application))
{
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::place() const
{
    return QStringLiteral("Раздел реестра: HKEY_CURRENT_USER\\") + m_state->key + u'\\' + settingsSection;
}

// A text value, REG_EXPAND_SZ expanded; any other type reads as missing.
QString SettingsStore::read(const QString& section, const QString& key) const
{
    const std::wstring path = wide(m_state->key + u'\\' + section);
    const std::wstring name = wide(key);
    const DWORD types = RRF_RT_REG_SZ; // REG_EXPAND_SZ too, expanded
    for (;;) {
        DWORD size = 0;
        if (::RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name.c_str(), types, nullptr, nullptr, &size)
            != ERROR_SUCCESS)
            return QString();
        std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
        size = DWORD(text.size() * sizeof(wchar_t));
        const LSTATUS status
            = ::RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name.c_str(), types, nullptr, text.data(), &size);
        if (status == ERROR_MORE_DATA)
            continue; // it grew in between
        if (status != ERROR_SUCCESS)
            return QString();
        text.resize(size / sizeof(wchar_t));
        while (!text.empty() && text.back() == L'\0')
            text.pop_back();
        return QString::fromStdWString(text);
    }
}

void SettingsStore::write(const QString& section, const SettingValues& values)
{
    if (values.isEmpty())
        return;
    HKEY key = nullptr;
    const std::wstring path = wide(m_state->key + u'\\' + section);
    LSTATUS status = ::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       KEY_SET_VALUE, nullptr, &key, nullptr);
    for (qsizetype i = 0; status == ERROR_SUCCESS && i < values.size(); ++i) {
        const std::wstring name = wide(values[i].first);
        const std::wstring text = wide(values[i].second);
        status = ::RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                  DWORD((text.size() + 1) * sizeof(wchar_t)));
    }
    if (key)
        ::RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        throw Failure(QStringLiteral("Реестр не принял настройки: %1.").arg(systemMessage(status)));
}

} // namespace miv
