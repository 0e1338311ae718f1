#include "form1.h"

#include "buildinfo.h"
#include "checkvalue.h"
#include "clicklabel.h"
#include "colours.h"
#include "controls.h"
#include "conversionrules.h"
#include "failure.h"
#include "limitedlineedit.h"
#include "picturebox.h"
#include "platform.h"
#include "tabcontrol.h"
#include "windowfaces.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QImageReader>
#include <QRadioButton>
#include <QTabBar>

namespace miv {
namespace {

    // QtGui reads PNG itself. Told the format, and told not to guess it, the
    // reader does not load every image plugin first to ask whether it reads
    // PNG better, which would cost more than a millisecond at start-up.
    QPixmap pngImage(const QString& path)
    {
        QImageReader reader(path, "png");
        reader.setAutoDetectImageFormat(false);
        return QPixmap::fromImage(reader.read());
    }

    // As pixmaps, so that no icon engine plugin is looked for either. The build
    // gives each system the sizes that its desktop takes.
    QIcon windowIconImages()
    {
        QIcon icon;
        const QDir images(QStringLiteral(":/window-icon"));
        for (const QString& name : images.entryList(QDir::Files))
            icon.addPixmap(pngImage(images.filePath(name)));
        return icon;
    }

    QString credit() { return QStringLiteral("Написано на C++ с библиотекой Qt 6"); }

} // namespace

Form1::Form1(Platform& platform)
    : QWidget(nullptr,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_hand(pngImage(QStringLiteral(":/assets/hand.png")), 5, 0) // the fingertip
    , m_platform(platform)
    , m_module(*this, platform)
{
    const WindowFaces faces;

    // The window's own look comes first: the controls take its font, and those
    // that fit their caption measure it in that font.
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Miv"));
    setWindowIcon(windowIconImages());
    colours::keepLightColours(this);
    setFont(faces.window());
    setFixedSize(px(4725), px(2730));

    SSTab1 = tabControl(this, "SSTab1", 4695, 2655,
                        {QStringLiteral("Главная"), QStringLiteral("Опции"), QStringLiteral("Информация")});

    // "Главная"
    Label1 = label(SSTab1, "Label1", {0, 1800, 120, 1215, 375}, QStringLiteral("Курс:"),
                   {.alignment = Qt::AlignRight, .font = faces.arial(15.75)});
    Label2 = label(SSTab1, "Label2", {0, 600, 840, 1215, 255}, QStringLiteral("Баксов:"));
    Label3 = label(SSTab1, "Label3", {0, 2400, 840, 1815, 255}, QStringLiteral("Рублев:"));
    // The two conversion labels, side by side, look alike.
    const LabelLook conversion{.alignment = Qt::AlignHCenter, .font = faces.arial(12, true)};
    Label4 = clickLabel(SSTab1, "Label4", {0, 600, 1680, 1575, 315}, QStringLiteral("В рубли >"), QAccessible::Button,
                        m_hand, conversion);
    Label5 = clickLabel(SSTab1, "Label5", {0, 2400, 1680, 1575, 315}, QStringLiteral("< В доллары"),
                        QAccessible::Button, m_hand, conversion);
    Label6 = clickLabel(SSTab1, "Label6", {0, 3840, 2400, 765, 225}, QStringLiteral("Выход"), QAccessible::Button,
                        m_hand, {.alignment = Qt::AlignHCenter, .fitsCaption = true});
    Label7
        = label(SSTab1, "Label7", {0, 480, 120, 975, 615}, QStringLiteral("Miv"), {.font = faces.arial(26.25, true)});
    Label8 = label(SSTab1, "Label8", {0, 120, 120, 285, 195}, QStringLiteral("kv's"));
    Label15 = label(SSTab1, "Label15", {0, 2160, 600, 2205, 180}, fractionHint(platform.locale()),
                    {.font = faces.arial(6.75), .fitsCaption = true});
    txtK = field(SSTab1, "txtK", {0, 3120, 120, 1095, 465}, QStringLiteral("25"),
                 {.font = faces.arial(15.75, true), .typingLimit = 5});
    txtS = field(SSTab1, "txtS", {0, 600, 1080, 1575, 450}, QStringLiteral("100"),
                 {.font = faces.arial(14.25), .typingLimit = 9});
    txtR = field(SSTab1, "txtR", {0, 2400, 1080, 1575, 450}, QStringLiteral("100"),
                 {.font = faces.arial(14.25), .typingLimit = 9});

    // "Опции"
    Check1 = checkBox(SSTab1, "Check1", {1, 120, 240, 4455, 255},
                      QStringLiteral("Звуковой сигнал после выполнения операции."), Qt::Checked);
    Option1
        = optionButton(SSTab1, "Option1", {1, 120, 600, 4455, 255}, QStringLiteral("Броузер MSIE 4.0 или выше"), true);
    Check2 = checkBox(SSTab1, "Check2", {1, 240, 840, 4380, 255},
                      QStringLiteral("Установлен не в C:\\Program Files\\Internet Explorer, а в:"));
    Text1 = field(SSTab1, "Text1", {1, 240, 1080, 4335, 285},
                  QStringLiteral("C:\\Program Files\\Internet Explorer\\iexplore.exe"), {.enabled = false});
    Option2 = optionButton(SSTab1, "Option2", {1, 120, 1440, 4455, 255},
                           QStringLiteral("Другой броузер, EXE расположен в:"));
    Text2 = field(SSTab1, "Text2", {1, 240, 1680, 4335, 285},
                  QStringLiteral("C:\\Program Files\\Netscape\\netscape.exe"), {.enabled = false});

    // "Информация"
    lblVer = label(SSTab1, "lblVer", {2, 240, 1920, 1455, 255}, QStringLiteral("ver"), {.alignment = Qt::AlignHCenter});
    Label9 = label(SSTab1, "Label9", {2, 2040, 120, 2535, 495}, QStringLiteral("kv's Miv"),
                   {.font = faces.arial(26.25, true)});
    Label10
        = label(SSTab1, "Label10", {2, 1920, 720, 2655, 375},
                QStringLiteral("Программа для пересчета рублей в доллары и обратно."), {.alignment = Qt::AlignHCenter});
    Label11 = label(SSTab1, "Label11", {2, 2040, 1200, 2415, 255}, QStringLiteral("Автор:"),
                    {.alignment = Qt::AlignHCenter});
    Label12 = label(SSTab1, "Label12", {2, 1920, 1440, 2655, 255}, QStringLiteral("Kir Vetrov"),
                    {.alignment = Qt::AlignHCenter, .font = faces.ocrA(14.25), .textColour = colours::authorName});
    Label13 = label(SSTab1, "Label13", {2, 1920, 2040, 2655, 150}, credit(),
                    {.alignment = Qt::AlignHCenter, .font = faces.arial(6)});
    Label14 = clickLabel(SSTab1, "Label14", {2, 2160, 1800, 2175, 255}, QString::fromUtf16(build::homePageAddress),
                         QAccessible::Link, m_hand,
                         {.alignment = Qt::AlignHCenter, .font = faces.window(true), .textColour = colours::link});
    Picture1 = picture(SSTab1, "Picture1", {2, 120, 120, 1695, 1695}, QStringLiteral(":/assets/info.gif"));

    leaveGreyedOnUserClick(Check1);

    // The Tab key follows the designed order; Qt skips what is hidden or disabled.
    const QList<QWidget*> order{SSTab1->tabBar(), txtK,   txtS,  txtR,    Picture1, Check1,
                                Option1,          Check2, Text1, Option2, Text2};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    // Of the two option buttons, the Tab key stops only at the selected one. Qt
    // moves the group's stop to whichever button takes the focus, selected or not
    // (a right-click gives it), so the stops are set again after every focus change.
    const auto placeOptionTabStop = [this] {
        for (QRadioButton* option : {Option1, Option2})
            option->setFocusPolicy(option->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    };
    placeOptionTabStop();
    for (QRadioButton* option : {Option1, Option2})
        connect(option, &QRadioButton::toggled, this, placeOptionTabStop);
    connect(qApp, &QApplication::focusChanged, this, placeOptionTabStop);
    SSTab1->tabBar()->setFocus();

    connectHandlers();
    Form_Load();
    describeForScreenReaders();
}

// QWidget's destructor, which runs after this one, hides the window and so
// moves the focus: the tab-stop rule would run on a Form1 that is gone.
Form1::~Form1() { disconnect(qApp, nullptr, this, nullptr); }

void Form1::connectHandlers()
{
    connect(Label6, &ClickLabel::clicked, this, &Form1::Label6_Click);
    connect(Label4, &ClickLabel::clicked, this, &Form1::Label4_Click);
    connect(Label5, &ClickLabel::clicked, this, &Form1::Label5_Click);

    connect(Label4, &ClickLabel::mouseDown, this, &Form1::Label4_MouseDown);
    connect(Label4, &ClickLabel::mouseMove, this, &Form1::Label4_MouseMove);
    connect(Label5, &ClickLabel::mouseDown, this, &Form1::Label5_MouseDown);
    connect(Label5, &ClickLabel::mouseMove, this, &Form1::Label5_MouseMove);
    connect(Label6, &ClickLabel::mouseDown, this, &Form1::Label6_MouseDown);
    connect(SSTab1, &TabControl::mouseMove, this, &Form1::SSTab1_MouseMove);
    connect(txtK, &LimitedLineEdit::clicked, this, &Form1::txtK_Click);
    connect(txtS, &LimitedLineEdit::clicked, this, &Form1::txtS_Click);
    connect(txtR, &LimitedLineEdit::clicked, this, &Form1::txtR_Click);

    connect(Option1, &QRadioButton::toggled, this, [this](bool selected) {
        if (selected)
            Option1_Click();
    });
    connect(Option2, &QRadioButton::toggled, this, [this](bool selected) {
        if (selected)
            Option2_Click();
    });
    connect(Check2, &QCheckBox::stateChanged, this, &Form1::Check2_Click);

    connect(Label14, &ClickLabel::mouseDown, this, &Form1::Label14_MouseDown);
    connect(Label14, &ClickLabel::mouseUp, this, &Form1::Label14_MouseUp);
    connect(Label14, &ClickLabel::clicked, this, &Form1::Label14_Click);
}

void Form1::Form_Load()
{
    m_module.LoadRateSetting();
    m_module.LoadBeepSetting();
    m_module.LoadBrowserSettings();
    m_module.RememberLoadedSettings();
    lblVer->setText(QStringLiteral("Версия ") + m_platform.NumberToText(build::versionMajor) + u'.'
                    + m_platform.NumberToText(build::versionMinor) + u'.'
                    + m_platform.NumberToText(build::versionRevision));
}

void Form1::Form_Unload(qint16& Cancel)
{
    Q_UNUSED(Cancel) // the unload always goes on
    m_module.SaveSettings();
}

void Form1::Label6_Click() { close(); }

void Form1::Label6_MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint)
{
    setTextColour(Label6, colours::pressed);
}

// The pointer on the tab control's own surface has left both conversion labels.
void Form1::SSTab1_MouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, QPoint)
{
    setTextColour(Label4, colours::idle);
    setTextColour(Label5, colours::idle);
}

void Form1::unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    // What txtK shows is what is stored, a composition of an input method included.
    commitTypingInProgress();
    qint16 Cancel = 0;
    try {
        Form_Unload(Cancel);
    } catch (const Failure& failure) {
        // Reported by the program once the window is gone.
        m_unloadFailure = failure.reason();
    }
}

// Every way of closing the window comes here; the window unloads only once.
void Form1::closeEvent(QCloseEvent* event)
{
    unload();
    event->accept();
}

} // namespace miv
