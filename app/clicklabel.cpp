#include "clicklabel.h"

#include "limitedlineedit.h"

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

} // namespace miv
