// Stands in for a browser: appends to the file named by MIV_STANDIN_LOG the
// path it was started from, its process id, its arguments and, on Windows, the
// window state it was asked to show in, then ends. Built with the program's
// own compiler, so that it runs wherever the program does.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// CommandLineToArgvW; its header needs the types of <windows.h> first.
#include <shellapi.h>

namespace {

std::string utf8(const wchar_t* text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size - 1 : 0, '\0');
    if (size > 1)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

// The arguments as the C runtime of the started program splits its command line.
std::vector<std::string> arguments(std::string& self)
{
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> out;
    for (int i = 1; i < count; ++i)
        out.push_back(utf8(argv[i]));
    LocalFree(argv);
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    self = utf8(path.c_str());
    return out;
}

long processId() { return static_cast<long>(GetCurrentProcessId()); }

} // namespace
#else
#include <climits>
#include <unistd.h>

namespace {

std::vector<std::string> arguments(std::string& self, int argc, char** argv)
{
    char path[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    self = length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
    return {argv + 1, argv + argc};
}

long processId() { return static_cast<long>(getpid()); }

} // namespace
#endif

int main(int argc, char** argv)
{
    const char* logName = std::getenv("MIV_STANDIN_LOG");
    if (!logName)
        return 2;
    std::string self;
#ifdef _WIN32
    (void)argc;
    (void)argv;
    const std::vector<std::string> args = arguments(self);
#else
    const std::vector<std::string> args = arguments(self, argc, argv);
#endif
    std::string record = "start " + self + ' ' + std::to_string(processId()) + '\n';
    record += "argc " + std::to_string(args.size()) + '\n';
    for (const std::string& arg : args)
        record += "arg " + arg + '\n';
#ifdef _WIN32
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    if (startup.dwFlags & STARTF_USESHOWWINDOW)
        record += "show " + std::to_string(startup.wShowWindow) + '\n';
#endif
    record += "end " + std::to_string(processId()) + '\n';
    // One write of the whole record, appended: two stand-ins never interleave.
    std::FILE* log = std::fopen(logName, "ab");
    if (!log)
        return 3;
    const bool written = std::fwrite(record.data(), 1, record.size(), log) == record.size();
    return std::fclose(log) == 0 && written ? 0 : 4;
}
