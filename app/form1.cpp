#include "form1.h"

#include "accessibility.h"
#include "buildinfo.h"
#include "colours.h"
#include "controls.h"
#include "failure.h"
#include "iconfile.h"
#include "platform.h"
#include "tabcontrol.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>

namespace miv {
namespace {

    // The window was laid out in twips; 15 of them make one pixel.
    constexpr int px(int twips) { return twips / 15; }

    // Point sizes become pixel sizes at 96 dots per inch, so that text keeps
    // its place in the pixel layout whatever resolution the screen reports.
    QFont face(const QString& family, double points, bool bold = false, bool underline = false)
    {
        QFont f(family);
        f.setPixelSize(qRound(points * 96.0 / 72.0));
        f.setBold(bold);
        f.setUnderline(underline);
        return f;
    }

    // MS Sans Serif sets its letters closer than the faces that stand in for it,
    // which share Arial's widths: at their own spacing the longest check-box
    // caption, Check2's, would not fit its box.
    QFont windowFace(bool underline = false)
    {
        QFont f = face(QStringLiteral("MS Sans Serif"), 8.25, false, underline);
        f.setLetterSpacing(QFont::AbsoluteSpacing, -0.15);
        return f;
    }

    QFont windowFont() { return windowFace(); }

    template <typename W> W* make(QWidget* parent, const char* name)
    {
        auto* widget = new W(parent);
        widget->setObjectName(QLatin1StringView(name));
        return widget;
    }

    template <typename W>
    W* control(TabControl* tabs, const char* name, int tab, int left, int top, int width, int height)
    {
        W* widget = make<W>(tabs, name);
        widget->setGeometry(px(left), px(top), px(width), px(height));
        tabs->addMember(tab, widget);
        return widget;
    }

    // A face whose line is taller than the box (the OCR-A face in Label12) would
    // lose the foot of its letters below the box. Such a one-line caption is
    // drawn raised, so that the letters, which are smaller than the line, stand
    // inside the box.
    class CaptionLabel final : public QLabel
    {
    public:
        using QLabel::QLabel;

    protected:
        void paintEvent(QPaintEvent* event) override
        {
            const QFontMetrics metrics = fontMetrics();
            const QRect letters = metrics.tightBoundingRect(text());
            const QRect box = contentsRect();
            if (metrics.ascent() + letters.bottom() < box.height() || metrics.horizontalAdvance(text()) > box.width()) {
                QLabel::paintEvent(event);
                return;
            }
            const int baseline = box.top() + std::max(0, (box.height() - letters.height()) / 2) - letters.top();
            const QRect line(box.left(), baseline - metrics.ascent(), box.width(), metrics.height());
            QPainter painter(this);
            style()->drawItemText(&painter, line, int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop, palette(),
                                  isEnabled(), text(), foregroundRole());
        }
    };

    // Labels wrap their caption at word boundaries inside their box. They let
    // the page show through: the style draws the page lighter than the button
    // face, and no label stands over another control.
    template <typename L = CaptionLabel>
    L* label(TabControl* tabs, const char* name, int tab, int left, int top, int width, int height,
             const QString& caption, Qt::Alignment alignment = Qt::AlignLeft)
    {
        L* l = control<L>(tabs, name, tab, left, top, width, height);
        l->setText(caption);
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(alignment | Qt::AlignTop);
        l->setWordWrap(true);
        return l;
    }

    // The look of a label that stands for a button.
    void makeButtonLike(ClickLabel* l, const QCursor& hand)
    {
        l->setFlatBorder(true);
        l->setAutoFillBackground(true);
        l->setBackgroundRole(QPalette::Base);
        setTextColour(l, l->palette().color(QPalette::Text));
        l->setCursor(hand);
    }

    // The first image of an icon or cursor file, read as readIconFile says why.
    QPixmap firstIconImage(const QString& path) { return QPixmap::fromImage(readIconFile(path).value(0)); }

    QIcon iconFromFile(const QString& path)
    {
        QIcon icon;
        for (const QImage& image : readIconFile(path))
            icon.addPixmap(QPixmap::fromImage(image));
        return icon;
    }

    // A label that sizes itself to its caption on one line, from its place.
    void fitToCaption(QLabel* l)
    {
        l->setWordWrap(false);
        l->resize(l->sizeHint());
    }

    LimitedLineEdit* field(TabControl* tabs, const char* name, int tab, int left, int top, int width, int height,
                           const QString& text, int typingLimit = 0)
    {
        auto* f = control<LimitedLineEdit>(tabs, name, tab, left, top, width, height);
        f->setText(text);
        f->setTypingLimit(typingLimit);
        return f;
    }

    template <typename B>
    B* button(TabControl* tabs, const char* name, int tab, int left, int top, int width, int height,
              const QString& caption)
    {
        B* b = control<B>(tabs, name, tab, left, top, width, height);
        b->setText(caption);
        return b;
    }

    QString credit() { return QStringLiteral("Написано на C++ с библиотекой Qt 6"); }

} // namespace

Form1::Form1(Platform& platform)
    : QWidget(nullptr,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , SSTab1(make<TabControl>(this, "SSTab1"))
    , Label1(label(SSTab1, "Label1", 0, 1800, 120, 1215, 375, QStringLiteral("Курс:"), Qt::AlignRight))
    , Label2(label(SSTab1, "Label2", 0, 600, 840, 1215, 255, QStringLiteral("Баксов:")))
    , Label3(label(SSTab1, "Label3", 0, 2400, 840, 1815, 255, QStringLiteral("Рублев:")))
    , Label4(
          label<ClickLabel>(SSTab1, "Label4", 0, 600, 1680, 1575, 315, QStringLiteral("В рубли >"), Qt::AlignHCenter))
    , Label5(label<ClickLabel>(SSTab1, "Label5", 0, 2400, 1680, 1575, 315, QStringLiteral("< В доллары"),
                               Qt::AlignHCenter))
    , Label6(label<ClickLabel>(SSTab1, "Label6", 0, 3840, 2400, 765, 225, QStringLiteral("Выход"), Qt::AlignHCenter))
    , Label7(label(SSTab1, "Label7", 0, 480, 120, 975, 615, QStringLiteral("Miv")))
    , Label8(label(SSTab1, "Label8", 0, 120, 120, 285, 195, QStringLiteral("kv's")))
    , Label15(label(SSTab1, "Label15", 0, 2160, 600, 2205, 180, QStringLiteral("Дробную часть отеляйте запятой.")))
    , txtK(field(SSTab1, "txtK", 0, 3120, 120, 1095, 465, QStringLiteral("25"), 5))
    , txtS(field(SSTab1, "txtS", 0, 600, 1080, 1575, 450, QStringLiteral("100"), 9))
    , txtR(field(SSTab1, "txtR", 0, 2400, 1080, 1575, 450, QStringLiteral("100"), 9))
    , Check1(button<QCheckBox>(SSTab1, "Check1", 1, 120, 240, 4455, 255,
                               QStringLiteral("Звуковой сигнал после выполнения операции.")))
    , Option1(
          button<QRadioButton>(SSTab1, "Option1", 1, 120, 600, 4455, 255, QStringLiteral("Броузер MSIE 4.0 или выше")))
    , Check2(button<QCheckBox>(SSTab1, "Check2", 1, 240, 840, 4380, 255,
                               QStringLiteral("Установлен не в C:\\Program Files\\Internet Explorer, а в:")))
    , Text1(field(SSTab1, "Text1", 1, 240, 1080, 4335, 285,
                  QStringLiteral("C:\\Program Files\\Internet Explorer\\iexplore.exe")))
    , Option2(button<QRadioButton>(SSTab1, "Option2", 1, 120, 1440, 4455, 255,
                                   QStringLiteral("Другой броузер, EXE расположен в:")))
    , Text2(
          field(SSTab1, "Text2", 1, 240, 1680, 4335, 285, QStringLiteral("C:\\Program Files\\Netscape\\netscape.exe")))
    , lblVer(label(SSTab1, "lblVer", 2, 240, 1920, 1455, 255, QStringLiteral("ver"), Qt::AlignHCenter))
    , Label9(label(SSTab1, "Label9", 2, 2040, 120, 2535, 495, QStringLiteral("kv's Miv")))
    , Label10(label(SSTab1, "Label10", 2, 1920, 720, 2655, 375,
                    QStringLiteral("Программа для пересчета рублей в доллары и обратно."), Qt::AlignHCenter))
    , Label11(label(SSTab1, "Label11", 2, 2040, 1200, 2415, 255, QStringLiteral("Автор:"), Qt::AlignHCenter))
    , Label12(label(SSTab1, "Label12", 2, 1920, 1440, 2655, 255, QStringLiteral("Kir Vetrov"), Qt::AlignHCenter))
    , Label13(label(SSTab1, "Label13", 2, 1920, 2040, 2655, 150, credit(), Qt::AlignHCenter))
    , Label14(label<ClickLabel>(SSTab1, "Label14", 2, 2160, 1800, 2175, 255, QString::fromUtf16(build::homePageAddress),
                                Qt::AlignHCenter))
    , Picture1(control<PictureBox>(SSTab1, "Picture1", 2, 120, 120, 1695, 1695))
    , m_platform(platform)
    , m_module(*this, platform)
{
    for (ClickLabel* l : {Label4, Label5, Label6})
        l->setAccessibleRole(QAccessible::Button);
    Label14->setAccessibleRole(QAccessible::Link);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Miv"));
    setWindowIcon(iconFromFile(QStringLiteral(":/assets/miv.ico")));
    setFont(windowFont());
    setFixedSize(px(4725), px(2730));

    SSTab1->setGeometry(0, 0, px(4695), px(2655));
    SSTab1->setTabHeight(20);
    SSTab1->addTab(QStringLiteral("Главная"));
    SSTab1->addTab(QStringLiteral("Опции"));
    SSTab1->addTab(QStringLiteral("Информация"));
    SSTab1->setCurrentIndex(0);

    const QCursor hand(firstIconImage(QStringLiteral(":/assets/hand.cur")), 5, 0);

    Label1->setFont(face(QStringLiteral("Arial"), 15.75));
    for (ClickLabel* l : {Label4, Label5}) {
        l->setFont(face(QStringLiteral("Arial"), 12, true));
        makeButtonLike(l, hand);
    }
    makeButtonLike(Label6, hand);
    fitToCaption(Label6);
    Label7->setFont(face(QStringLiteral("Arial"), 26.25, true));
    Label15->setFont(face(QStringLiteral("Arial"), 6.75));
    fitToCaption(Label15);
    txtK->setFont(face(QStringLiteral("Arial"), 15.75, true));
    txtS->setFont(face(QStringLiteral("Arial"), 14.25));
    txtR->setFont(face(QStringLiteral("Arial"), 14.25));

    Check1->setCheckState(Qt::Checked);
    leaveGreyedOnUserClick(Check1);
    Option1->setChecked(true);
    Text1->setEnabled(false);
    Text2->setEnabled(false);

    Label9->setFont(face(QStringLiteral("Arial"), 26.25, true));
    Label12->setFont(face(QStringLiteral("OCR A Extended"), 14.25));
    setTextColour(Label12, colours::authorName);
    Label13->setFont(face(QStringLiteral("Arial"), 6));
    Label14->setFont(windowFace(true));
    setTextColour(Label14, colours::link);
    Label14->setCursor(hand);
    Picture1->setFocusPolicy(Qt::StrongFocus);
    Picture1->setPictureFile(QStringLiteral(":/assets/info.gif")); // shown on the third tab only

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
    describeForScreenReaders(*this);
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

// Every way of closing the window comes here; the window unloads only once.
void Form1::closeEvent(QCloseEvent* event)
{
    if (!m_unloaded) {
        m_unloaded = true;
        qint16 Cancel = 0;
        try {
            Form_Unload(Cancel);
        } catch (const Failure& failure) {
            // Reported by the program once the window is gone.
            m_unloadFailure = failure.reason();
        }
    }
    event->accept();
}

} // namespace miv
