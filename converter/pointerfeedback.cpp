#include "controls.h"
#include "form1.h"

namespace miv {
namespace {

    const QColor pressed(255, 0, 0);
    const QColor underPointer(0, 0, 255);
    const QColor idle(0, 0, 0);

    // Selects from the start, up to the end of a shorter text.
    void selectFromStart(LimitedLineEdit* field, int length)
    {
        field->setSelection(0, std::min<int>(length, int(field->text().size())));
    }

} // namespace

void Form1::Label4_MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) { setTextColour(Label4, pressed); }

void Form1::Label4_MouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, QPoint)
{
    setTextColour(Label4, underPointer);
    setTextColour(Label5, idle);
}

void Form1::Label5_MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) { setTextColour(Label5, pressed); }

void Form1::Label5_MouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, QPoint)
{
    setTextColour(Label5, underPointer);
    setTextColour(Label4, idle);
}

void Form1::Label6_MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) { setTextColour(Label6, pressed); }

void Form1::SSTab1_MouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, QPoint)
{
    setTextColour(Label4, idle);
    setTextColour(Label5, idle);
}

void Form1::txtK_Click() { selectFromStart(txtK, 5); }

void Form1::txtS_Click() { selectFromStart(txtS, 9); }

void Form1::txtR_Click() { selectFromStart(txtR, 9); }

} // namespace miv
