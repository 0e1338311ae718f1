// How long the program takes to handle one event: the conversion clicks on the
// recording fake, the number texts they use, and the settings loaders and
// SaveSettings on a real INI store in a temporary folder.

#include "fakeplatform.h"
#include "form1.h"
#include "limitedlineedit.h"
#include "numbertext.h"
#include "qtplatform.h"
#include "shell.h"

#include <QApplication>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

const QLocale russian(QLocale::Russian, QLocale::Russia);

// A window keeps its platform for life; this one can open a new store under it,
// so that every round of the loaders reads a store nobody has read before.
class StorePlatform final : public miv::Platform
{
public:
    void open(const QString& file) { m_store = std::make_unique<miv::QtPlatform>(file); }

    QString ReadSetting(const QString& application, const QString& section, const QString& key) override
    {
        return m_store->ReadSetting(application, section, key);
    }
    void WriteSetting(const QString& application, const QString& section, const miv::SettingValues& values) override
    {
        m_store->WriteSetting(application, section, values);
    }
    void ShowMessageBox(const QString& text, miv::MessageStyle style, const std::optional<QString>& title) override
    {
        m_store->ShowMessageBox(text, style, title);
    }
    qint64 StartProcess(const QString& program, const QString& argument, miv::WindowState state) override
    {
        return m_store->StartProcess(program, argument, state);
    }
    void OpenInDefaultBrowser(const QString& address) override { m_store->OpenInDefaultBrowser(address); }
    void SoundBeep() override { }
    QLocale locale() const override { return russian; }

private:
    std::unique_ptr<miv::QtPlatform> m_store;
};

// Two stores that differ in every value, so that each round changes every control.
const char* const storeTexts[] = {
    "[Startup]\nKurs=\"25,5\"\nBeep=0\nBrowser=1\nBPath=/usr/bin/firefox\n",
    "[Startup]\nKurs=\"31,25\"\nBeep=1\nBrowser=2\nBPath=/usr/bin/chromium\n",
};

bool writeStore(const QString& path, int which)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(storeTexts[which]) > 0;
}

void Label4_Click(benchmark::State& state)
{
    miv::test::FakePlatform fake;
    miv::Form1 form(fake);
    form.txtS->setText(QStringLiteral("100"));
    form.txtK->setText(QStringLiteral("25,5"));
    while (state.KeepRunning())
        form.Label4_Click();
    if (!fake.messageBoxes.isEmpty() || form.txtR->text() != QStringLiteral("2550"))
        state.SkipWithError("the conversion failed");
}
BENCHMARK(Label4_Click);

void Label5_Click(benchmark::State& state)
{
    miv::test::FakePlatform fake;
    miv::Form1 form(fake);
    form.txtR->setText(QStringLiteral("1000"));
    form.txtK->setText(QStringLiteral("25,5"));
    while (state.KeepRunning())
        form.Label5_Click();
    if (!fake.messageBoxes.isEmpty() || !form.txtS->text().startsWith(QStringLiteral("39,2156862745")))
        state.SkipWithError("the conversion failed");
}
BENCHMARK(Label5_Click);

void TextToNumber(benchmark::State& state, const char* text)
{
    const QString input = QString::fromUtf8(text);
    while (state.KeepRunning())
        benchmark::DoNotOptimize(miv::TextToNumber<double>(input, russian));
}
BENCHMARK_CAPTURE(TextToNumber, integer, "100");
BENCHMARK_CAPTURE(TextToNumber, comma_fraction, "25,5");
BENCHMARK_CAPTURE(TextToNumber, exponent, "1E308");

void NumberToText(benchmark::State& state, double value)
{
    while (state.KeepRunning())
        benchmark::DoNotOptimize(miv::NumberToText(value, russian));
}
BENCHMARK_CAPTURE(NumberToText, integer, 2550.0);
BENCHMARK_CAPTURE(NumberToText, long_fraction, 1000.0 / 25.5);
BENCHMARK_CAPTURE(NumberToText, exponent, 1e20);

// The three loaders as Form_Load runs them, each round on a store file that no
// QSettings in this process has read yet, so the file is opened and parsed.
void Loaders(benchmark::State& state)
{
    QTemporaryDir folder;
    StorePlatform platform;
    platform.open(folder.filePath(QStringLiteral("empty.ini")));
    miv::Form1 form(platform);
    miv::Module1& module = form.module();
    qint64 round = 0;
    QString previous;
    while (state.KeepRunning()) {
        state.PauseTiming();
        const QString path = folder.filePath(QStringLiteral("store-%1.ini").arg(round));
        if (!writeStore(path, int(round % 2))) {
            state.SkipWithError("cannot write the store");
            break;
        }
        platform.open(path);
        if (!previous.isEmpty())
            QFile::remove(previous);
        previous = path;
        ++round;
        state.ResumeTiming();

        module.LoadRateSetting();
        module.LoadBeepSetting();
        module.LoadBrowserSettings();
    }
    const bool second = round % 2 == 0;
    if (form.txtK->text() != (second ? QStringLiteral("31,25") : QStringLiteral("25,5"))
        || form.Option2->isChecked() != second)
        state.SkipWithError("the loaders did not read the store");
}
BENCHMARK(Loaders)->Unit(benchmark::kMicrosecond);

// The rate changed and written, synced to the file as SaveSettings does it.
void SaveSettings(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Miv.conf"));
    StorePlatform platform;
    platform.open(path);
    miv::Form1 form(platform);
    qint64 round = 0;
    while (state.KeepRunning()) {
        form.txtK->setText(round++ % 2 ? QStringLiteral("25,5") : QStringLiteral("31,25"));
        form.module().SaveSettings();
    }
    StorePlatform reader;
    reader.open(path);
    if (reader.ReadSetting(QStringLiteral("Miv"), QStringLiteral("Startup"), QStringLiteral("Kurs"))
        != form.txtK->text())
        state.SkipWithError("the settings did not reach the store");
}
BENCHMARK(SaveSettings)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    miv::setUpApplication(app);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
