// libFuzzer target: the three settings loaders, fed any four values.
//
// The input is split at its first three line feeds into "Kurs", "Beep",
// "Browser" and "BPath" (the last keeps any further line feeds); a value that
// the input does not reach is missing from the store. The window is built on
// the recording fake in the locale the run was started with. Whatever the
// store holds: the window builds, loading neither writes, beeps, starts nor
// shows anything, the browser panel is in one of its states, txtK holds "25"
// or a number's general form, an enabled path field holds the stored path,
// and a save followed by a fresh start shows the same values again.

#include "fakeplatform.h"
#include "forminvariants.h"
#include "fuzzapplication.h"

#include <QLocale>
#include <cstdint>

using namespace miv;

namespace {

const char* const target = "fuzz_loaders";

void check(bool condition, const QString& what, const QByteArray& input)
{
    if (!condition)
        fuzz::fail(target, what, input);
}

QString loadedViolation(const Form1& form, const test::FakePlatform& fake)
{
    QString wrong = test::panelViolation(form);
    if (wrong.isEmpty())
        wrong = test::rateViolation(form, fake);
    if (wrong.isEmpty() && form.Text1->isEnabled() && form.Text1->text() != fake.setting(QStringLiteral("BPath")))
        wrong = QStringLiteral("Text1 is enabled but holds \"%1\"").arg(form.Text1->text());
    if (wrong.isEmpty() && form.Text2->isEnabled() && form.Text2->text() != fake.setting(QStringLiteral("BPath")))
        wrong = QStringLiteral("Text2 is enabled but holds \"%1\"").arg(form.Text2->text());
    return wrong;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    test::FakePlatform fake{QLocale::system()};
    qsizetype from = 0;
    for (const char* key : {"Kurs", "Beep", "Browser", "BPath"}) {
        if (from > input.size())
            break;
        const bool last = qstrcmp(key, "BPath") == 0;
        qsizetype end = last ? -1 : input.indexOf('\n', from);
        if (end < 0)
            end = input.size();
        fake.setSetting(QLatin1StringView(key), QString::fromUtf8(input.mid(from, end - from)));
        from = end + 1;
    }

    test::SavedState saved;
    {
        Form1 form(fake);
        const QString wrong = loadedViolation(form, fake);
        check(wrong.isEmpty(), wrong, input);
        check(fake.writes.isEmpty() && fake.messageBoxes.isEmpty() && fake.starts.isEmpty() && fake.beeps == 0,
              QStringLiteral("loading touched more than the controls"), input);
        saved = test::savedState(form);
        form.module().SaveSettings();
    }
    Form1 again(fake);
    const QString wrong = loadedViolation(again, fake);
    check(wrong.isEmpty(), QStringLiteral("after a save and a fresh start: ") + wrong, input);
    const test::SavedState restored = test::savedState(again);
    check(restored == saved, QStringLiteral("saved %1, restored %2").arg(saved.toString(), restored.toString()), input);
    return 0;
}
