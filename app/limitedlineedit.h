#pragma once

#include <QLineEdit>

class QInputMethodEvent;

namespace miv {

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
    // How much of an input method's commit the typing limit leaves room for.
    qsizetype roomForCommit(const QInputMethodEvent& event) const;

    int m_limit = 0; // 0: no limit
    QString m_preedit;
    int m_commits = 0; // texts that input methods have committed into the field
};

// Commits the input method's composition in the field being edited, if any, so
// that a handler reads what the field shows. The labels that stand for buttons
// never take the focus, so a press on one would otherwise leave it composing.
void commitTypingInProgress();

} // namespace miv
