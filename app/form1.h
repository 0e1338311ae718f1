#pragma once

#include "module1.h"

#include <QCursor>
#include <QWidget>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace miv {

class ClickLabel;
class LimitedLineEdit;
class PictureBox;
class Platform;
class TabControl;
class WindowFaces;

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

    // Window
    void Form_Load();
    void Form_Unload(qint16& Cancel);
    void Label6_Click();

    // Conversions
    void Label4_Click();
    void Label5_Click();

    // Pointer feedback and field selection
    void Label4_MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint position);
    void Label4_MouseMove(Qt::MouseButtons Button, Qt::KeyboardModifiers Shift, QPoint position);
    void Label5_MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint position);
    void Label5_MouseMove(Qt::MouseButtons Button, Qt::KeyboardModifiers Shift, QPoint position);
    void Label6_MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint position);
    void SSTab1_MouseMove(Qt::MouseButtons Button, Qt::KeyboardModifiers Shift, QPoint position);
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

    TabControl* const SSTab1;
    // "Главная"
    QLabel* const Label1;
    QLabel* const Label2;
    QLabel* const Label3;
    ClickLabel* const Label4;
    ClickLabel* const Label5;
    ClickLabel* const Label6;
    QLabel* const Label7;
    QLabel* const Label8;
    QLabel* const Label15;
    LimitedLineEdit* const txtK;
    LimitedLineEdit* const txtS;
    LimitedLineEdit* const txtR;
    // "Опции"
    QCheckBox* const Check1;
    QRadioButton* const Option1;
    QCheckBox* const Check2;
    LimitedLineEdit* const Text1;
    QRadioButton* const Option2;
    LimitedLineEdit* const Text2;
    // "Информация"
    QLabel* const lblVer;
    QLabel* const Label9;
    QLabel* const Label10;
    QLabel* const Label11;
    QLabel* const Label12;
    QLabel* const Label13;
    ClickLabel* const Label14;
    PictureBox* const Picture1;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The controls are made while `faces` lives, in their installed faces.
    Form1(Platform& platform, const WindowFaces& faces);
    void connectHandlers();

    Platform& m_platform;
    Module1 m_module;
    bool m_unloaded = false;
    std::optional<QString> m_unloadFailure;
};

} // namespace miv
