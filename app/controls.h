#pragma once

#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

class QCheckBox;
class QCursor;
class QLabel;
class QRadioButton;
class QWidget;

namespace miv {

class ClickLabel;
class LimitedLineEdit;
class PictureBox;
class TabControl;

// The window was laid out in twips; 15 of them make one pixel.
constexpr int px(int twips) { return twips / 15; }

// Each control is made from its description: its name, its place, its caption
// or text, and the look that its kind can take. What a description leaves out
// stays as Qt makes it or as the window gives it.

// A control's tab, and its place on it: left, top, width and height in twips.
struct Place
{
    int tab;
    int left, top, width, height;
};

struct LabelLook
{
    Qt::Alignment alignment = Qt::AlignLeft; // the caption's, across its box
    std::optional<QFont> font = std::nullopt; // none: the window's
    std::optional<QColor> textColour = std::nullopt; // none: the style's
    bool fitsCaption = false; // on one line, from its place, in its font
};

struct FieldLook
{
    std::optional<QFont> font = std::nullopt; // none: the window's
    int typingLimit = 0; // 0: none
    bool enabled = true;
};

// The tab control fills the window's top-left corner; every other control stands on one of its tabs.
TabControl* tabControl(QWidget* window, const char* name, int width, int height, const QStringList& captions);
QLabel* label(TabControl* tabs, const char* name, const Place& place, const QString& caption,
              const LabelLook& look = {});
// A label that the user clicks, pointed at with `cursor`. As a Button it is
// framed and filled as one; as a Link it is text alone.
ClickLabel* clickLabel(TabControl* tabs, const char* name, const Place& place, const QString& caption,
                       QAccessible::Role role, const QCursor& cursor, const LabelLook& look = {});
LimitedLineEdit* field(TabControl* tabs, const char* name, const Place& place, const QString& text,
                       const FieldLook& look = {});
QCheckBox* checkBox(TabControl* tabs, const char* name, const Place& place, const QString& caption,
                    Qt::CheckState state = Qt::Unchecked);
QRadioButton* optionButton(TabControl* tabs, const char* name, const Place& place, const QString& caption,
                           bool selected = false);
// The box takes the focus, as a control the Tab key stops at.
PictureBox* picture(TabControl* tabs, const char* name, const Place& place, const QString& file);

} // namespace miv
