#pragma once

// How a fuzz target reports a finding: what is wrong and the input, then an
// abort, which libFuzzer saves the input for.

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstdlib>

namespace miv::fuzz {

[[noreturn]] inline void fail(const char* target, const QString& what, const QByteArray& input)
{
    std::fprintf(stderr, "%s: %s\n  input (%lld bytes): %s\n", target, qPrintable(what), qlonglong(input.size()),
                 input.toPercentEncoding(" =[]/\\,;.").constData());
    std::abort();
}

} // namespace miv::fuzz
