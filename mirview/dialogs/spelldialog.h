// The interactive spelling check's dialog on screen (template 29760): the text being checked with
// the unknown word marked, the word, the checker's suggestions and the replacement, and the
// answers Replace, Replace All, Ignore, Ignore All, Add to Dictionary and Cancel (which stops the
// check). It works on the checker's record. User-interface thread only.
#pragma once

#include <QDialog>

struct SpellDialogRecord;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class CSpellDialog : public QDialog {
public:
    // Control ids (object names).
    static constexpr int kContextId = 2976;
    static constexpr int kWordId = 2977;
    static constexpr int kReplacementId = 2978;
    static constexpr int kSuggestionsId = 2979;
    static constexpr int kIgnoreId = 2980;
    static constexpr int kIgnoreAllId = 2981;
    static constexpr int kAddId = 2982;
    static constexpr int kReplaceId = 2983;
    static constexpr int kReplaceAllId = 2984;
    static constexpr int kCancelId = 2;

    explicit CSpellDialog(SpellDialogRecord& record, QWidget* parent = nullptr);

private:
    void Answer(int action);

    SpellDialogRecord& m_record;
    QLineEdit* m_replacement = nullptr;
    QListWidget* m_suggestions = nullptr;
    QPushButton* m_replace = nullptr;
    QPushButton* m_replaceAll = nullptr;
};

// Registers the on-screen dialog with the dialog runner (start-up).
void RegisterSpellDialog();
