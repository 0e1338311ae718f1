#include "clicklabel.h"
#include "colours.h"
#include "form1.h"
#include "limitedlineedit.h"

namespace miv {
namespace {

    // Selects from the start as much as the user may type into the field, up
    // to the end of a shorter text.
    void selectTypingRoom(LimitedLineEdit* field)
    {
        // With a typing limit of 6, "000" is selected whole, while an eight-character text has its
        // first 6 characters selected.
        field->setSelection(0, std::min<int>(field->typingLimit(), int(field->text().size())));
    }

} // namespace

void Form1::Label4_MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint)
{
    setTextColour(Label4, colours::pressed);
}

void Form1::Label4_MouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, QPoint)
{
    setTextColour(Label4, colours::underPointer);
    // The pointer can pass from one label to the other without a move over SSTab1 between them, so
    // each label also resets its neighbour.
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

void Form1::txtK_Click() { selectTypingRoom(txtK); }

void Form1::txtS_Click() { selectTypingRoom(txtS); }

void Form1::txtR_Click() { selectTypingRoom(txtR); }

} // namespace miv
