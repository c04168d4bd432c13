/*
 * Lets the user choose a Hanja spelling for a Hangul word and keep a list of their own words. The
 * exported functions at the end open the dictionaries, build an input, run the dialog and turn its
 * outcome into return codes and output buffers. Run sets up the widgets, fills the list and enters
 * the modal loop; the list box reports row changes to OnSelectChange, which keeps the result and
 * the meaning field in step. New words and edited meanings wait as flags on the list items until
 * done or the destructor calls StoreUserWords.
 */
#include "sinoconv/worddialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMoveEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "framework/prompt.h"
#include "sinoconv/chardialog.h"
#include "sinoconv/codesets.h"
#include "sinoconv/dicttable.h"
#include "sinoconv/hanjafonts.h"
#include "sinoconv/lookup.h"
#include "sinoconv/module.h"
#include "sinoconv/wordparts.h"

namespace sino {

namespace {

// Kept while the library is loaded: where the dialog was last.
QRect g_lastRect;
// Limits the recording of positions in moveEvent to the time between Initialize and done.
bool g_dialogOpen = false;

// The id, written as text, becomes the object name, and the find lambdas look the buttons up by
// it.
QPushButton* Button(QWidget* parent, int id, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::number(id));
    return b;
}

int Stop(unsigned id)
{
    return ShowMessage(SatString(id), SatString(13), fw::MB_OK | fw::MB_ICONSTOP);
}

// A spelling's external codes in a code string: KS X 1001 codes and extended internal codes.
std::u16string CodeStringOf(const HanjaCodeList& list)
{
    std::u16string codes;
    for (const HanjaCode& c : list.Codes()) {
        uint16_t code = 0;
        // Kind 0 yields a character that still needs its KS code; the other kinds are passed on as
        // they come.
        const int kind = c.ToExternal(true, &code);
        codes += char16_t(kind == 0 ? CharToKsCode(code) : code);
    }
    return codes;
}

} // namespace

HanjaWordDialog::HanjaWordDialog(const Input& input, HanjaWordTable* words, UserWordTable* userWords, QWidget* parent)
    : QDialog(parent), m_input(input), m_words(words), m_userWords(userWords), m_option(input.option),
      m_check(input.check), m_entryMode(input.entryMode), m_automatic(input.automatic)
{
    setObjectName(QString::number(kTemplate));
    setWindowTitle(SatString(kTemplate));
    m_list = new HanjaListBox(this);
    m_list->setObjectName(QString::number(kList));
    m_list->setMinimumSize(240, 240);
    m_meaning = new QLineEdit(this);
    m_meaning->setObjectName(QString::number(kMeaning));
    m_key = new QLabel(this);
    m_key->setObjectName(QString::number(kKey));
    m_checkBox = new QCheckBox(SatString(kCheck), this);
    m_checkBox->setObjectName(QString::number(kCheck));
    m_radio1 = new QRadioButton(SatString(kOption1), this);
    m_radio1->setObjectName(QString::number(kOption1));
    m_radio2 = new QRadioButton(SatString(kOption2), this);
    m_radio2->setObjectName(QString::number(kOption2));

    m_buttons = new QGridLayout;
    // Two columns: the right one holds what entry mode swaps in.
    const int ids[3][2] = {{fw::IDOK, kAdd}, {kClose, kDelete}, {kPreset, kRespell}};
    // IDOK takes its caption from kOkLabel, while the other ids double as the ids of their
    // captions.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            m_buttons->addWidget(Button(this, ids[r][c], SatString(ids[r][c] == fw::IDOK ? unsigned(kOkLabel) : unsigned(ids[r][c]))), r, c);

    auto* left = new QVBoxLayout;
    left->addWidget(m_key);
    left->addWidget(m_list, 1);
    auto* meaningRow = new QHBoxLayout;
    meaningRow->addWidget(new QLabel(SatString(kMeaningLabel), this));
    meaningRow->addWidget(m_meaning, 1);
    left->addLayout(meaningRow);
    auto* right = new QVBoxLayout;
    right->addLayout(m_buttons);
    right->addWidget(m_radio1);
    right->addWidget(m_radio2);
    right->addWidget(m_checkBox);
    right->addStretch();
    auto* all = new QHBoxLayout(this);
    all->addLayout(left, 1);
    all->addLayout(right);

    const auto find = [this](int id) { return findChild<QPushButton*>(QString::number(id)); };
    connect(find(fw::IDOK), &QPushButton::clicked, this, &QDialog::accept);
    // Close and preset go straight to done, past accept, so the check box and radios are not read
    // and no spelling counts as chosen.
    connect(find(kClose), &QPushButton::clicked, this, [this] { done(kClosed); });
    connect(find(kPreset), &QPushButton::clicked, this, [this] { done(kPresetResult); });
    connect(find(kAdd), &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(find(kDelete), &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(find(kRespell), &QPushButton::clicked, this, [this] { OnRespell(); });
    m_list->onSelectChange = [this](int index, int state, HanjaWordItem* item) { OnSelectChange(index, state, item); };
    // A double click acts as OK, but not in entry mode, where OK is disabled too.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
        if (!m_entryMode && m_itemSelected)
            accept();
    });
}

HanjaWordDialog::~HanjaWordDialog()
{
    // The list is a child widget and outlives this destructor body, so its callback into the
    // dialog is cut first. Storing here does nothing if done has already stored.
    m_list->onSelectChange = nullptr;
    StoreUserWords();
}

void HanjaWordDialog::SwapButtons(QPushButton* a, QPushButton* b)
{
    // Both cells are read before either button is removed, since a removed widget has no position.
    // With a at (0,0) and b at (0,1), a ends at (0,1) and b at (0,0). The spans are read only
    // because the call returns them.
    int ra, ca, rs, cs, rb, cb;
    m_buttons->getItemPosition(m_buttons->indexOf(a), &ra, &ca, &rs, &cs);
    m_buttons->getItemPosition(m_buttons->indexOf(b), &rb, &cb, &rs, &cs);
    m_buttons->removeWidget(a);
    m_buttons->removeWidget(b);
    m_buttons->addWidget(a, rb, cb);
    m_buttons->addWidget(b, ra, ca);
}

void HanjaWordDialog::Initialize()
{
    m_initialized = true;
    m_checkBox->setChecked(m_check != 0);
    m_checkBox->setEnabled(m_input.hasCheck);
    // A rectangle without width or height means that no position has been recorded yet, and Qt
    // then places the dialog.
    if (g_lastRect.width() > 0 && g_lastRect.height() > 0)
        move(g_lastRect.topLeft());
    g_dialogOpen = true;
    // In automatic mode the entered word is offered for choosing straight afterwards, so OK, close
    // and preset keep their usual places.
    if (m_entryMode && !m_automatic) {
        setWindowTitle(SatString(8));
        const auto find = [this](int id) { return findChild<QPushButton*>(QString::number(id)); };
        SwapButtons(find(fw::IDOK), find(kAdd));
        SwapButtons(find(kClose), find(kDelete));
        SwapButtons(find(kPreset), find(kRespell));
    }
    m_result.Clear();
    // Option -1 switches the radios off; 0 leaves them enabled with neither checked.
    m_radio1->setEnabled(m_option != -1);
    m_radio2->setEnabled(m_option != -1);
    m_radio1->setChecked(m_option == 1);
    m_radio2->setChecked(m_option == 2);
    m_itemSelected = false;
    m_chosen = false;
    m_selected = 0;
    Module& m = TheModule();
    // Must be settled before UpdateButtons, which reads it. One read-only table is enough to lock
    // the editing of user words.
    m_userEditLocked = (m_words && m_words->IsReadOnly()) || (m_userWords && m_userWords->IsReadOnly())
                       || m.userDictionaryElsewhere;
    UpdateButtons();
    Fill();
}

void HanjaWordDialog::Fill()
{
    // The list has one of three sources: a word entered now through OnAdd, rows handed in by the
    // caller, or a search of both tables. The rows path does not call ResetWordResults, because it
    // reads the meaning, kind and frequency of its rows from m.results.
    Module& m = TheModule();
    const QString word = m_input.word;
    const auto offer = [this](std::unique_ptr<HanjaWordItem> item) {
        // Spellings of more than ten syllables are not handed on.
        if (item->Count() > kMaxSyllables)
            return;
        m_list->AddItem(std::move(item));
    };
    if (m_entryMode) {
        ResetWordResults();
        OnAdd();
    } else if (m_input.rows) {
        const int length = int(word.size());
        // The row number also indexes m.results, so it is held below kResultRows whatever rowCount
        // says.
        for (int r = 0; r < m_input.rowCount && r < kResultRows; ++r) {
            // Rows lie end to end: with a width of 5, row 2 starts at code 10.
            const uint16_t* row = m_input.rows + size_t(r) * size_t(m_input.rowWidth);
            int n = 0;
            // A spelling ends at the word's length, the row's width or a zero code, whichever
            // comes first. For a word of 3 in rows of 5, at most 3 codes are taken; a zero at
            // index 1 leaves one. The bounds are tested before the code is read.
            while (n < length && n < m_input.rowWidth && row[n])
                ++n;
            auto item = std::make_unique<HanjaWordItem>();
            if (!item->FromExternal(row, n))
                continue;
            item->key = word;
            item->meaning = m.results[size_t(r)].meaning;
            item->kind = m.results[size_t(r)].kind;
            item->frequency = m.results[size_t(r)].frequency;
            offer(std::move(item));
        }
    } else {
        ResetWordResults();
        // Each table's spellings of the word, as far as they build.
        const auto offerRows = [&](auto* table, int kind, auto build) {
            if (!table || !table->IsOpen())
                return;
            ForEachWordRow(*table, word, [&] {
                auto item = std::make_unique<HanjaWordItem>();
                if (build(*item, table->hanja)) {
                    item->kind = kind;
                    item->meaning = table->meaning;
                    item->key = table->key;
                    item->frequency = table->frequency;
                    offer(std::move(item));
                }
                return true;
            });
        };
        offerRows(m_words, HanjaWordItem::kWordTable, [](HanjaWordItem& i, const QString& t) { return i.FromHanjaText(t); });
        offerRows(m_userWords, HanjaWordItem::kUserWord, [](HanjaWordItem& i, const QString& t) { return i.FromHex(t); });
    }
    // AddItem gives no notice, so this selection is what first fills the result and the meaning
    // field.
    if (m_list->Count() > 0)
        m_list->Select(0);
    UpdateButtons();
}

int HanjaWordDialog::Run()
{
    Initialize();
    // OnAdd clears the entry flag in automatic mode, so both flags are tested. If the entry was
    // cancelled or refused, no window opens, but done must still run to clear g_dialogOpen. A
    // plain selection with no spellings does open, and the user can add one.
    if (m_list->Count() == 0 && (m_entryMode || m_automatic)) {
        done(kPresetResult);
        return kPresetResult;
    }
    return exec();
}

void HanjaWordDialog::OnSelectChange(int index, int state, HanjaWordItem* item)
{
    if (!item)
        return;
    // State 0 reports the item being left, and it arrives before the notice for the new one. The
    // typed meaning is thus saved before setText below overwrites it.
    if (state == 0) {
        LeaveItem(item);
        return;
    }
    m_selected = index;
    // The result follows the selection, not the OK button; callers must ask Chosen() whether it
    // counts.
    m_result.Clear();
    const std::vector<HanjaCode>& codes = item->Codes();
    std::vector<uint16_t> values;
    for (size_t i = 0; i < codes.size() && i < size_t(kMaxSyllables); ++i)
        values.push_back(codes[i].Value());
    m_result.FromValues(values.data(), int(values.size()));
    m_itemSelected = true;
    m_meaning->setText(item->meaning);
    UpdateButtons();
    m_key->setText(item->key);
}

void HanjaWordDialog::LeaveItem(HanjaWordItem* item)
{
    // Only user words take a new meaning, and only a real difference sets the flag, so just
    // looking at a word causes no write. The table itself is updated in StoreUserWords.
    if (item && (item->kind & HanjaWordItem::kUserWord) && m_meaning->text() != item->meaning) {
        item->meaning = m_meaning->text();
        item->kind |= HanjaWordItem::kMeaningEdited;
    }
}

void HanjaWordDialog::UpdateButtons()
{
    const auto find = [this](int id) { return findChild<QWidget*>(QString::number(id)); };
    // The order matters: buttons are first enabled by whether the list has items, and the later
    // steps only take away, by item, by mode and last by the lock. Moving the lock up would let
    // the item step enable delete and re-spell again.
    const bool items = m_list->Count() > 0;
    const bool radios = items && m_option != -1;
    for (int id : {int(kRespell), int(kDelete), fw::IDOK})
        find(id)->setEnabled(items);
    m_radio1->setEnabled(radios);
    m_radio2->setEnabled(radios);
    if (items) {
        const HanjaWordItem* item = m_list->Item(m_list->currentRow());
        // Words of the word table cannot be changed, and neither can user words while the meaning
        // file is unavailable.
        const bool fixed = !item || (item->kind & HanjaWordItem::kWordTable) || (m_words && !m_words->MeaningFileAvailable());
        find(kDelete)->setEnabled(!fixed);
        find(kRespell)->setEnabled(!fixed);
        m_meaning->setReadOnly(fixed);
    }
    if (m_entryMode) {
        find(fw::IDOK)->setEnabled(false);
        find(kPreset)->setEnabled(false);
        m_radio1->setEnabled(false);
        m_radio2->setEnabled(false);
    } else if (!m_input.preset) {
        find(kPreset)->setEnabled(false);
    }
    // Another process holds the user dictionary, or it cannot be written: no user word changes.
    if (m_userEditLocked)
        for (int id : {int(kAdd), int(kDelete), int(kRespell)})
            find(id)->setEnabled(false);
}

bool HanjaWordDialog::FindUserRow(const QString& hex)
{
    if (!m_userWords || !m_userWords->IsOpen())
        return false;
    // Leaves the table positioned on the row found, which callers then read, rewrite or delete.
    // The field is compared after the seek, so only the full spelling counts as a hit.
    m_userWords->SelectTag("T_Hanja");
    return m_userWords->Seek(hex, false) && m_userWords->hanja == hex;
}

bool HanjaWordDialog::SpellingExists(const HanjaCodeList& spelling, bool inList) const
{
    // Each table is asked in its own form. A spelling that has no KS text skips the word table,
    // which is searched by code page 949 text.
    QByteArray ks;
    if (m_words && m_words->IsOpen() && spelling.ToKsText(&ks, 1 << 16)) {
        const QString text = DecodeText(ks, 949);
        m_words->SelectTag("T_Hanja");
        if (m_words->Seek(text, false) && m_words->hanja == text)
            return true;
    }
    const QString hex = spelling.ToHex();
    if (m_userWords && m_userWords->IsOpen()) {
        m_userWords->SelectTag("T_Hanja");
        if (m_userWords->Seek(hex, false) && m_userWords->hanja == hex)
            return true;
    }
    // Words added since the dialog opened are not in the table yet, so only the list can reveal
    // them.
    if (inList)
        for (int i = 0; i < m_list->Count(); ++i)
            if (m_list->Item(i)->ToHex() == hex)
                return true;
    return false;
}

void HanjaWordDialog::OnAdd()
{
    // The list is not visible while Fill runs, which tells that call from a button press. At that
    // point it is still empty and need not be searched.
    const bool fromButton = m_initialized && m_list->isVisible();
    // Cleared before the entry dialog is built: without entry mode it takes the word as given and
    // goes straight to choosing the characters.
    if (m_automatic)
        m_entryMode = false;
    HanjaCodeList spelling;
    HanjaWordEntryDialog entry(m_input.word, &spelling, m_entryMode, this);
    switch (entry.Run()) {
    case HanjaWordEntryDialog::kSuccess: {
        if (SpellingExists(spelling, fromButton)) {
            Stop(9);
            break;
        }
        auto item = std::make_unique<HanjaWordItem>();
        spelling.CopyTo(*item);
        // kNew marks the word for appending when the dialog closes.
        item->kind = HanjaWordItem::kUserWord | HanjaWordItem::kNew;
        item->key = entry.Word();
        // AddItem sorts by falling frequency, so 0 puts the word behind those that have been used.
        item->frequency = 0;
        const int at = m_list->AddItem(std::move(item));
        m_list->Select(at);
        break;
    }
    case HanjaWordEntryDialog::kTooShort: Stop(10); break;
    case HanjaWordEntryDialog::kNoHanja: Stop(11); break;
    default: break;
    }
    UpdateButtons();
}

void HanjaWordDialog::OnRespell()
{
    HanjaWordItem* current = m_list->Item(m_list->currentRow());
    if (!current)
        return;
    const int index = m_list->currentRow();
    // In entry mode the word belongs to the item, as the input may have come without one.
    const QString word = m_entryMode ? current->key.trimmed() : m_input.word;
    HanjaCodeList spelling;
    HanjaWordEntryDialog entry(word, &spelling, false, this);
    if (entry.Run() != HanjaWordEntryDialog::kSuccess) {
        LeaveItem(current);
        return;
    }
    const QString hex = spelling.ToHex();
    for (int i = 0; i < m_list->Count(); ++i)
        if (m_list->Item(i)->ToHex() == hex) {
            Stop(9);
            return;
        }
    // Looked up by the old spelling while the current item still exists; ReplaceItem destroys it.
    // A new word has no row yet, keeps its kNew flag through the copied kind, and is stored later
    // with the new spelling.
    const bool stored = FindUserRow(current->ToHex());
    auto item = std::make_unique<HanjaWordItem>();
    spelling.CopyTo(*item);
    item->key = word;
    item->kind = current->kind;
    // The meaning stays with the word whatever its spelling.
    item->meaning = current->meaning;
    if (stored) {
        // Reading the record first keeps its other fields when it is written back.
        m_userWords->ReadRecord(true);
        m_userWords->hanja = hex;
        m_userWords->WriteRecord();
    }
    m_list->ReplaceItem(index, std::move(item));
    // ReplaceItem gives no notice; selecting the same row again does, and so brings the new
    // spelling into m_result.
    m_list->Select(index);
    LeaveItem(m_list->Item(index));
}

void HanjaWordDialog::OnDelete()
{
    const int index = m_list->currentRow();
    HanjaWordItem* current = m_list->Item(index);
    if (!current)
        return;
    // A word not yet stored has no row to find and only leaves the list.
    if (FindUserRow(current->ToHex()) && m_userWords->DeleteRecord())
        m_userWords->Pack();
    m_list->DeleteItem(index);
    if (m_list->Count() == 0) {
        // Without this, the spelling just deleted would still count as selected.
        m_itemSelected = false;
        UpdateButtons();
        return;
    }
    // The next item moves up into the gap; after deleting index 4 of 5, min(4, 3) picks the new
    // last one.
    m_list->Select(std::min(index, m_list->Count() - 1));
}

void HanjaWordDialog::accept()
{
    m_check = m_checkBox->isChecked() ? 1 : 0;
    m_option = m_radio1->isChecked() ? 1 : m_radio2->isChecked() ? 2 : 0;
    const HanjaWordItem* item = m_list->Item(m_list->currentRow());
    if (item && m_itemSelected) {
        m_chosen = true;
        const bool userWord = item->kind & HanjaWordItem::kUserWord;
        QString text;
        // RaiseWord gets the spelling in the form its table is searched by: hex for user words,
        // text for the word table. If there is no KS text, the choice stands but no priority is
        // raised.
        if (userWord) {
            text = item->ToHex();
        } else {
            QByteArray ks;
            if (item->ToKsText(&ks, 1 << 16))
                text = DecodeText(ks, 949);
        }
        if (!text.isEmpty())
            RaiseWord(item->key, text, !userWord, userWord);
    }
    // Ends in the overridden done, which stores the user words.
    QDialog::accept();
}

void HanjaWordDialog::done(int result)
{
    g_dialogOpen = false;
    // The current item gets no leaving notice on closing, so its edited meaning is collected here,
    // before the items are stored.
    if (HanjaWordItem* item = m_list->Item(m_list->currentRow()))
        LeaveItem(item);
    StoreUserWords();
    QDialog::done(result);
}

void HanjaWordDialog::moveEvent(QMoveEvent* event)
{
    if (g_dialogOpen)
        g_lastRect = frameGeometry();
    QDialog::moveEvent(event);
}

void HanjaWordDialog::StoreUserWords()
{
    if (m_stored || !m_userWords || !m_userWords->IsOpen())
        return;
    // Set before the loop, so the second call, from the destructor, cannot append the new words
    // twice.
    m_stored = true;
    for (int i = 0; i < m_list->Count(); ++i) {
        HanjaWordItem* item = m_list->Item(i);
        // Tested before kMeaningEdited, as a new word can carry both flags and has no row to find;
        // appending writes its meaning as well. An item whose row cannot be added or found is
        // skipped, and the rest go on.
        if (item->kind & HanjaWordItem::kNew) {
            if (!m_userWords->AppendBlank())
                continue;
            m_userWords->key = item->key.trimmed();
            m_userWords->hanja = item->ToHex();
            m_userWords->meaning = item->meaning;
            m_userWords->frequency = 0;
            m_userWords->WriteRecord();
        } else if (item->kind & HanjaWordItem::kMeaningEdited) {
            if (!FindUserRow(item->ToHex()))
                continue;
            m_userWords->ReadRecord(true);
            m_userWords->meaning = item->meaning;
            m_userWords->WriteRecord();
        }
    }
}

// ---- Exports

int HJWSelDlg(const uint16_t* word, uint16_t* out, int* option, const uint16_t* rows, int rowWidth, int rowCount,
              int mode, int* check)
{
    // Only word and out are required. A null option turns the radios off, a null check disables
    // the check box, and null rows lead to a table search.
    if (!word || !out)
        return 3;
    if (!OpenHanjaDictionaries()) {
        out[0] = 0;
        return 3;
    }
    Module& m = TheModule();
    HanjaWordDialog::Input input;
    input.word = CodeStringToText(word);
    input.option = option ? *option : -1;
    input.rows = rows;
    input.rowWidth = rowWidth;
    input.rowCount = rows ? rowCount : 0;
    // A nonzero mode has the user spell the word first and then offers the result in the normal
    // layout.
    input.entryMode = input.automatic = mode != 0;
    input.hasCheck = check != nullptr;
    input.check = check ? *check : 0;
    HanjaWordDialog dialog(input, m.words.get(), m.userWords.get(), HostMainWindow());
    const int result = dialog.Run();
    // Caller values change only on OK; on other results out becomes an empty string.
    if (check && result == fw::IDOK)
        *check = dialog.Check();
    if (result == fw::IDOK && dialog.Chosen()) {
        const std::u16string codes = CodeStringOf(dialog.Result());
        // The highest index written is kWordOutputCodes, 130, so a buffer of 131 codes always
        // suffices.
        const size_t n = std::min<size_t>(codes.size(), kWordOutputCodes);
        std::copy(codes.begin(), codes.begin() + ptrdiff_t(n), out);
        out[n] = 0;
        if (option)
            *option = dialog.Option();
    } else {
        out[0] = 0;
    }
    return result;
}

int HGWInDlg(const QString& word, int mode)
{
    if (!OpenHanjaDictionaries())
        return 3;
    // Mode 1 only shows a message. Mode 2 starts the entry with the given word, and other modes
    // start it blank.
    if (mode == 1) {
        ShowMessage(SatString(18), SatString(13), fw::MB_OK | fw::MB_ICONINFORMATION);
        return 3;
    }
    Module& m = TheModule();
    HanjaWordDialog::Input input;
    input.word = mode == 2 ? word : QString();
    input.entryMode = true;
    HanjaWordDialog dialog(input, m.words.get(), m.userWords.get(), HostMainWindow());
    return dialog.Run();
}

int HJCSelDlg(char16_t syllable, char16_t* out, int options)
{
    if (!out || !IsHanguel(syllable))
        return 0;
    *out = 0;
    if (!OpenHanjaDictionaries())
        return 0;
    HanjaCharDialog dialog(HostMainWindow());
    // Bit 0 of options suppresses the message and opens the dialog even without candidates.
    if (!dialog.PrepareCandidates(QString(QChar(syllable))) && !(options & 1)) {
        ShowMessage(SatString(12), SatString(13), fw::MB_OK | fw::MB_ICONERROR);
        return 0;
    }
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    uint16_t code = 0;
    if (!dialog.GetChosen(&code, false))
        return 0;
    *out = code;
    return 1;
}

} // namespace sino
