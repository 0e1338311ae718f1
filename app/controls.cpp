#include "app/controls.h"

#include "platform/failure.h"

#include <QMouseEvent>
#include <QPainter>

namespace miv {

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
    const bool click = event->button() == Qt::LeftButton && m_primaryPressed && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        m_primaryPressed = false;
    emit mouseUp(event->button(), event->modifiers(), event->position().toPoint());
    if (click)
        emit clicked();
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

LimitedLineEdit::LimitedLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_before = m_current;
        m_current = text;
    });
    connect(this, &QLineEdit::textEdited, this, &LimitedLineEdit::enforceLimit);
}

void LimitedLineEdit::mouseReleaseEvent(QMouseEvent* event)
{
    QLineEdit::mouseReleaseEvent(event);
    emit clicked();
}

// The user's edit replaced a stretch of the old text with new characters;
// keep only as many of them as the limit leaves room for, like a native field.
void LimitedLineEdit::enforceLimit(const QString& edited)
{
    const QString& old = m_before;
    if (m_limit <= 0 || edited.size() <= old.size() || edited.size() <= m_limit)
        return;
    qsizetype prefix = 0;
    while (prefix < old.size() && old[prefix] == edited[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < old.size() - prefix && old[old.size() - 1 - suffix] == edited[edited.size() - 1 - suffix])
        ++suffix;
    const qsizetype kept = old.size() - (old.size() - prefix - suffix);
    const qsizetype room = std::max<qsizetype>(0, m_limit - kept);
    const QString inserted = edited.mid(prefix, edited.size() - prefix - suffix);
    const QString limited = old.left(prefix) + inserted.left(room) + old.right(suffix);
    setText(limited);
    setCursorPosition(int(prefix + std::min(room, inserted.size())));
}

PictureBox::PictureBox(QWidget* parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
}

void PictureBox::setPicture(const QPixmap& picture)
{
    m_picture = picture;
    update();
}

void PictureBox::paintEvent(QPaintEvent* event)
{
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
    switch (value) {
    case 0:
        box->setCheckState(Qt::Unchecked);
        return;
    case 1:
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

QColor textColour(const QWidget* widget)
{
    return widget->palette().color(widget->foregroundRole());
}

void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(widget->foregroundRole(), colour);
    widget->setPalette(palette);
}

} // namespace miv
