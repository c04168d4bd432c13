/*
 * Binds three dictionaries on demand and connects them to the text at the caret. A command first
 * loads its kind, then fills the shared m_word from its argument or from the caret. The two
 * outside libraries are called through function pointers, while the thesaurus is read in-process
 * and walked with first/next calls. A thesaurus choice goes back into the document through
 * ReplaceWordAtCaret. A Japanese answer stays in m_japaneseText until InsertDictionaryText decodes
 * it.
 */
#include "doctools/diclibrary.h"

#include <cstdio>

#include <mythes.hxx>

#include <QApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include "app/appservices.h"
#include "app/helperlib.h"
#include "automation/tcif.h"
#include "caret/caret.h"
#include "dialogs/synonymdlg.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/zelop.h"
#include "framework/codepage.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "model/line.h"
#include "view/zelview.h"

namespace {

// Message numbers for failed loads. kNoThesaurus reports a missing folder, kNoThesaurusFile a
// missing or unreadable idx or dat file.
constexpr unsigned kNoEnglish = 9661;
constexpr unsigned kJapaneseEntries = 9662;
constexpr unsigned kNoJapanese = 9663;
constexpr unsigned kNoThesaurusFile = 9664;
constexpr unsigned kNoThesaurus = 9667;
// The system's thesaurus data: US English (no Korean data is packaged).
constexpr const char* kThesaurusFolder = "/usr/share/mythes";
constexpr const char* kThesaurusName = "th_en_US_v2";
// The dictionary set the Japanese library opens.
constexpr const char16_t* kJapaneseSet = u"mirdic";

void ShowMessage(unsigned id) { ShowResourceMessage(id, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION); }

// A word of the data without its tag: "ample (similar term)" is "ample".
QString PlainWord(const char* text)
{
    QString word = QString::fromUtf8(text);
    static const QRegularExpression kTag(QStringLiteral("\\s*\\((similar|related|antonym|generic|derived)[^)]*\\)\\s*$"));
    word.remove(kTag);
    return word.trimmed();
}

// Needs the raw text of the data, because PlainWord strips the very tag tested here.
bool IsAntonym(const char* text) { return QByteArray(text).endsWith("(antonym)"); }

using EngInit = intptr_t (*)(void* owner);
using EngGetHwnd = intptr_t (*)();
using EngFind = int (*)(void* window, const char* word);
using EngExit = void (*)();
using JapDicGet = int (*)(void* window, uint16_t* buffer, const char* word, int mode);
using JapDicClose = void (*)(intptr_t handle);
using JapDicInit = int (*)(const char16_t* folder, const char16_t* set, int command);
using JapGetDicHandle = intptr_t (*)();

} // namespace

// Functions found in the two outside libraries. Unloading does not clear these pointers, so test
// the loaded bit before calling through them.
struct CDicLibrary::EntryPoints {
    EngInit init = nullptr;
    EngGetHwnd getHwnd = nullptr;
    EngFind find = nullptr;
    EngExit exit = nullptr;
    JapDicGet dicGet = nullptr;
    JapDicClose dicClose = nullptr;
    JapDicInit dicInit = nullptr;
    JapGetDicHandle getDicHandle = nullptr;
};

// One meaning of the looked-up word: its category text, its words and its opposites.
struct ThesMeaning {
    QString category;
    QStringList words;
    QStringList antonyms;
};

// State of one lookup. The meanings last until the next GetFirstCategory, and the synonyms are the
// list picked by the last GetFirstSynonym. Each list has its own cursor, so synonyms can be read
// between two categories.
struct CDicLibrary::Thesaurus {
    std::unique_ptr<MyThes> data;
    std::vector<ThesMeaning> meanings;
    size_t nextCategory = 0;
    QStringList synonyms;
    int nextSynonym = 0;
};

CDicLibrary::CDicLibrary() : m_thesaurusFolder(QString::fromLatin1(kThesaurusFolder)), m_entries(std::make_unique<EntryPoints>()) {}

// Defined here, where EntryPoints and Thesaurus are complete types, as their unique_ptr members
// require.
CDicLibrary::~CDicLibrary() { Unload(); }

CDicLibrary& DicLibrary()
{
    static CDicLibrary library;
    return library;
}

// The thesaurus and the Japanese library return at once when bound. English always goes through
// LoadEnglish, because its window may have to be created again.
bool CDicLibrary::Load(QWidget* owner, int kind)
{
    switch (kind) {
    case kThesaurus: return IsLoaded(kind) || LoadThesaurus();
    case kJapanese: return IsLoaded(kind) || LoadJapanese();
    case kEnglish: return LoadEnglish(owner);
    default: return false;
    }
}

bool CDicLibrary::LoadThesaurus()
{
    const QString folder = m_thesaurusFolder.endsWith(u'/') ? m_thesaurusFolder : m_thesaurusFolder + u'/';
    const QString idx = folder + QLatin1String(kThesaurusName) + QStringLiteral(".idx");
    const QString dat = folder + QLatin1String(kThesaurusName) + QStringLiteral(".dat");
    if (!QFileInfo(folder).isDir()) {
        ShowMessage(kNoThesaurus);
        return false;
    }
    // The session opens once the folder exists and goes back to -1 if the data files then fail.
    m_session = 1;
    if (!QFileInfo(idx).isFile() || !QFileInfo(dat).isFile()) {
        ShowMessage(kNoThesaurusFile);
        m_session = -1;
        return false;
    }
    auto thes = std::make_unique<Thesaurus>();
    thes->data = std::make_unique<MyThes>(QFile::encodeName(idx).constData(), QFile::encodeName(dat).constData());
    // MyThes reports no error from its constructor; a null encoding is the sign that the files
    // could not be read. m_thes is set only after this check.
    if (!thes->data->get_th_encoding()) {
        ShowMessage(kNoThesaurusFile);
        m_session = -1;
        return false;
    }
    m_thes = std::move(thes);
    m_thesaurus = 1;
    m_loaded |= 4;
    return true;
}

bool CDicLibrary::LoadEnglish(QWidget* owner)
{
    EntryPoints& e = *m_entries;
    // An already bound library is asked for its window again, and Init runs once more if there is
    // none. Failure on this path returns false without a message.
    if (IsLoaded(kEnglish)) {
        m_englishHandle = e.getHwnd();
        if (!m_englishHandle) {
            e.init(owner);
            m_englishHandle = e.getHwnd();
        }
        return m_englishHandle != 0;
    }
    void* module = LoadHelperLibrary(QStringLiteral("engdic"));
    if (module) {
        e.init = reinterpret_cast<EngInit>(HelperLibrarySymbol(module, "Init"));
        e.getHwnd = reinterpret_cast<EngGetHwnd>(HelperLibrarySymbol(module, "GetHwnd"));
        e.find = reinterpret_cast<EngFind>(HelperLibrarySymbol(module, "Find"));
        e.exit = reinterpret_cast<EngExit>(HelperLibrarySymbol(module, "Exit"));
        // Init is called only when all four functions were found. If it returns 0, GetHwnd is
        // asked for the window instead.
        if (e.init && e.getHwnd && e.find && e.exit) {
            m_englishHandle = e.init(owner);
            if (!m_englishHandle)
                m_englishHandle = e.getHwnd();
        }
    }
    if (!module || !m_englishHandle) {
        if (module)
            FreeHelperLibrary(module);
        ShowMessage(kNoEnglish);
        return false;
    }
    m_englishModule = module;
    m_loaded |= 1;
    return true;
}

bool CDicLibrary::LoadJapanese()
{
    void* module = LoadHelperLibrary(QStringLiteral("japdic"));
    if (!module) {
        ShowMessage(kNoJapanese);
        return false;
    }
    EntryPoints& e = *m_entries;
    e.dicGet = reinterpret_cast<JapDicGet>(HelperLibrarySymbol(module, "TB_DicGet"));
    e.dicClose = reinterpret_cast<JapDicClose>(HelperLibrarySymbol(module, "TB_DicClose"));
    e.dicInit = reinterpret_cast<JapDicInit>(HelperLibrarySymbol(module, "TB_DicInit"));
    e.getDicHandle = reinterpret_cast<JapGetDicHandle>(HelperLibrarySymbol(module, "TB_GetDicHandle"));
    // All four functions are required. With one missing, the library is released before any member
    // of the binding changes.
    if (!e.dicGet || !e.dicClose || !e.dicInit || !e.getDicHandle) {
        FreeHelperLibrary(module);
        ShowMessage(kJapaneseEntries);
        return false;
    }
    m_japaneseModule = module;
    // 0x4000 bytes give 8192 zeroed 16-bit units, so the text reads as empty until the first
    // answer arrives.
    m_japaneseText.assign(kBufferBytes / 2, 0);
    const QString folder = QFileInfo(HelperLibraryPath(QStringLiteral("japdic"))).absolutePath();
    e.dicInit(reinterpret_cast<const char16_t*>(folder.utf16()), kJapaneseSet, 5122);
    m_loaded |= 2;
    return true;
}

void CDicLibrary::UnloadJapanese()
{
    // TB_DicClose lives in the library, so it must run before the library is freed. Emptying the
    // text also makes InsertDictionaryText return false from then on.
    if (m_japaneseModule) {
        m_entries->dicClose(m_japaneseHandle);
        FreeHelperLibrary(m_japaneseModule);
    }
    m_japaneseModule = nullptr;
    m_japaneseText.clear();
    m_japaneseHandle = 0;
    m_loaded &= uint8_t(~2);
}

void CDicLibrary::Unload()
{
    if (m_englishModule) {
        // Exit must be called while its library is still mapped.
        m_entries->exit();
        FreeHelperLibrary(m_englishModule);
        m_englishModule = nullptr;
    }
    m_loaded &= uint8_t(~1);
    UnloadJapanese();
    m_thes.reset();
    m_thesaurus = -1;
    m_session = -1;
    m_loaded &= uint8_t(~4);
}

// Passes m_word on in the ANSI code page. An empty word reaches the English library as a null
// pointer but the Japanese one as an empty string. For Japanese, true means the word was handed
// over, even if no handle turned up.
bool CDicLibrary::Lookup(QWidget* window, int kind)
{
    const QByteArray word = fw::UnicodeToAnsi(m_word);
    EntryPoints& e = *m_entries;
    if (kind == kEnglish && IsLoaded(kEnglish)) {
        e.find(window, word.isEmpty() ? nullptr : word.constData());
        return true;
    }
    if (kind != kJapanese || !IsLoaded(kJapanese))
        return false;
    e.dicGet(window, m_japaneseText.data(), word.constData(), 1);
    m_japaneseHandle = 0;
    // Processing events lets the dictionary's window come up, but it can also run code that
    // unloads the library. The loaded bit is therefore tested before each call to getDicHandle and
    // once more after the loop.
    for (int round = 0; round < 100 && IsLoaded(kJapanese); ++round) {
        if ((m_japaneseHandle = e.getDicHandle()) != 0)
            break;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (!IsLoaded(kJapanese))
        m_japaneseHandle = 0;
    return true;
}

// Copies the whole MyThes result into meanings, then returns the first through GetNextCategory.
// The copy is needed because CleanUpAfterLookup frees the entries. A word without entries leaves
// the list empty and gives 0.
int CDicLibrary::GetFirstCategory(const QString& word, QString& out)
{
    if (!m_thes)
        return 0;
    m_thes->meanings.clear();
    m_thes->nextCategory = 0;
    const QByteArray text = word.toUtf8();
    mentry* entries = nullptr;
    const int count = m_thes->data->Lookup(text.constData(), int(text.size()), &entries);
    for (int i = 0; i < count; ++i) {
        ThesMeaning m;
        m.category = PlainWord(entries[i].defn).left(kCategoryLimit);
        for (int k = 0; k < entries[i].count; ++k) {
            const QString w = PlainWord(entries[i].psyns[k]).left(kSynonymLimit);
            if (w.isEmpty())
                continue;
            if (IsAntonym(entries[i].psyns[k]))
                m.antonyms.append(w);
            else if (!m.words.contains(w))
                m.words.append(w);
        }
        // Two meanings cut to the same text stay apart.
        QString key = m.category;
        // Category text is the key GetFirstSynonym searches by, so it must be unique. A second
        // meaning with the same 31 characters keeps 27 of them and gains " (2)", which makes 31
        // again; a third tries (2), then (3).
        for (int n = 2; std::any_of(m_thes->meanings.begin(), m_thes->meanings.end(),
                                    [&](const ThesMeaning& o) { return o.category == key; });
             ++n)
            key = m.category.left(kCategoryLimit - 4) + QStringLiteral(" (%1)").arg(n);
        m.category = key;
        m_thes->meanings.push_back(std::move(m));
    }
    if (count > 0)
        m_thes->data->CleanUpAfterLookup(&entries, count);
    return GetNextCategory(out);
}

int CDicLibrary::GetNextCategory(QString& out)
{
    if (!m_thes || m_thes->nextCategory >= m_thes->meanings.size())
        return 0;
    out = m_thes->meanings[m_thes->nextCategory++].category;
    return 1;
}

// Returns a key, not a word: the category with a leading \x01. Passing that key to GetFirstSynonym
// lists the opposites. Gives 0 when the meaning has none.
int CDicLibrary::GetCategoryAntonym(const QString& category, QString& out)
{
    if (!m_thes)
        return 0;
    for (const ThesMeaning& m : m_thes->meanings)
        if (m.category == category && !m.antonyms.isEmpty()) {
            // The opposite of a meaning is kept under a name no meaning has.
            out = QStringLiteral("\x01") + category;
            return 1;
        }
    return 0;
}

// A leading \x01 selects the antonyms of the category that follows it. The old list is cleared
// first, so an unknown category gives 0 rather than earlier words.
int CDicLibrary::GetFirstSynonym(const QString& category, QString& out)
{
    if (!m_thes)
        return 0;
    m_thes->synonyms.clear();
    m_thes->nextSynonym = 0;
    const bool opposite = category.startsWith(u'\x01');
    const QString name = opposite ? category.mid(1) : category;
    for (const ThesMeaning& m : m_thes->meanings)
        if (m.category == name)
            m_thes->synonyms = opposite ? m.antonyms : m.words;
    return GetNextSynonym(out);
}

int CDicLibrary::GetNextSynonym(QString& out)
{
    if (!m_thes || m_thes->nextSynonym >= m_thes->synonyms.size())
        return 0;
    out = m_thes->synonyms[m_thes->nextSynonym++];
    return 1;
}

// ---- the view's side ----

namespace {

bool HasTextCaret(const TCCaret* caret)
{
    return caret && caret->m_line && (caret->m_mode == TCCaret::kText || caret->m_mode == TCCaret::kBlock);
}

// A missing node, a word break, an object or a marked character ends the word on either side.
bool EndsWord(const TCCharNode* n, CZelDoc* doc)
{
    return !n || TCCharNode::IsWordBreak(n, false) || n->IsObject() || n->IsMarked(doc);
}

} // namespace

// Grows a range from the caret in both directions and leaves it selected as a block, which is what
// ReplaceWordAtCaret later replaces. m_word is cleared first, so a failure does not leave the
// previous word behind.
bool GetWordAtCaret(CZelView& view)
{
    CDicLibrary& lib = DicLibrary();
    lib.m_word.clear();
    CZelDoc* doc = view.GetDocument();
    TCCaret* caret = doc ? doc->m_caret : nullptr;
    if (!HasTextCaret(caret))
        return false;
    TCLine* line = caret->m_line;
    // The index is limited to the line's length before nodes are read. In "see ample text" with
    // the caret at 6, start moves back to 4 and end forward to 9.
    int start = std::min<int>(caret->m_index, line->GetCharCount());
    int end = start;
    while (start > 0 && !EndsWord(line->GetCharNode(uint16_t(start - 1)), doc))
        --start;
    while (end < line->GetCharCount() && !EndsWord(line->GetCharNode(uint16_t(end)), doc))
        ++end;
    // With a boundary on both sides there is no word, and caret and selection stay as they were.
    if (start == end)
        return false;
    caret->HideCaret();
    caret->SetAnchor(line, start);
    caret->SetPosition(line, end, TCCaret::kBlock);
    caret->ShowCaret();
    view.InvalidateDocRect(nullptr, true);
    QString word;
    // Only the copied text stops at 80 characters; the selection still covers the whole word.
    // Nodes that are not text are skipped.
    for (int i = start; i < end && word.size() < CDicLibrary::kWordLimit; ++i)
        if (const TCCharNode* n = line->GetCharNode(uint16_t(i)); n && n->IsText())
            word.append(QChar(char16_t(n->value & 0xFFFF)));
    lib.m_word = word;
    return !word.isEmpty();
}

bool ReplaceWordAtCaret(CZelView& view, const QString& word)
{
    CZelDoc* doc = view.GetDocument();
    if (!doc || word.isEmpty() || !HasTextCaret(doc->m_caret) || (doc->m_flags & CZelDoc::kReadOnly))
        return false;
    return TC_IF::Program().ReplaceString(int32_t(doc->GetSerial()), word) != 0;
}

// Loading comes first, so a dictionary that cannot be bound leaves the selection alone. A given
// word skips GetWordAtCaret and so selects nothing. The result tells that the kind was bound, not
// that a word was found or replaced.
bool OnDictionaryCommand(CZelView& view, int kind, const QString* given)
{
    CDicLibrary& lib = DicLibrary();
    if (!lib.Load(&view, kind))
        return false;
    if (given && !given->isEmpty())
        lib.m_word = *given;
    else
        GetWordAtCaret(view);
    if (kind != CDicLibrary::kThesaurus) {
        lib.Lookup(&view, kind);
    } else if (ScreenAvailable()) {
        CSynonymDlg dialog(&lib, &view);
        if (dialog.exec() == QDialog::Accepted)
            ReplaceWordAtCaret(view, dialog.m_word);
    }
    return true;
}

// Decodes the answer into one string and inserts it with a single ReplaceString call. Returns
// false for a read-only document, no text caret, or an empty answer.
bool InsertDictionaryText(CZelView& view)
{
    CDicLibrary& lib = DicLibrary();
    CZelDoc* doc = view.GetDocument();
    if (!doc || (doc->m_flags & CZelDoc::kReadOnly) || !HasTextCaret(doc->m_caret))
        return false;
    if (lib.m_japaneseText.empty() || lib.m_japaneseText.front() == 0)
        return false;
    // The answer comes one byte a unit: shift-out (14) and shift-in (15) bracket two-byte JIS
    // codes; outside them the bytes are of the ANSI code page.
    QString text;
    // ANSI bytes are collected and converted as a run, so a character of two bytes is not split.
    // The run is flushed at each shift byte, which keeps the text in order.
    QByteArray ansi;
    bool jis = false;
    const std::vector<uint16_t>& units = lib.m_japaneseText;
    for (size_t i = 0; i < units.size() && units[i]; ++i) {
        const uint8_t byte = uint8_t(units[i] & 0xFF);
        if (byte == 14 || byte == 15) {
            text += fw::AnsiToUnicode(ansi);
            ansi.clear();
            jis = byte == 14;
            continue;
        }
        if (!jis) {
            ansi.append(char(byte));
            continue;
        }
        // A code cut off after its first byte ends the loop, and the text decoded so far is still
        // inserted.
        if (i + 1 >= units.size() || !units[i + 1])
            break;
        const uint8_t second = uint8_t(units[++i] & 0xFF);
        // A JIS X 0208 code is its EUC-JP form less the high bits.
        const char euc[] = {char(byte | 0x80), char(second | 0x80)};
        QStringDecoder decoder("EUC-JP", QStringDecoder::Flag::Stateless);
        const QString c = decoder.isValid() ? decoder.decode(QByteArrayView(euc, 2)) : QString();
        // A code that does not decode to exactly one valid character becomes a space, so the rest
        // of the answer is kept.
        text += c.size() == 1 && c[0] != QChar::ReplacementCharacter ? c : QStringLiteral(" ");
    }
    // Adds the ANSI run that no shift byte has closed.
    text += fw::AnsiToUnicode(ansi);
    return !text.isEmpty() && TC_IF::Program().ReplaceString(int32_t(doc->GetSerial()), text) != 0;
}
