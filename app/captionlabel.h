#pragma once

#include <QLabel>

namespace miv {

// A face whose line is taller than the box (the OCR-A face in Label12) would
// lose the foot of its letters below the box. Such a one-line caption is
// drawn raised, so that the letters, which are smaller than the line, stand
// inside the box.
class CaptionLabel final : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace miv
