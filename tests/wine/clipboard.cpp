// The Windows clipboard's text, for the end-to-end tests under Wine. They read a
// field as a user does, by copying it, and take the copy from the clipboard that
// Miv wrote, not from Wine's hand-over to X, which a busy machine can lose.
//
//   miv_clipboard put TEXT   makes TEXT the clipboard's text
//   miv_clipboard get        writes the clipboard's text in UTF-8
//
// Exits 1 where the clipboard could not be opened or holds no text.
#include <cstring>
#include <cwchar>
#include <string>
#include <windows.h>

namespace {

// Another program may hold the clipboard open for a moment.
bool openClipboard()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (OpenClipboard(nullptr))
            return true;
        Sleep(20);
    }
    return false;
}

bool put(const wchar_t* text)
{
    const size_t bytes = (std::wcslen(text) + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory)
        return false;
    void* locked = GlobalLock(memory);
    if (!locked) {
        GlobalFree(memory);
        return false;
    }
    std::memcpy(locked, text, bytes);
    GlobalUnlock(memory);
    if (!openClipboard()) {
        GlobalFree(memory);
        return false;
    }
    EmptyClipboard();
    const bool set = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    if (!set)
        GlobalFree(memory);
    CloseClipboard();
    return set;
}

bool get()
{
    if (!openClipboard())
        return false;
    std::wstring text;
    // Miv's copy is rendered on demand: this asks Miv's window for it.
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (data) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    if (!data)
        return false;
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size - 1 : 0, '\0');
    if (size > 1)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
    DWORD written = 0;
    return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(), static_cast<DWORD>(out.size()), &written, nullptr)
        && written == out.size();
}

} // namespace

// Wide arguments (-municode), as Windows passes them.
int wmain(int argc, wchar_t* argv[])
{
    if (argc == 3 && std::wcscmp(argv[1], L"put") == 0)
        return put(argv[2]) ? 0 : 1;
    if (argc == 2 && std::wcscmp(argv[1], L"get") == 0)
        return get() ? 0 : 1;
    return 1;
}
