/*
 * Setting a path only schedules a repaint, which decodes the file once and keeps the pixmap.
 */
#include "picturebox.h"

#include <QPainter>

namespace miv {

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
        // Cleared even if loading failed, so that later repaints do not retry.
        m_pictureFile.clear();
    }
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect inside = contentsRect();
    // A picture larger than the box must not cover the frame.
    painter.setClipRect(inside);
    painter.drawPixmap(inside.topLeft(), m_picture);
}

} // namespace miv
