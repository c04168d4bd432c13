/*
 * Holds the program's single quick corrector and its two passes over the word just typed. One pass
 * replaces it from the correction table, the other rewrites a word typed in the wrong keyboard
 * mode. Both collect the characters before the caret with their keystroke records, choose a
 * replacement, and hand it with its line, index and count to ReplaceCollectedText, which edits the
 * document, moves the caret and composes the lines again. The corrector must go through Init
 * first, which loads the table and readies the English check. Changes to the table stay in memory,
 * marked by its changed flag, until Save writes them to the user's file.
 */
#include "hangul/quickcorrector.h"

#include <algorithm>
#include <utility>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include "app/appservices.h"
#include "app/appstate.h"
#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/charnode.h"
#include "editing/zelop.h"
#include "framework/codepage.h"
#include "framework/prompt.h"
#include "hangul/koreanautomaton.h"
#include "layout/reflow.h"
#include "model/line.h"
#include "model/linelist.h"
#include "spell/spellsession.h"
#include "hangul/hangultext_p.h"

namespace {

using hangultext::NextLineOf;
using hangultext::PrevLineOf;

// Hands out the holder itself, so callers can fill, swap or empty it. It stays null until
// EnsureQuickCorrector or ExchangeQuickCorrector puts a corrector in.
std::unique_ptr<TCQuickCorrector>& Instance()
{
    static std::unique_ptr<TCQuickCorrector> corrector;
    return corrector;
}


bool IsPlainChar(const TCCharNode* n) { return n && n->kind == 0 && !(n->flags & 0x08); }

// One precomposed syllable (U+AC00 to U+D7A3) or one compatibility jamo is enough. Empty text
// gives false, so a conversion that produced nothing fails this test too.
bool IsHangulText(const QString& s)
{
    for (QChar c : s)
        if ((c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3) || IsCompatibilityJamo(c.unicode()))
            return true;
    return false;
}

} // namespace

// Without a registered converter the result is empty, which callers treat as "nothing converts".
QString ConvertThroughHanconv(const QString& text, const uint16_t* records)
{
    const auto convert = TCAppState::Instance().GetHangulConverter();
    return convert ? convert(text, records) : QString();
}

// Returned by reference so that the check can be installed by assignment. While it is empty,
// IsEnglishWord accepts whatever it is asked once the corrector is ready.
std::function<bool(const QString&)>& EnglishWordCheck()
{
    static std::function<bool(const QString&)> check;
    return check;
}

// Null before a corrector is created and again after ReleaseQuickCorrector; the holder keeps
// ownership.
TCQuickCorrector* QuickCorrector() { return Instance().get(); }

TCQuickCorrector& EnsureQuickCorrector()
{
    if (!Instance()) {
        // Stored before Init runs, so that QuickCorrector() already finds it during Init. A failed
        // Init still leaves a corrector in place, with quick correction switched off.
        Instance() = std::make_unique<TCQuickCorrector>();
        Instance()->Init();
    }
    return *Instance();
}

// Ownership of the previous corrector passes to the caller, and its table is not saved here.
// Passing null empties the holder.
std::unique_ptr<TCQuickCorrector> ExchangeQuickCorrector(std::unique_ptr<TCQuickCorrector> corrector)
{
    return std::exchange(Instance(), std::move(corrector));
}

void ReleaseQuickCorrector()
{
    // An unchanged table is not written, so a user still on the installed table gets no copy of
    // their own here.
    if (Instance() && Instance()->Table().changed)
        Instance()->Save();
    Instance().reset();
}

QString UserCorrectionTablePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/mirview/qcorrect.dat");
}

QString DefaultCorrectionTablePath() { return ProgramFolder() + QStringLiteral("data/qcorrect.dat"); }

QString PostpositionListPath() { return ProgramFolder() + QStringLiteral("data/JOSA.DAT"); }

bool TCQuickCorrector::Init()
{
    // When loading fails, neither the English check nor background spelling is started.
    if (!Load()) {
        m_table.quickCorrection = 0;
        return false;
    }
    if (m_table.autoConvert)
        StartEnglishCheck();
    // Background spelling is the table's to switch; a session that does not start switches it off.
    if (!EnableBackgroundSpelling(m_table.backgroundSpelling != 0))
        m_table.backgroundSpelling = 0;
    return true;
}

namespace {

// The table the program reads: the user's, else the one installed with the program.
QString CorrectionTablePath()
{
    const QString user = UserCorrectionTablePath();
    // The installed path is returned even if no file is there; Load tests for that case itself.
    return QFile::exists(user) ? user : DefaultCorrectionTablePath();
}

} // namespace

// Reads the setting straight from the file, so it needs no corrector and shows no message.
bool StoredBackgroundSpelling()
{
    QFile file(CorrectionTablePath());
    TCQCRT table;
    // A table that is missing or cannot be read gives the table's defaults.
    if (file.size() <= (16 << 20) && file.open(QIODevice::ReadOnly))
        table.Read(file.readAll());
    return table.backgroundSpelling != 0;
}

bool TCQuickCorrector::Load()
{
    const QString path = CorrectionTablePath();
    QFile file(path);
    if (!file.exists()) {
        // No table anywhere: the defaults are written for the user.
        ShowResourceMessage(9010, 0, fw::MB_OK);
        // Starts from a fresh table so that earlier entries do not end up in the new file. If
        // saving fails, Load fails with it and Init turns correction off.
        m_table = TCQCRT();
        return Save();
    }
    // A table is a few kilobytes; the reader checks every count against the bytes anyway.
    if (!file.open(QIODevice::ReadOnly) || file.size() > (16 << 20))
        return false;
    if (!m_table.Read(file.readAll())) {
        fw::Prompt(QStringLiteral("read error(qcorrect.dat)"), QString(), fw::MB_OK | fw::MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

// Writes to the user's path even when the table was read from the installed one. QSaveFile
// replaces the target on commit, so a failed write leaves the previous file as it was.
bool TCQuickCorrector::Save()
{
    const QString path = UserCorrectionTablePath();
    // QSaveFile does not create folders; if this fails, the open below fails and reports it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_table.Write()) < 0 || !file.commit()) {
        ShowResourceMessage(9011, 0, fw::MB_OK);
        return false;
    }
    // Cleared after a successful commit, so a failed save leaves the table still marked as
    // changed.
    m_table.changed = false;
    return true;
}

// Repeated calls do nothing. The corrector becomes ready whether or not the postposition list
// could be loaded.
void TCQuickCorrector::StartEnglishCheck()
{
    if (m_ready)
        return;
    m_josa.Load(PostpositionListPath());
    m_ready = true;
}

bool TCQuickCorrector::IsEnglishWord(const QString& word) const
{
    if (!m_ready)
        return false;
    return !EnglishWordCheck() || EnglishWordCheck()(word);
}

// Splits typed keys into an English word and a postposition: "filedptj" with the entry "dptj"
// leaves "file". The work is done on a copy, so word changes only on success, and index is to be
// used only when true is returned. If the rest is not English, no other entry is tried.
bool TCQuickCorrector::SplitJosaEnglishWord(std::string& word, int& index) const
{
    index = -1;
    std::string stripped = word;
    if (!m_josa.FindSuffix(stripped, index) || stripped.empty())
        return false;
    if (!IsEnglishWord(QString::fromStdString(stripped))) {
        index = -1;
        return false;
    }
    word = stripped;
    return true;
}

// Callers take firstLine and firstIndex as the position of text[0], and records[i] as the
// keystroke record of text[i].
bool TCQuickCorrector::CollectForPass(TCCaret& caret, int max, int words, QString& text, std::vector<uint16_t>& records,
    TCLine*& firstLine, int& firstIndex)
{
    text.clear();
    records.clear();
    std::vector<uint16_t> codes;
    // The word pass reaches back over blanks to the given one; the end-of-word pass takes one word
    // of one script.
    const int n = words > 0 ? CollectWordsBeforeCaret(&caret, codes, records, firstLine, firstIndex, max, words)
                            : CollectCharsBeforeCaret(&caret, codes, records, firstLine, firstIndex, max, false, true);
    if (n <= 0)
        return false;
    // Collected nearest first: reading order is the reverse.
    std::reverse(codes.begin(), codes.end());
    // Reversed together with the codes, or the Shift and Caps Lock bits would belong to the wrong
    // characters.
    std::reverse(records.begin(), records.end());
    text = QString(reinterpret_cast<const QChar*>(codes.data()), qsizetype(codes.size()));
    return true;
}

// Walks back from a given position, crossing line ends inside a paragraph so that a wrapped word
// is collected whole. Blanks, control breaks and nodes that are not plain characters end it.
bool TCQuickCorrector::CollectBefore(TCLine* line, int index, int max, QString& text, std::vector<uint16_t>& records,
    TCLine*& firstLine, int& firstIndex)
{
    text.clear();
    records.clear();
    if (!line)
        return false;
    index = std::clamp(index, 0, int(line->GetCharCount()));
    firstLine = line;
    firstIndex = index;
    while (text.size() <= max) {
        if (index == 0) {
            TCLine* prev = PrevLineOf(line);
            if (!prev || line->IsParagraphFirst())
                break;
            line = prev;
            index = line->GetCharCount();
            continue;
        }
        const TCCharNode* n = line->GetCharNode(uint16_t(index - 1));
        const char16_t c = char16_t(n->value);
        if (!IsPlainChar(n) || c == u' ' || c == u'\t' || c == 10 || c == 11 || c == 13 || c == 0x3000)
            break;
        text.prepend(QChar(c));
        // The upper 16 bits of a node's value are its keystroke record, the lower 16 its
        // character.
        records.insert(records.begin(), uint16_t(n->value >> 16));
        --index;
        // Moved only when a character is accepted: if the previous line ends in a blank, the
        // position stays at the start of the later line.
        firstLine = line;
        firstIndex = index;
    }
    return !text.isEmpty();
}

// The parameter after counts the characters between the replaced part and the caret. Without
// layout, the nodes are replaced and the document marked modified, but the caret is not placed and
// no line is composed.
bool TCQuickCorrector::ReplaceCollectedText(TCZelOp& op, TCLine* line, int index, int count, const QString& text, int after,
    bool layout)
{
    TCCaret* caret = op.m_caret;
    CZelDoc* doc = caret ? caret->GetDocument() : nullptr;
    if (!doc || !line || text.isEmpty() || index < 0 || index > line->GetCharCount())
        return false;
    // The new characters keep the attribute of the first replaced one.
    const TCCharNode* first = index < line->GetCharCount() ? line->GetCharNode(uint16_t(index)) : nullptr;
    const uint16_t attr = first ? first->attr : caret->GetInputAttrIndex(false);
    TCCharNodeArray nodes;
    for (QChar c : text)
        nodes.Add(MakeCharNode(c.unicode(), attr, 0, 0));
    caret->HideCaret();
    // Replacing spans lines of the paragraph when the word was wrapped: delete, then insert.
    TCLine* start = line;
    if (!ReplaceCharNodes(doc, line, index, count, &nodes, true, false))
        return false;
    if (!layout) {
        caret->SetDocumentModified(true);
        return true;
    }
    // The caret: after the new text and the characters that followed the replaced part.
    int offset = index + int(text.size()) + after;
    // The offset is counted on the lines as they stand before composing. With index 8, three new
    // characters and one after them, it is 12; on a line of 10 characters the caret goes to index
    // 2 of the next line of the paragraph.
    TCLine* l = line;
    while (l && offset > l->GetCharCount() && NextLineOf(l) && !NextLineOf(l)->IsParagraphFirst()) {
        offset -= l->GetCharCount();
        l = NextLineOf(l);
    }
    if (l)
        caret->SetPosition(l, std::min<int>(offset, l->GetCharCount()), TCCaret::kText);
    // A change at the very start of a wrapped line can let the word fit on the line above, so
    // composing begins there.
    if (!start->IsParagraphFirst() && index == 0 && PrevLineOf(start))
        start = PrevLineOf(start);
    ComposeFromLine(doc, start, caret->m_line ? caret->m_line : start, 2, 4, nullptr, 0);
    caret->ShowCaret();
    caret->SetDocumentModified(true);
    return true;
}

bool TCQuickCorrector::CorrectWordBeforeCaret(TCZelOp& op)
{
    TCCaret* caret = op.m_caret;
    if (!caret || caret->m_mode != TCCaret::kText || caret->m_index == 0)
        return false;
    QString text;
    std::vector<uint16_t> records;
    TCLine* line = nullptr;
    int index = 0;
    // A line break before the caret ends the collection at once: nothing to correct.
    if (!CollectForPass(*caret, 400, 3, text, records, line, index))
        return false;
    TCQCRT::Match m;
    if (!m_table.FindEntry(text, m))
        return false;
    // For "말 그러나는" with a match at 2 of length 3, one character (는) follows, and the caret must
    // end up after it.
    const int after = int(text.size()) - (m.start + m.length);
    if (!ReplaceCollectedText(op, line, index + m.start, m.length, m.replacement, after))
        return false;
    if (m_table.beep)
        fw::Beep();
    return true;
}

// Rewrites a word typed in the wrong mode: Hangul that spells English keys, or Latin letters that
// spell Hangul. Words under two characters are left alone, and false means nothing was replaced.
bool TCQuickCorrector::ConvertWordBeforeCaret(TCZelOp& op, bool toggle)
{
    TCCaret* caret = op.m_caret;
    if (!caret || caret->m_mode != TCCaret::kText)
        return false;
    QString text;
    std::vector<uint16_t> records;
    TCLine* line = nullptr;
    int index = 0;
    if (!CollectForPass(*caret, 50, 0, text, records, line, index) || text.size() < 2)
        return false;
    // A blank just typed before the caret was passed over; the caret stays after it.
    const int blankAfter = caret->m_index > 0 && caret->m_line
                                   && char16_t(caret->m_line->GetCharNode(uint16_t(caret->m_index - 1))->value) == u' '
                               ? 1
                               : 0;
    // Chooses the direction: when the bit is set the word is tested as mistyped English, otherwise
    // as mistyped Hangul.
    const bool native = (caret->m_nativeInput & 1) != 0;
    int capitals = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (!IsAsciiLetter(c))
            continue;
        // Folded because the list below holds capitals while Caps Lock may have changed the
        // letter's case. A shifted H ends the pass, a shifted R does not.
        const char upper = char(c >= 'a' ? c - 'a' + 'A' : c);
        // A shifted key other than those whose shifted form types another jamo: typed on purpose.
        if ((records[size_t(i)] & 1) && !QByteArrayView("EOPQRTW").contains(upper))
            return false;
        if (c >= 'A' && c <= 'Z')
            ++capitals;
    }
    if (HasNoJamoOrLetter(reinterpret_cast<const uint16_t*>(text.utf16()), int(text.size())))
        return false;
    QString replacement;
    int count = int(text.size());
    bool switchMode = false;
    if (native) {
        const QString english = ConvertThroughHanconv(text, records.data());
        if (english.isEmpty())
            return false;
        if (IsEnglishWord(english)) {
            if (capitals == int(english.size()))
                return false;
            replacement = english;
            switchMode = true;
        } else {
            // English followed by a postposition: keys "filedptj" typed as Hangul give five
            // characters, of which the last two (에서) stay, so three are replaced by "file". The
            // input mode is not switched, since the postposition was meant as Hangul.
            std::string word = english.toStdString();
            int entry = -1;
            if (!SplitJosaEnglishWord(word, entry))
                return false;
            // The postposition's syllables stay as typed.
            count -= m_josa.Entries()[size_t(entry)].syllables;
            if (count <= 0)
                return false;
            replacement = QString::fromStdString(word);
        }
    } else {
        if (capitals == int(text.size()))
            return false;
        if (IsEnglishWord(text))
            return false;
        std::string word = text.toStdString();
        int entry = -1;
        if (SplitJosaEnglishWord(word, entry)) {
            const TCJosa& josa = m_josa.Entries()[size_t(entry)];
            const int keys = int(josa.keys.size());
            replacement = fw::AnsiToUnicode(josa.text);
            // Here the English part stays and the keys after it are replaced: in "filedptj" the
            // index moves on by 8 - 4 = 4 and four characters become 에서.
            index += int(text.size()) - keys;
            count = keys;
        } else {
            // No English part was found, so the whole word is converted, as "dkssud" becomes 안녕.
            replacement = ConvertThroughHanconv(text, records.data());
            if (!IsHangulText(replacement))
                return false;
        }
        switchMode = true;
    }
    // Taken before the edit, so that the typing state from before the pass can be put back after
    // the mode switch.
    const bool saved = caret->m_typing != 0;
    if (!ReplaceCollectedText(op, line, index, count, replacement, blankAfter))
        return false;
    if (toggle && switchMode) {
        caret->ToggleImeMode();
        caret->m_typing = saved ? 1 : 0;
    }
    if (m_table.beep)
        fw::Beep();
    return true;
}
