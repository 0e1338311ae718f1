#include "clicklabel.h"
#include "form1.h"
#include "limitedlineedit.h"
#include "picturebox.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QRadioButton>
#include <utility>

namespace miv {
namespace {

    // A label that the user clicks as a button or a link: named by its caption,
    // and pressed from a screen reader as by a click of the mouse.
    class ClickLabelInterface final : public QAccessibleWidget
    {
    public:
        ClickLabelInterface(ClickLabel* label, QAccessible::Role role)
            : QAccessibleWidget(label, role)
        {
        }

        QString text(QAccessible::Text kind) const override
        {
            if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
                return label()->text();
            return QAccessibleWidget::text(kind);
        }

        QStringList actionNames() const override { return QAccessibleWidget::actionNames() << pressAction(); }

        void doAction(const QString& action) override
        {
            if (action != pressAction()) {
                QAccessibleWidget::doAction(action);
                return;
            }
            if (widget()->isEnabled()) {
                commitTypingInProgress();
                emit label()->clicked();
            }
        }

    private:
        ClickLabel* label() const { return static_cast<ClickLabel*>(object()); }
    };

    QAccessibleInterface* interfaceFor(const QString& className, QObject* object)
    {
        if (className == QLatin1StringView(ClickLabel::staticMetaObject.className())) {
            auto* label = static_cast<ClickLabel*>(object);
            const QAccessible::Role role = label->accessibleRole();
            return role == QAccessible::NoRole ? nullptr : new ClickLabelInterface(label, role);
        }
        if (className == QLatin1StringView(PictureBox::staticMetaObject.className()))
            return new QAccessibleWidget(static_cast<PictureBox*>(object), QAccessible::Graphic);
        // A plain top-level QWidget would be a mere client area.
        if (className == QLatin1StringView(Form1::staticMetaObject.className()))
            return new QAccessibleWidget(static_cast<Form1*>(object), QAccessible::Window);
        return nullptr;
    }

    // Setting a label's text while the window was built already made Qt's default
    // interface for it; drop that one so that the next query asks the factory.
    void forgetEarlierInterface(QWidget* widget, QAccessible::Role role)
    {
        QAccessibleInterface* earlier = QAccessible::queryAccessibleInterface(widget);
        if (earlier && earlier->role() != role)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(earlier));
    }

    QString withoutColon(QString caption)
    {
        caption = caption.trimmed();
        if (caption.endsWith(u':'))
            caption.chop(1);
        return caption;
    }

} // namespace

void Form1::describeForScreenReaders()
{
    Form1& form = *this;
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(interfaceFor);
        return true;
    }();
    Q_UNUSED(factoryInstalled)

    for (ClickLabel* label : form.findChildren<ClickLabel*>()) {
        if (label->accessibleRole() != QAccessible::NoRole)
            forgetEarlierInterface(label, label->accessibleRole());
    }
    forgetEarlierInterface(form.Picture1, QAccessible::Graphic);
    forgetEarlierInterface(&form, QAccessible::Window);

    const std::pair<QLabel*, LimitedLineEdit*> amounts[]
        = {{form.Label1, form.txtK}, {form.Label2, form.txtS}, {form.Label3, form.txtR}};
    for (const auto& [caption, field] : amounts) {
        // The buddy also tells a screen reader which label the field is labelled by.
        caption->setBuddy(field);
        field->setAccessibleName(withoutColon(caption->text()));
        field->setAccessibleDescription(form.Label15->text());
    }
    // Each path field stands under the choice that enables it.
    form.Text1->setAccessibleName(withoutColon(form.Check2->text()));
    form.Text2->setAccessibleName(withoutColon(form.Option2->text()));
    // The picture takes the focus, so it needs a name; it illustrates the program named beside it,
    // a ruble note and a dollar coin, which the line under that name says in words.
    form.Picture1->setAccessibleName(form.Label9->text());
    form.Picture1->setAccessibleDescription(form.Label10->text());
}

} // namespace miv
