#include "limitedlineedit.h"

#include <QApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QValidator>
#include <algorithm>

namespace miv {
namespace {

    // Refuses an edit of the user's (typing, a paste, a drop) that would put more
    // into the field than the limit leaves room for: typing stops at the limit
    // key by key, and a paste that does not fit is refused whole, since a number
    // cut short is another number. Text that the program sets passes whole:
    // setting text empties the undo history, and an edit of the user's never does.
    class TypingLimit final : public QValidator
    {
    public:
        explicit TypingLimit(LimitedLineEdit* field)
            : QValidator(field)
            , m_field(field)
            , m_shown(field->text())
        {
            connect(field, &QLineEdit::textChanged, this, [this](const QString& text) { m_shown = text; });
        }

        State validate(QString& input, int& pos) const override
        {
            const int limit = m_field->typingLimit();
            if (limit <= 0 || input.size() <= limit || !m_field->isUndoAvailable())
                return Acceptable;
            // The edit replaced old[prefix, old.size() - suffix) with input[prefix, end);
            // the cursor stands at the end of what came in, which tells where that is
            // even among repeated characters.
            const QString& old = m_shown;
            qsizetype end = pos;
            qsizetype suffix = input.size() - end;
            if (end < 0 || suffix < 0 || suffix > old.size()
                || QStringView(old).right(suffix) != QStringView(input).right(suffix)) {
                suffix = 0;
                while (suffix < old.size() && suffix < input.size()
                       && old[old.size() - 1 - suffix] == input[input.size() - 1 - suffix])
                    ++suffix;
                end = input.size() - suffix;
            }
            qsizetype prefix = 0;
            const qsizetype prefixEnd = std::min(end, old.size() - suffix);
            while (prefix < prefixEnd && old[prefix] == input[prefix])
                ++prefix;
            const qsizetype room = std::max<qsizetype>(0, limit - prefix - suffix);
            return end - prefix <= room ? Acceptable : Invalid;
        }

    private:
        const LimitedLineEdit* const m_field;
        QString m_shown; // the text before the change being validated
    };

} // namespace

// QLineEdit's own maxLength would also cut the text that the program sets.
LimitedLineEdit::LimitedLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setValidator(new TypingLimit(this));
}

void LimitedLineEdit::mouseReleaseEvent(QMouseEvent* event)
{
    QLineEdit::mouseReleaseEvent(event);
    // The other buttons open the context menu or paste; they do not click.
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

void LimitedLineEdit::inputMethodEvent(QInputMethodEvent* event)
{
    if (!event->commitString().isEmpty())
        ++m_commits;
    m_preedit = event->preeditString();
    // A commit is the user's typing, which stops at the limit: what fits goes in.
    // Whole, it would be refused by the limit and the whole composition lost.
    const QString commit = event->commitString();
    const qsizetype room = m_limit > 0 ? roomForCommit(*event) : commit.size();
    if (commit.size() <= room) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    QString fits = commit.left(room);
    if (!fits.isEmpty() && fits.back().isHighSurrogate())
        fits.chop(1);
    QInputMethodEvent cut(event->preeditString(), event->attributes());
    cut.setCommitString(fits, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&cut);
    event->setAccepted(cut.isAccepted());
}

qsizetype LimitedLineEdit::roomForCommit(const QInputMethodEvent& event) const
{
    // The commit replaces the selection, and then the range the event names round the cursor.
    qsizetype kept = text().size() - selectedText().size();
    if (event.replacementLength() > 0) {
        const qsizetype cursor = hasSelectedText() ? selectionStart() : cursorPosition();
        const qsizetype start = std::clamp<qsizetype>(cursor + event.replacementStart(), 0, kept);
        kept -= std::min<qsizetype>(event.replacementLength(), kept - start);
    }
    return std::max<qsizetype>(0, m_limit - kept);
}

void LimitedLineEdit::commitPreedit()
{
    if (m_preedit.isEmpty())
        return;
    const QString shown = m_preedit;
    const int commits = m_commits;
    // fcitx5 commits its composition when reset, and leaves it in place on
    // QInputMethod::commit(). Reset also tells any input method that the
    // composition is over, so that it does not commit the same text later.
    if (hasFocus())
        QGuiApplication::inputMethod()->reset();
    if (m_commits != commits)
        return;
    // The input method dropped the composition, or there is none that owns it:
    // what the field showed is committed as the input method would have.
    QInputMethodEvent commit;
    commit.setCommitString(shown);
    QCoreApplication::sendEvent(this, &commit);
}

void commitTypingInProgress()
{
    if (auto* field = qobject_cast<LimitedLineEdit*>(QApplication::focusWidget()))
        field->commitPreedit();
}

} // namespace miv
