#pragma once

#include <QAccessible>
#include <QLabel>

namespace miv {

// A label that reports the mouse as a button does: press, release, then a
// click when the primary button is released over it, in that order. A
// double-click presses it twice but clicks it once.
class ClickLabel final : public QLabel
{
    Q_OBJECT

public:
    explicit ClickLabel(QWidget* parent);

    // Draws a one-pixel line round the label in the frame colour, which unlike
    // QFrame::Box does not follow the text colour.
    void setFlatBorder(bool on);

    // What the label stands for to a screen reader, given where the label is
    // made; NoRole leaves it Qt's static text.
    QAccessible::Role accessibleRole() const { return m_role; }
    void setAccessibleRole(QAccessible::Role role) { m_role = role; }

signals:
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint position);
    void mouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, QPoint position);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint position);
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_flatBorder = false;
    bool m_primaryPressed = false;
    QAccessible::Role m_role = QAccessible::NoRole;
};

} // namespace miv
