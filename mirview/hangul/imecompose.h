// TCImeComposer: the system input method's composition shown in the document at the caret. The
// composing characters stand in the text as ordinary characters, laid out like any other, and
// are replaced on every change; they are provisional (no undo record) until the input method
// commits, and the committed text goes in as typed. One composition at a time, in the view that
// has the focus. User-interface thread only.
#pragma once

#include <functional>

#include <QString>

class TCCaret;
class TCLine;
class TCZelOp;

class TCImeComposer {
public:
    // One input-method event: the committed text (may be empty), the new composition (empty when
    // it ended or was cancelled) and its cursor in characters (-1: at its end). True when the
    // document was reached.
    // The committed text goes through typeCommitted when given (the view's character dispatch),
    // else it is typed at the caret.
    bool OnInputMethod(TCZelOp& op, const QString& commit, const QString& preedit, int cursor,
        const std::function<void(const QString&)>& typeCommitted = {});
    // Forces the composition to end as shown: its text stays and becomes typed text.
    void Complete(TCZelOp& op);
    bool Composing() const { return m_length > 0; }
    int Length() const { return m_length; }
    // Forgets the composition without touching the text (its document is going).
    void Forget();

private:
    bool CanCompose(TCZelOp& op) const;
    void StartAtCaret(TCZelOp& op, bool afterResult);
    // Removes the composition text and puts the caret where it began.
    void RemoveText(TCZelOp& op);
    void InsertText(TCZelOp& op, const QString& text, int undoMode);

    // The caret the composition belongs to: another caret (another document) starts afresh.
    const TCCaret* m_caret = nullptr;
    TCLine* m_anchor = nullptr;
    int m_start = 0;
    int m_length = 0;
    // The composition text as it stands in the document.
    QString m_shown;
};

TCImeComposer& ImeComposer();
// Undo and commands that must not meet a half-composed character: the composition ends as shown.
void CompleteImeComposition(TCZelOp& op);
