// Memory per warning box over a long session: the real window on the real
// platform shows the input-error box again and again (a failed conversion,
// the box closed at once by its OK button), and the memory still in use is
// read after warm-up and after each round. bench/run.sh runs it under Xvfb; by
// hand: miv_boxsoak SETTINGS.ini [BOXES_PER_ROUND] [ROUNDS]

#include "form1.h"
#include "limitedlineedit.h"
#include "qtplatform.h"
#include "shell.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTextStream>
#include <QTimer>
#include <malloc.h>

namespace {

// The heap in use, in bytes: unlike the resident set it does not move by whole
// pages, nor stay up when freed memory is kept for reuse.
qint64 heapInUse() { return qint64(mallinfo2().uordblks); }

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        QTextStream(stderr) << "usage: miv_boxsoak SETTINGS.ini [BOXES_PER_ROUND] [ROUNDS]\n";
        return 2;
    }
    QApplication app(argc, argv);
    miv::setUpApplication(app);
    miv::QtPlatform platform(QString::fromLocal8Bit(argv[1]));
    const int perRound = argc > 2 ? QByteArray(argv[2]).toInt() : 1000;
    const int rounds = argc > 3 ? QByteArray(argv[3]).toInt() : 5;

    miv::Form1 form(platform);
    form.show();
    QApplication::setActiveWindow(&form);

    // The box is closed by its OK button once it is the modal widget and has had
    // time to be drawn: a box closed before its first paint would leave out what
    // drawing it keeps.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            if (box->isVisible())
                box->button(QMessageBox::Ok)->click();
    });
    closer.start(10);

    const auto boxes = [&](int count) {
        for (int i = 0; i < count; ++i) {
            form.txtK->setText(QStringLiteral("x"));
            form.Label4_Click();
        }
    };
    boxes(200); // Qt's caches and the allocator's first arenas fill up here
    QTextStream out(stdout);
    const qint64 heap0 = heapInUse();
    const qint64 rss0 = residentKiB();
    out << "boxes=0 heap_bytes=" << heap0 << " rss_kib=" << rss0 << Qt::endl;
    for (int round = 1; round <= rounds; ++round) {
        boxes(perRound);
        const qint64 heap = heapInUse();
        out << "boxes=" << round * perRound << " heap_bytes=" << heap << " rss_kib=" << residentKiB()
            << " heap_per_1000_boxes=" << double(heap - heap0) * 1000.0 / (round * perRound) << Qt::endl;
    }
    form.close();
    return 0;
}
