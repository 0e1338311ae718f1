#pragma once

#include <QFrame>
#include <QPixmap>

namespace miv {

// A sunken box that shows a picture unscaled from its top-left corner, clipped.
class PictureBox final : public QFrame
{
    Q_OBJECT

public:
    explicit PictureBox(QWidget* parent);
    // Reads the picture from the file when the box is first drawn. A box on a
    // tab that is not shown at start then costs nothing at start, where decoding
    // would load an image plugin before the window can show.
    void setPictureFile(const QString& path);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
    QString m_pictureFile;
};

} // namespace miv
