#pragma once

#include <QAccessible>
#include <QCheckBox>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <optional>

class QCursor;
class QRadioButton;

namespace miv {

class TabControl;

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

// A single-line field whose typing limit bounds only what the user types,
// pastes or drops; text that the program sets is kept whole.
class LimitedLineEdit final : public QLineEdit
{
    Q_OBJECT

public:
    explicit LimitedLineEdit(QWidget* parent);

    int typingLimit() const { return m_limit; }
    void setTypingLimit(int limit) { m_limit = limit; }

    // What an input method is composing in the field: shown, but not yet its text.
    const QString& preedit() const { return m_preedit; }
    // Makes what the field shows its text: the input method's composition ends,
    // and what it had composed stays in the field.
    void commitPreedit();

signals:
    // Every click of the primary button in the field, after the field's own handling of it.
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    int m_limit = 0; // 0: no limit
    QString m_preedit;
    int m_commits = 0; // texts that input methods have committed into the field
};

// Commits the input method's composition in the field being edited, if any, so
// that a handler reads what the field shows. The labels that stand for buttons
// never take the focus, so a press on one would otherwise leave it composing.
void commitTypingInProgress();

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

// A check box's value as a number: 0 unchecked, 1 checked, 2 greyed.
int checkValue(const QCheckBox* box);
// Throws Failure for any other number; only 2 makes the box three-state.
void setCheckValue(QCheckBox* box, int value);
// A greyed box that the user clicks becomes checked, then toggles as a two-state box.
void leaveGreyedOnUserClick(QCheckBox* box);

QColor textColour(const QWidget* widget);
void setTextColour(QWidget* widget, const QColor& colour);

// The installed face that shows `family`: the best of it and its substitutes
// (QFont::substitutes) by one fontconfig match. A font made from it is found
// at once, where Qt would search its fallbacks again for every size and weight
// of a face that is not installed. Without fontconfig, `family` itself.
QString installedFace(const QString& family);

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
