#include "controls.h"

#include "captionlabel.h"
#include "clicklabel.h"
#include "colours.h"
#include "limitedlineedit.h"
#include "picturebox.h"
#include "tabcontrol.h"
#include "windowfaces.h"

#include <QCheckBox>
#include <QCursor>
#include <QFontMetrics>
#include <QImage>
#include <QRadioButton>
#include <cmath>
#include <functional>

namespace miv {
namespace {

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
    // face, and no label stands over another control.
    void caption(QLabel* l, const QString& text, const LabelLook& look)
    {
        l->setText(text);
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(look.alignment | Qt::AlignTop);
        l->setWordWrap(true);
    }

    // The window was drawn with faces of the named ones' widths. A stand-in of
    // other metrics (DejaVu Sans where Liberation is missing) would cut a
    // caption at its box: its size comes down a pixel at a time, from the
    // design's, until the caption fits by the face's metrics.
    void fitToBox(QWidget* w, const std::function<bool(const QFontMetrics&)>& fits)
    {
        if (keepsDesignMetrics(shownFace(w->font())))
            return;
        QFont f = w->font();
        while (f.pixelSize() > 1 && !fits(QFontMetrics(f)))
            f.setPixelSize(f.pixelSize() - 1);
        if (f != w->font())
            w->setFont(f);
    }

    void fitCaptionToBox(QLabel* l)
    {
        fitToBox(l, [l](const QFontMetrics& metrics) {
            const QRect box = l->contentsRect();
            const int flags = int(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0);
            const QRect needs
                = metrics.boundingRect(QRect(0, 0, box.width(), 4 * box.height() + 100), flags, l->text());
            return needs.width() <= box.width() && needs.height() <= box.height();
        });
    }

    // A button's caption stands beside its indicator, on one line.
    void fitCaptionToBox(QAbstractButton* b)
    {
        fitToBox(b, [b](const QFontMetrics& metrics) {
            const int indicator = b->sizeHint().width() - b->fontMetrics().horizontalAdvance(b->text());
            return indicator + metrics.horizontalAdvance(b->text()) <= b->width() && metrics.height() <= b->height();
        });
    }

    // Whether the caption's ink, as the label draws it in device pixels, reaches
    // the last device column (right) or row (bottom) wholly inside its contents;
    // a frame may cover the next.
    bool inkAtEdge(QLabel* l, Qt::Edge edge)
    {
        const QImage drawn = l->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const qreal ratio = drawn.devicePixelRatio();
        const QRect inside = l->contentsRect();
        const QRect pixels = QRect(QPoint(int(std::ceil(inside.left() * ratio)), int(std::ceil(inside.top() * ratio))),
                                   QPoint(int(std::floor((inside.right() + 1) * ratio)) - 1,
                                          int(std::floor((inside.bottom() + 1) * ratio)) - 1))
            & drawn.rect();
        if (pixels.isEmpty())
            return false;
        const QRgb page = drawn.pixel(pixels.topLeft());
        const auto ink = [&](int x, int y) {
            const QRgb p = drawn.pixel(x, y);
            return std::abs(qRed(p) - qRed(page)) + std::abs(qGreen(p) - qGreen(page))
                + std::abs(qBlue(p) - qBlue(page))
                > 150;
        };
        if (edge == Qt::RightEdge) {
            for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
                if (ink(pixels.right(), y))
                    return true;
            }
            return false;
        }
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            if (ink(x, pixels.bottom()))
                return true;
        }
        return false;
    }

    // A label's size for its caption on one line. At a fractional scale the text
    // is drawn by a font made for the device's pixels, whose letters can reach
    // further than the logical measures say («д» over the frame at 1.25): the
    // caption is measured as drawn, in device pixels, and its box rounded up to
    // the next whole logical pixel that holds it.
    void fitToCaption(QLabel* l)
    {
        const QSize hint = l->sizeHint();
        l->resize(hint);
        const qreal ratio = l->devicePixelRatioF();
        if (ratio == std::floor(ratio))
            return;
        while (l->width() < 2 * hint.width() && inkAtEdge(l, Qt::RightEdge))
            l->resize(l->width() + 1, l->height());
        while (l->height() < 2 * hint.height() && inkAtEdge(l, Qt::BottomEdge))
            l->resize(l->width(), l->height() + 1);
    }

    // Comes last: a label is fitted to its caption once its font and border are
    // what they will stay.
    void dress(QLabel* l, const LabelLook& look)
    {
        if (look.font)
            l->setFont(*look.font);
        if (look.textColour)
            setTextColour(l, *look.textColour);
        if (look.fitsCaption)
            l->setWordWrap(false);
        fitCaptionToBox(l);
        if (look.fitsCaption)
            fitToCaption(l);
    }

} // namespace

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
    fitCaptionToBox(b);
    b->setCheckState(state);
    return b;
}

QRadioButton* optionButton(TabControl* tabs, const char* name, const Place& place, const QString& caption,
                           bool selected)
{
    auto* b = placed<QRadioButton>(tabs, name, place);
    b->setText(caption);
    fitCaptionToBox(b);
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
