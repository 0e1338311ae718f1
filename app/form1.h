#pragma once

#include "module1.h"

#include <QCursor>
#include <QWidget>
#include <optional>

class QCheckBox;
class QLocale;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace miv {

struct BrowserPanel;
class ClickLabel;
class LimitedLineEdit;
class PictureBox;
class Platform;
class TabControl;

// The program's one window. Its controls hold all of the program's state;
// the handlers below are connected to their events and may also be called
// directly. The shared procedures that work on the window are in Module1.
class Form1 final : public QWidget
{
    Q_OBJECT

    // Made before the controls: the labels that the user clicks point with it.
    const QCursor m_hand;

public:
    explicit Form1(Platform& platform);
    ~Form1() override;
    Q_DISABLE_COPY_MOVE(Form1)

    Module1& module() { return m_module; }

    // Why the settings could not be saved when the window unloaded, if they could not.
    const std::optional<QString>& unloadFailure() const { return m_unloadFailure; }
    bool isUnloaded() const { return m_unloaded; }
    // Unloads the window, once, whichever way it ends: closing it comes here. Nothing
    // in it needs the window system, so it serves too when the display has gone.
    void unload();

    // Window
    void Form_Load();
    void Form_Unload(qint16& Cancel);
    void Label6_Click();
    void Label6_MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint position);
    void SSTab1_MouseMove(Qt::MouseButtons Button, Qt::KeyboardModifiers Shift, QPoint position);

    // Conversions
    void Label4_Click();
    void Label5_Click();

    // Pointer feedback and field selection
    void Label4_MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint position);
    void Label4_MouseMove(Qt::MouseButtons Button, Qt::KeyboardModifiers Shift, QPoint position);
    void Label5_MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint position);
    void Label5_MouseMove(Qt::MouseButtons Button, Qt::KeyboardModifiers Shift, QPoint position);
    void txtK_Click();
    void txtS_Click();
    void txtR_Click();

    // Browser choice panel
    void Option1_Click();
    void Option2_Click();
    void Check2_Click();

    // Homepage link
    void Label14_MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint position);
    void Label14_MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint position);
    void Label14_Click();

    // Made by the constructor, once; never replaced.
    TabControl* SSTab1 = nullptr;
    // "Главная"
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    ClickLabel* Label4 = nullptr;
    ClickLabel* Label5 = nullptr;
    ClickLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label15 = nullptr;
    LimitedLineEdit* txtK = nullptr;
    LimitedLineEdit* txtS = nullptr;
    LimitedLineEdit* txtR = nullptr;
    // "Опции"
    QCheckBox* Check1 = nullptr;
    QRadioButton* Option1 = nullptr;
    QCheckBox* Check2 = nullptr;
    LimitedLineEdit* Text1 = nullptr;
    QRadioButton* Option2 = nullptr;
    LimitedLineEdit* Text2 = nullptr;
    // "Информация"
    QLabel* lblVer = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label13 = nullptr;
    ClickLabel* Label14 = nullptr;
    PictureBox* Picture1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void connectHandlers();
    // Names the window's fields for screen readers by the captions in front of
    // them, and presents each label that the user clicks in the role it was made
    // with: a button, or the homepage link. Run once the controls exist, before
    // the window shows; in accessibility.cpp.
    void describeForScreenReaders();

    // A conversion rule: the amount's text, the rate's text and the locale in, the result's text out.
    using ConversionRule = QString (*)(const QString&, const QString&, const QLocale&);
    // Converts what `from` shows at txtK's rate into `to`, as Label4 and Label5 do.
    void convert(ConversionRule rule, const LimitedLineEdit* from, LimitedLineEdit* to);

    Platform& m_platform;
    Module1 m_module;
    bool m_unloaded = false;
    std::optional<QString> m_unloadFailure;
};

// The browser panel's controls as the values that the browser rules take.
BrowserPanel browserPanel(const Form1& form);

} // namespace miv
