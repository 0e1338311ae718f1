#include "colours.h"
#include "controls.h"
#include "form1.h"

namespace miv {
namespace {

    // Selects from the start, up to the end of a shorter text.
    void selectFromStart(LimitedLineEdit* field, int length)
    {
        field->setSelection(0, std::min<int>(length, int(field->text().size())));
    }

} // namespace

void Form1::Label4_MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint)
{
    setTextColour(Label4, colours::pressed);
}

void Form1::Label4_MouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, QPoint)
{
    setTextColour(Label4, colours::underPointer);
    setTextColour(Label5, colours::idle);
}

void Form1::Label5_MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint)
{
    setTextColour(Label5, colours::pressed);
}

void Form1::Label5_MouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, QPoint)
{
    setTextColour(Label5, colours::underPointer);
    setTextColour(Label4, colours::idle);
}

void Form1::Label6_MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint)
{
    setTextColour(Label6, colours::pressed);
}

void Form1::SSTab1_MouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, QPoint)
{
    setTextColour(Label4, colours::idle);
    setTextColour(Label5, colours::idle);
}

void Form1::txtK_Click() { selectFromStart(txtK, 5); }

void Form1::txtS_Click() { selectFromStart(txtS, 9); }

void Form1::txtR_Click() { selectFromStart(txtR, 9); }

} // namespace miv
