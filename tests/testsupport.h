#pragma once

// Helpers that several tests of the window need alike, beside those of coresupport.h.

#include "checkvalue.h"
#include "clicklabel.h"
#include "coresupport.h"
#include "form1.h"
#include "limitedlineedit.h"
#include "picturebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <limits>
#include <type_traits>

namespace miv::test {

// The browser panel as the user sees it: its values, and which controls are enabled.
struct PanelSnapshot
{
    bool option1 = true;
    int check2 = 0;
    bool check2Enabled = true;
    QString text1;
    bool text1Enabled = false;
    QString text2;
    bool text2Enabled = false;

    friend bool operator==(const PanelSnapshot&, const PanelSnapshot&) = default;

    static PanelSnapshot of(const Form1& form)
    {
        return {form.Option1->isChecked(), checkValue(form.Check2), form.Check2->isEnabled(), form.Text1->text(),
                form.Text1->isEnabled(),   form.Text2->text(),      form.Text2->isEnabled()};
    }

    // Paths of a megabyte would drown the rest of a failure message.
    QString toString() const
    {
        const auto cut
            = [](const QString& text) { return text.size() > 60 ? text.left(60) + QStringLiteral("…") : text; };
        const auto disabled = [](bool enabled) { return enabled ? QString() : QStringLiteral(" disabled"); };
        return QStringLiteral("Option%1, Check2 %2%3, Text1 \"%4\"%5, Text2 \"%6\"%7")
            .arg(option1 ? 1 : 2)
            .arg(check2)
            .arg(disabled(check2Enabled), cut(text1), disabled(text1Enabled), cut(text2), disabled(text2Enabled));
    }
};

// Where a click on a check box or option button lands: its indicator, which
// the button always counts as part of itself, unlike the empty space right of its caption.
inline QPoint indicatorCentre(QAbstractButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const auto element
        = qobject_cast<QRadioButton*>(button) ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator;
    return button->style()->subElementRect(element, &option, button).center();
}

inline void clickIndicator(QAbstractButton* button, Qt::MouseButton mouseButton = Qt::LeftButton)
{
    QTest::mouseClick(button, mouseButton, {}, indicatorCentre(button));
}

// Closes the modal boxes that the code under test opens, from a timer, each once
// it is the active modal widget, after letting the test look at it: a message
// box by its OK button as a user would, any other dialog by rejecting it. Only
// `limit` boxes are closed; a further one stays open for the test to notice.
template <typename Box = QMessageBox> class ModalCloser final : public QObject
{
    static_assert(std::is_base_of_v<QDialog, Box>);

public:
    using Look = std::function<void(Box&)>;

    explicit ModalCloser(Look look = {}, int limit = std::numeric_limits<int>::max())
        : m_look(std::move(look))
        , m_limit(limit)
    {
        QObject::connect(&m_timer, &QTimer::timeout, this, &ModalCloser::closeActiveBox);
        m_timer.start(10);
    }

    Q_DISABLE_COPY_MOVE(ModalCloser)

    int closed() const { return m_closed; }

private:
    void closeActiveBox()
    {
        auto* box = qobject_cast<Box*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (++m_closed >= m_limit)
            m_timer.stop();
        if (m_look)
            m_look(*box);
        if constexpr (std::is_base_of_v<QMessageBox, Box>) {
            if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
                QTest::mouseClick(ok, Qt::LeftButton);
                return;
            }
        }
        box->reject();
    }

    Look m_look;
    int m_limit;
    int m_closed = 0;
    QTimer m_timer;
};

} // namespace miv::test

Q_DECLARE_METATYPE(miv::test::PanelSnapshot)

namespace QTest {
template <> inline char* toString(const miv::test::PanelSnapshot& panel)
{
    return qstrdup(panel.toString().toUtf8().constData());
}
} // namespace QTest
