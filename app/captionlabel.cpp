/*
 * Draws a caption through QLabel unless its letters would pass the foot of the box, and then
 * centres their ink by itself.
 */
#include "captionlabel.h"

#include <QPainter>
#include <QStyle>

namespace miv {

void CaptionLabel::paintEvent(QPaintEvent* event)
{
    const QFontMetrics metrics = fontMetrics();
    const QRect letters = metrics.tightBoundingRect(text());
    const QRect box = contentsRect();
    if (metrics.ascent() + letters.bottom() < box.height() || metrics.horizontalAdvance(text()) > box.width()) {
        QLabel::paintEvent(event);
        return;
    }
    // In a 20-pixel box at top 0, letters from -11 to 0 about the baseline are 12 high: the
    // baseline lands at 4 + 11 = 15.
    const int baseline = box.top() + std::max(0, (box.height() - letters.height()) / 2) - letters.top();
    const QRect line(box.left(), baseline - metrics.ascent(), box.width(), metrics.height());
    QPainter painter(this);
    style()->drawItemText(&painter, line, int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop, palette(),
                          isEnabled(), text(), foregroundRole());
}

} // namespace miv
