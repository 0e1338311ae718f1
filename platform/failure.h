#pragma once

#include <QString>
#include <stdexcept>

namespace miv {

// The one way a platform operation hands a failure to its caller. A procedure
// that can fail catches it at its own recovery step; nothing else does.
class Failure final : public std::runtime_error
{
public:
    explicit Failure(const QString& reason)
        : std::runtime_error(reason.toStdString())
    {
    }

    QString reason() const { return QString::fromStdString(what()); }
};

} // namespace miv
