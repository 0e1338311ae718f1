#include "startprogram.h"

#include "failure.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <QDir>
#include <windows.h>
#endif

namespace miv {

qint64 startProgram(const QString& program, const QString& argument, WindowState state)
{
    // A bare name is looked up on PATH alone, as a shell looks it up, never in the
    // working folder. Any other path is the file at exactly this path: no shell,
    // no splitting at spaces, so nothing planted elsewhere can run instead.
    const bool bareName = !program.isEmpty() && QFileInfo(program).fileName() == program;
    const QString path = bareName ? QStandardPaths::findExecutable(program) : program;
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile() || !file.isExecutable())
        throw Failure(QStringLiteral("cannot start %1").arg(program));

    QProcess process;
    process.setArguments({argument});
#ifdef Q_OS_WIN
    // CreateProcess looks for a relative name in several folders, the program's own first;
    // Windows itself resolves ".." by name, so the absolute form is the same file.
    process.setProgram(QDir::toNativeSeparators(file.absoluteFilePath()));
    process.setCreateProcessArgumentsModifier([state](QProcess::CreateProcessArguments* args) {
        args->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        args->startupInfo->wShowWindow = static_cast<WORD>(state); // SW_SHOWMINIMIZED
    });
#else
    // The checked path goes to exec as it is: tidying "link/.." by name could name
    // another file than the one the system finds. Without a slash QProcess would search PATH.
    process.setProgram(path.contains(u'/') ? path : QStringLiteral("./") + path);
    Q_UNUSED(state) // no standard way to ask a new X11 or Wayland program for a window state
#endif
    qint64 pid = 0;
    if (!process.startDetached(&pid))
        throw Failure(QStringLiteral("cannot start %1: %2").arg(program, process.errorString()));
    return pid;
}

} // namespace miv
