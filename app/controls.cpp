#include "controls.h"

#include "failure.h"
#include "tabcontrol.h"

#include <QApplication>
#include <QCursor>
#include <QFont>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QValidator>
#include <memory>

#ifdef MIV_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace miv {
namespace {

    // Refuses an edit of the user's (typing, a paste, a drop) that would put more
    // into the field than the limit leaves room for: typing stops at the limit
    // key by key, and a paste that does not fit is refused whole, since a number
    // cut short is another number. Text that the program sets passes whole:
    // setting text empties the undo history, and an edit of the user's never does.
    class TypingLimit final : public QValidator
    {
    public:
        explicit TypingLimit(LimitedLineEdit* field)
            : QValidator(field)
            , m_field(field)
            , m_shown(field->text())
        {
            connect(field, &QLineEdit::textChanged, this, [this](const QString& text) { m_shown = text; });
        }

        State validate(QString& input, int& pos) const override
        {
            const int limit = m_field->typingLimit();
            if (limit <= 0 || input.size() <= limit || !m_field->isUndoAvailable())
                return Acceptable;
            // The edit replaced old[prefix, old.size() - suffix) with input[prefix, end);
            // the cursor stands at the end of what came in, which tells where that is
            // even among repeated characters.
            const QString& old = m_shown;
            qsizetype end = pos;
            qsizetype suffix = input.size() - end;
            if (end < 0 || suffix < 0 || suffix > old.size()
                || QStringView(old).right(suffix) != QStringView(input).right(suffix)) {
                suffix = 0;
                while (suffix < old.size() && suffix < input.size()
                       && old[old.size() - 1 - suffix] == input[input.size() - 1 - suffix])
                    ++suffix;
                end = input.size() - suffix;
            }
            qsizetype prefix = 0;
            const qsizetype prefixEnd = std::min(end, old.size() - suffix);
            while (prefix < prefixEnd && old[prefix] == input[prefix])
                ++prefix;
            const qsizetype room = std::max<qsizetype>(0, limit - prefix - suffix);
            return end - prefix <= room ? Acceptable : Invalid;
        }

    private:
        const LimitedLineEdit* const m_field;
        QString m_shown; // the text before the change being validated
    };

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

    template <typename W> W* named(QWidget* parent, const char* name)
    {
        auto* widget = new W(parent);
        widget->setObjectName(QLatin1StringView(name));
        return widget;
    }

    template <typename W> W* placed(TabControl* tabs, const char* name, const Place& place)
    {
        W* widget = named<W>(tabs, name);
        widget->setGeometry(px(place.left), px(place.top), px(place.width), px(place.height));
        tabs->addMember(place.tab, widget);
        return widget;
    }

    // Labels wrap their caption at word boundaries inside their box. They let
    // the page show through: the style draws the page lighter than the button
    // face, and no label stands over another control. A label is fitted to its
    // caption last, once its font and border are what they will stay.
    void caption(QLabel* l, const QString& text, const LabelLook& look)
    {
        l->setText(text);
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(look.alignment | Qt::AlignTop);
        l->setWordWrap(true);
    }

    void dress(QLabel* l, const LabelLook& look)
    {
        if (look.font)
            l->setFont(*look.font);
        if (look.textColour)
            setTextColour(l, *look.textColour);
        if (look.fitsCaption) {
            l->setWordWrap(false);
            l->resize(l->sizeHint());
        }
    }

} // namespace

ClickLabel::ClickLabel(QWidget* parent)
    : QLabel(parent)
{
    setMouseTracking(true);
}

void ClickLabel::setFlatBorder(bool on)
{
    m_flatBorder = on;
    setContentsMargins(on ? QMargins(1, 1, 1, 1) : QMargins());
    update();
}

void ClickLabel::mousePressEvent(QMouseEvent* event)
{
    commitTypingInProgress();
    if (event->button() == Qt::LeftButton)
        m_primaryPressed = true;
    emit mouseDown(event->button(), event->modifiers(), event->position().toPoint());
}

void ClickLabel::mouseMoveEvent(QMouseEvent* event)
{
    emit mouseMove(event->buttons(), event->modifiers(), event->position().toPoint());
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click
        = event->button() == Qt::LeftButton && m_primaryPressed && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        m_primaryPressed = false;
    emit mouseUp(event->button(), event->modifiers(), event->position().toPoint());
    if (click)
        emit clicked();
}

// Qt sends the second press of a double-click here instead of to
// mousePressEvent. It is a press, but its release is no second click: one
// double-click must not run a conversion twice or start two browsers.
void ClickLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    emit mouseDown(event->button(), event->modifiers(), event->position().toPoint());
}

void ClickLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!m_flatBorder)
        return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// QLineEdit's own maxLength would also cut the text that the program sets.
LimitedLineEdit::LimitedLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setValidator(new TypingLimit(this));
}

void LimitedLineEdit::mouseReleaseEvent(QMouseEvent* event)
{
    QLineEdit::mouseReleaseEvent(event);
    // The other buttons open the context menu or paste; they do not click.
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

void LimitedLineEdit::inputMethodEvent(QInputMethodEvent* event)
{
    if (!event->commitString().isEmpty())
        ++m_commits;
    m_preedit = event->preeditString();
    QLineEdit::inputMethodEvent(event);
}

void LimitedLineEdit::commitPreedit()
{
    if (m_preedit.isEmpty())
        return;
    const QString shown = m_preedit;
    const int commits = m_commits;
    // fcitx5 commits its composition when reset, and leaves it in place on
    // QInputMethod::commit(). Reset also tells any input method that the
    // composition is over, so that it does not commit the same text later.
    if (hasFocus())
        QGuiApplication::inputMethod()->reset();
    if (m_commits != commits)
        return;
    // The input method dropped the composition, or there is none that owns it:
    // what the field showed is committed as the input method would have.
    QInputMethodEvent commit;
    commit.setCommitString(shown);
    QCoreApplication::sendEvent(this, &commit);
}

void commitTypingInProgress()
{
    if (auto* field = qobject_cast<LimitedLineEdit*>(QApplication::focusWidget()))
        field->commitPreedit();
}

PictureBox::PictureBox(QWidget* parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
}

void PictureBox::setPictureFile(const QString& path)
{
    m_picture = QPixmap();
    m_pictureFile = path;
    update();
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    if (!m_pictureFile.isEmpty()) {
        m_picture = QPixmap(m_pictureFile);
        m_pictureFile.clear();
    }
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect inside = contentsRect();
    painter.setClipRect(inside);
    painter.drawPixmap(inside.topLeft(), m_picture);
}

int checkValue(const QCheckBox* box)
{
    switch (box->checkState()) {
    case Qt::Unchecked:
        return 0;
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    }
    return 0;
}

void setCheckValue(QCheckBox* box, int value)
{
    // A box left three-state would go from unchecked to greyed on the user's next click.
    switch (value) {
    case 0:
        box->setTristate(false);
        box->setCheckState(Qt::Unchecked);
        return;
    case 1:
        box->setTristate(false);
        box->setCheckState(Qt::Checked);
        return;
    case 2:
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
        return;
    }
    throw Failure(QStringLiteral("a check box takes 0, 1 or 2, not %1").arg(value));
}

void leaveGreyedOnUserClick(QCheckBox* box)
{
    QObject::connect(box, &QCheckBox::clicked, box, [box] {
        if (box->checkState() != Qt::PartiallyChecked)
            box->setTristate(false);
    });
}

QColor textColour(const QWidget* widget) { return widget->palette().color(widget->foregroundRole()); }

void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(widget->foregroundRole(), colour);
    widget->setPalette(palette);
}

QString installedFace(const QString& family)
{
#ifdef MIV_HAVE_FONTCONFIG
    // The named face first, then its substitutes in order, bound as strongly as
    // Qt binds a family, so that the match picks the face Qt itself would show.
    const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), &FcPatternDestroy);
    for (const QString& name : QStringList{family} + QFont::substitutes(family))
        FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.toUtf8().constData()));
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> match(FcFontMatch(nullptr, pattern.get(), &result),
                                                                        &FcPatternDestroy);
    FcChar8* found = nullptr;
    if (match && FcPatternGetString(match.get(), FC_FAMILY, 0, &found) == FcResultMatch)
        return QString::fromUtf8(reinterpret_cast<const char*>(found));
#endif
    return family;
}

TabControl* tabControl(QWidget* window, const char* name, int width, int height, const QStringList& captions)
{
    auto* tabs = named<TabControl>(window, name);
    tabs->setGeometry(0, 0, px(width), px(height));
    tabs->setTabHeight(20);
    for (const QString& caption : captions)
        tabs->addTab(caption);
    tabs->setCurrentIndex(0);
    return tabs;
}

QLabel* label(TabControl* tabs, const char* name, const Place& place, const QString& text, const LabelLook& look)
{
    auto* l = placed<CaptionLabel>(tabs, name, place);
    caption(l, text, look);
    dress(l, look);
    return l;
}

ClickLabel* clickLabel(TabControl* tabs, const char* name, const Place& place, const QString& text,
                       QAccessible::Role role, const QCursor& cursor, const LabelLook& look)
{
    auto* l = placed<ClickLabel>(tabs, name, place);
    l->setAccessibleRole(role);
    caption(l, text, look);
    if (role == QAccessible::Button) {
        l->setFlatBorder(true);
        l->setAutoFillBackground(true);
        l->setBackgroundRole(QPalette::Base);
        setTextColour(l, l->palette().color(QPalette::Text));
    }
    l->setCursor(cursor);
    dress(l, look);
    return l;
}

LimitedLineEdit* field(TabControl* tabs, const char* name, const Place& place, const QString& text,
                       const FieldLook& look)
{
    auto* f = placed<LimitedLineEdit>(tabs, name, place);
    f->setText(text);
    f->setTypingLimit(look.typingLimit);
    if (look.font)
        f->setFont(*look.font);
    f->setEnabled(look.enabled);
    return f;
}

QCheckBox* checkBox(TabControl* tabs, const char* name, const Place& place, const QString& caption,
                    Qt::CheckState state)
{
    auto* b = placed<QCheckBox>(tabs, name, place);
    b->setText(caption);
    b->setCheckState(state);
    return b;
}

QRadioButton* optionButton(TabControl* tabs, const char* name, const Place& place, const QString& caption,
                           bool selected)
{
    auto* b = placed<QRadioButton>(tabs, name, place);
    b->setText(caption);
    b->setChecked(selected);
    return b;
}

PictureBox* picture(TabControl* tabs, const char* name, const Place& place, const QString& file)
{
    auto* p = placed<PictureBox>(tabs, name, place);
    p->setFocusPolicy(Qt::StrongFocus);
    p->setPictureFile(file);
    return p;
}

} // namespace miv
