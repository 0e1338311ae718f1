#pragma once

#include "platform.h"

#include <QString>

namespace miv {

// Starts the program at exactly this path, or a bare name found on PATH, with one argument, without waiting
// for it, and returns its process id; throws Failure when it cannot.
qint64 startProgram(const QString& program, const QString& argument, WindowState state);

} // namespace miv
