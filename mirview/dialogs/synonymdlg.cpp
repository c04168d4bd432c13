/*
 * Lets the user browse a thesaurus and pick a replacement word. LookUp fills the meanings from the
 * library and then calls FillWords, which lists the words of the chosen meaning; selecting one of
 * those copies it into the entry field, and that change in turn updates m_entry and enables
 * Replace. The picked word is left in m_word for the caller, which holds the library's word until
 * then. LookUp and FillWords use the library without a null test, so exec refuses to run when
 * there is none.
 */
#include "dialogs/synonymdlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "doctools/diclibrary.h"
#include "framework/strings.h"

namespace {

constexpr unsigned kTitle = 24410;
constexpr unsigned kEntryLabel = 24411;
constexpr unsigned kLookedUpLabel = 24412;
constexpr unsigned kMeaningsLabel = 24413;
constexpr unsigned kSynonymsText = 24414;
constexpr unsigned kAntonymsText = 24415;
constexpr unsigned kReplaceText = 24416;
constexpr unsigned kLookUpText = 24417;
constexpr unsigned kCloseText = 24418;
constexpr unsigned kAntonymCaption = 9668;
constexpr unsigned kSynonymCaption = 9669;

template <class W>
W* Named(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

} // namespace

CSynonymDlg::CSynonymDlg(CDicLibrary* library, QWidget* parent) : QDialog(parent), m_library(library)
{
    setObjectName(QString::number(kTemplateId));
    setWindowTitle(fw::LoadResourceString(kTitle));
    auto* grid = new QGridLayout(this);
    m_entryEdit = Named(new QLineEdit(this), kEntry);
    m_lookedUp = Named(new QLabel(this), kLookedUp);
    m_categoryList = Named(new QListWidget(this), kCategories);
    m_categoryLabel = Named(new QLabel(this), kCategory);
    m_synonymRadio = Named(new QRadioButton(fw::LoadResourceString(kSynonymsText), this), kSynonyms);
    m_antonymRadio = Named(new QRadioButton(fw::LoadResourceString(kAntonymsText), this), kAntonyms);
    m_wordsCaption = Named(new QLabel(fw::LoadResourceString(kSynonymCaption), this), kWordsCaption);
    m_wordList = Named(new QListWidget(this), kWords);
    m_replace = Named(new QPushButton(fw::LoadResourceString(kReplaceText), this), kReplace);
    auto* lookUp = new QPushButton(fw::LoadResourceString(kLookUpText), this);
    lookUp->setObjectName(QStringLiteral("1"));
    auto* close = new QPushButton(fw::LoadResourceString(kCloseText), this);
    close->setObjectName(QStringLiteral("2"));
    // An auto-default button would take Enter for itself; without that the key reaches
    // keyPressEvent and starts a look-up even when a button has the focus.
    for (QPushButton* b : {m_replace, lookUp, close})
        b->setAutoDefault(false);

    grid->addWidget(new QLabel(fw::LoadResourceString(kLookedUpLabel), this), 0, 0);
    grid->addWidget(m_lookedUp, 0, 1);
    grid->addWidget(new QLabel(fw::LoadResourceString(kEntryLabel), this), 0, 2);
    grid->addWidget(m_entryEdit, 0, 3);
    grid->addWidget(new QLabel(fw::LoadResourceString(kMeaningsLabel), this), 1, 0, 1, 2);
    grid->addWidget(m_wordsCaption, 1, 2, 1, 2);
    grid->addWidget(m_categoryList, 2, 0, 1, 2);
    grid->addWidget(m_wordList, 2, 2, 1, 2);
    grid->addWidget(m_categoryLabel, 3, 0, 1, 2);
    grid->addWidget(m_synonymRadio, 3, 2);
    grid->addWidget(m_antonymRadio, 3, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_replace);
    buttons->addWidget(lookUp);
    buttons->addWidget(close);
    grid->addLayout(buttons, 4, 0, 1, 4);

    connect(lookUp, &QPushButton::clicked, this, &CSynonymDlg::LookUp);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_categoryList, &QListWidget::currentRowChanged, this, [this] { FillWords(); });
    connect(m_wordList, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (!item)
            return;
        QString text = item->text();
        // The mark that FillWords puts before an antonym is for display only: ">cold" goes into
        // the entry as "cold".
        if (text.startsWith(u'>'))
            text.remove(0, 1);
        m_entryEdit->setText(text);
    });
    connect(m_wordList, &QListWidget::itemDoubleClicked, this, [this] {
        // Read from the entry, where the selection has already put the word without its mark.
        m_word = m_entryEdit->text();
        accept();
    });
    connect(m_antonymRadio, &QRadioButton::clicked, this, [this] {
        m_antonymMode = 1;
        m_wordsCaption->setText(fw::LoadResourceString(kAntonymCaption));
        FillWords();
    });
    connect(m_synonymRadio, &QRadioButton::clicked, this, [this] {
        m_antonymMode = 0;
        m_wordsCaption->setText(fw::LoadResourceString(kSynonymCaption));
        FillWords();
    });
    connect(m_entryEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_entry = text;
        m_replace->setEnabled(!text.isEmpty());
    });
    connect(m_replace, &QPushButton::clicked, this, [this] {
        m_word = m_entryEdit->text();
        accept();
    });

    if (m_library) {
        m_word = m_library->m_word;
        // The radio buttons react to clicked, which setChecked does not emit, so this choice does
        // not fill the word list before a word has been looked up.
        m_synonymRadio->setChecked(true);
        m_replace->setEnabled(false);
        m_lookedUp->setText(m_word);
        m_entryEdit->setText(m_word);
        // Setting the entry has just enabled Replace through textChanged, so it is switched off
        // again; it comes on once the look-up below puts a found word into the entry.
        m_replace->setEnabled(false);
        LookUp();
    }
}

int CSynonymDlg::exec()
{
    if (!m_library)
        return 0;
    return QDialog::exec();
}

void CSynonymDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter looks the entry up instead of ending the dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        LookUp();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CSynonymDlg::LookUp()
{
    const QString entry = m_entryEdit->text();
    // An empty entry repeats the look-up for the word shown last; if that is empty too, both lists
    // stay as they are.
    if (!entry.isEmpty())
        m_lookedUp->setText(entry.toLower());
    const QString word = m_lookedUp->text();
    if (word.isEmpty())
        return;
    // Filling the list would otherwise raise currentRowChanged and run FillWords, with library
    // calls of its own, in the middle of the walk through the categories. The one call at the end
    // replaces it.
    m_categoryList->blockSignals(true);
    m_categoryList->clear();
    QString category;
    if (m_library->GetFirstCategory(word, category) > 0) {
        do
            m_categoryList->addItem(category.left(CDicLibrary::kCategoryLimit));
        while (m_library->GetNextCategory(category) > 0);
    } else {
        // This row becomes current like a real meaning, so FillWords takes it as a category and
        // asks the library for its words.
        m_categoryList->addItem(QStringLiteral("[no words]"));
    }
    m_categoryList->setCurrentRow(0);
    m_categoryList->blockSignals(false);
    FillWords();
}

void CSynonymDlg::FillWords()
{
    m_wordList->clear();
    QListWidgetItem* current = m_categoryList->currentItem();
    if (!current)
        return;
    // The row's text is the key for the next query, cut to the same limit as when it was added.
    m_category = current->text().left(CDicLibrary::kCategoryLimit);
    m_categoryLabel->setText(m_category);
    const bool antonyms = m_antonymRadio->isChecked();
    QString category = m_category;
    if (antonyms) {
        QString opposite;
        // Without an opposite category the word list stays empty, and the entry keeps its text.
        if (m_library->GetCategoryAntonym(category, opposite) <= 0)
            return;
        // Antonyms are listed as the synonyms of the opposite category, so the loop below serves
        // both modes.
        category = opposite;
    }
    QString word;
    if (m_library->GetFirstSynonym(category, word) > 0) {
        do
            m_wordList->addItem((antonyms ? QStringLiteral(">") : QString()) + word.left(CDicLibrary::kSynonymLimit));
        while (m_library->GetNextSynonym(word) > 0);
    }
    // Selecting the first row writes it into the entry, over the word typed for the look-up.
    if (m_wordList->count())
        m_wordList->setCurrentRow(0);
}
