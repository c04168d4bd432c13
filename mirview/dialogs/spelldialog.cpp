/*
 * Shows one word of a checked text in its context and returns the user's answer through the
 * SpellDialogRecord it was given. The constructor builds and connects everything; five buttons and
 * a double click on a suggestion end in Answer, which fills the record and accepts. Cancel rejects
 * and leaves the record as it was. The replacement edit is the centre: picking a suggestion writes
 * into it, its text switches the two replace buttons, and Answer reads it.
 */
#include "dialogs/spelldialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/appservices.h"
#include "dialogs/idbutton.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "spell/spellengine.h"

namespace {

// Characters of context shown on each side of the word.
constexpr int kContext = 60;

// The dialog's texts: title, captions, buttons (Cancel is the print sheet's too).
constexpr unsigned kTitle = 22266, kWordCaption = 22267, kReplacementCaption = 22268, kSuggestionsCaption = 22269,
                   kIgnore = 22270, kIgnoreAll = 22271, kAdd = 22272, kReplace = 22273, kReplaceAll = 22274,
                   kCancel = 22099;
QString Text(unsigned id) { return fw::LoadResourceString(id); }

// Cuts the text into the part before the word, the word and the part after it, and sets the word
// in bold red. With 200 characters, start 100 and length 5, it shows 40 up to 165 with an ellipsis
// at both ends.
QString ContextHtml(const SpellDialogRecord& r)
{
    // Both values are forced into the text, start first because the room left for length depends
    // on it: with 10 characters, start 8 and length 5 become 8 and 2.
    const int start = std::clamp(r.start, 0, int(r.text.size()));
    const int length = std::clamp(r.length, 0, int(r.text.size()) - start);
    const int from = std::max(0, start - kContext);
    const int to = std::min(int(r.text.size()), start + length + kContext);
    // Line breaks are CR LF in the checked text: one blank each here.
    const auto plain = [&](int a, int b) {
        // Cut before replacing, since the positions count CR LF as two characters. Each piece is
        // escaped by itself, so angle brackets in the text show as typed while the tags added
        // below still work.
        return r.text.mid(a, b - a).replace(QStringLiteral("\r\n"), QStringLiteral(" ")).toHtmlEscaped();
    };
    return (from > 0 ? QStringLiteral("…") : QString()) + plain(from, start)
        + QStringLiteral("<b><font color=\"#c00000\">") + plain(start, start + length) + QStringLiteral("</font></b>")
        + plain(start + length, to) + (to < r.text.size() ? QStringLiteral("…") : QString());
}


} // namespace

// The record is kept by reference and must outlive the dialog.
CSpellDialog::CSpellDialog(SpellDialogRecord& record, QWidget* parent) : QDialog(parent), m_record(record)
{
    setObjectName(QString::number(SpellDialogRecord::kTemplate));
    setWindowTitle(Text(kTitle));
    auto* layout = new QGridLayout(this);

    auto* context = new QLabel(ContextHtml(record), this);
    context->setObjectName(QString::number(kContextId));
    context->setTextFormat(Qt::RichText);
    context->setWordWrap(true);
    context->setFrameShape(QFrame::StyledPanel);
    context->setMinimumWidth(360);
    auto* wordCaption = new QLabel(Text(kWordCaption), this);
    auto* word = new QLabel(record.word, this);
    word->setObjectName(QString::number(kWordId));
    auto* replacementCaption = new QLabel(Text(kReplacementCaption), this);
    // Without a proposed replacement the edit starts with the word itself, ready to be corrected
    // by hand.
    m_replacement = new QLineEdit(record.replacement.isEmpty() ? record.word : record.replacement, this);
    replacementCaption->setBuddy(m_replacement);
    m_replacement->setObjectName(QString::number(kReplacementId));
    auto* suggestionsCaption = new QLabel(Text(kSuggestionsCaption), this);
    m_suggestions = new QListWidget(this);
    suggestionsCaption->setBuddy(m_suggestions);
    m_suggestions->setObjectName(QString::number(kSuggestionsId));
    m_suggestions->addItems(record.suggestions);
    // Marks the suggestion that equals the edit's text, case included; with no match indexOf gives
    // -1 and no row is set.
    if (const int row = int(record.suggestions.indexOf(m_replacement->text())); row >= 0) {
        const QSignalBlocker block(m_suggestions);
        m_suggestions->setCurrentRow(row);
    }

    auto* buttons = new QVBoxLayout;
    auto* ignore = IdButton(this, Text(kIgnore), kIgnoreId);
    auto* ignoreAll = IdButton(this, Text(kIgnoreAll), kIgnoreAllId);
    auto* add = IdButton(this, Text(kAdd), kAddId);
    m_replace = IdButton(this, Text(kReplace), kReplaceId);
    m_replaceAll = IdButton(this, Text(kReplaceAll), kReplaceAllId);
    auto* cancel = IdButton(this, Text(kCancel), kCancelId);
    for (QPushButton* b : {ignore, ignoreAll, add, m_replace, m_replaceAll})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(cancel);
    // Enter in the edit presses Replace, which does nothing while the button is disabled.
    m_replace->setDefault(true);

    layout->addWidget(context, 0, 0, 1, 2);
    layout->addWidget(wordCaption, 1, 0);
    layout->addWidget(word, 1, 1);
    layout->addWidget(replacementCaption, 2, 0);
    layout->addWidget(m_replacement, 2, 1);
    layout->addWidget(suggestionsCaption, 3, 0, Qt::AlignTop);
    layout->addWidget(m_suggestions, 3, 1);
    layout->addLayout(buttons, 0, 2, 4, 1);

    // A replacement is only offered when it says something.
    const auto updateButtons = [this] {
        const bool some = !m_replacement->text().isEmpty();
        m_replace->setEnabled(some);
        m_replaceAll->setEnabled(some);
    };
    // Called once by hand, because the edit got its first text before the connection below
    // existed.
    updateButtons();
    connect(m_replacement, &QLineEdit::textChanged, this, updateButtons);
    connect(m_suggestions, &QListWidget::currentTextChanged, this, [this](const QString& text) {
        // The text is empty when no row is current; passing that on would wipe what the user
        // typed.
        if (!text.isEmpty())
            m_replacement->setText(text);
    });
    // The row itself is not handed over: Answer reads the edit, which was filled when the row
    // became current.
    connect(m_suggestions, &QListWidget::itemDoubleClicked, this, [this] { Answer(int(SpellDialogRecord::Action::Replace)); });
    connect(ignore, &QPushButton::clicked, this, [this] { Answer(int(SpellDialogRecord::Action::Ignore)); });
    connect(ignoreAll, &QPushButton::clicked, this, [this] { Answer(int(SpellDialogRecord::Action::IgnoreAll)); });
    connect(add, &QPushButton::clicked, this, [this] { Answer(int(SpellDialogRecord::Action::AddToDictionary)); });
    connect(m_replace, &QPushButton::clicked, this, [this] { Answer(int(SpellDialogRecord::Action::Replace)); });
    connect(m_replaceAll, &QPushButton::clicked, this, [this] { Answer(int(SpellDialogRecord::Action::ReplaceAll)); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The edit's text is stored with every action, Ignore included, so a caller has to look at the
// action before using the replacement. The record is complete before accept closes the dialog.
void CSpellDialog::Answer(int action)
{
    m_record.action = SpellDialogRecord::Action(action);
    m_record.replacement = m_replacement->text();
    accept();
}

// Without a screen the answer is Cancel and the record stays unchanged, just as when the user
// cancels.
void RegisterSpellDialog()
{
    fw::ui::RegisterDialog<SpellDialogRecord>(SpellDialogRecord::kTemplate, [](SpellDialogRecord& record) {
        if (!ScreenAvailable())
            return int(fw::IDCANCEL);
        CSpellDialog dialog(record);
        return dialog.exec() == QDialog::Accepted ? int(fw::IDOK) : int(fw::IDCANCEL);
    });
}
