// While Miv runs it holds a named mutex, by which its installer and uninstaller
// find it and ask the user to close it before they replace or remove its files.
// The system closes the handle when the process ends, however it ends.
#include <windows.h>

namespace {

[[maybe_unused]] const HANDLE runningMarker = CreateMutexW(nullptr, FALSE, MIV_RUNNING_MUTEX);

} // namespace
