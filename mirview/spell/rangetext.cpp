/*
 * Turns a stretch of the document into plain text for a spelling checker and carries corrections
 * back to the right characters. A range is set from the caret and narrowed to checkable text;
 * extraction then builds the text along with the positions of nodes left out of it. Replacement
 * uses that text and those positions to convert the checker's offsets into offsets in the range,
 * so it is valid only after extracting the same, unaltered range.
 */
#include "spell/rangetext.h"

#include <QStringEncoder>

#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/zelop.h"
#include "framework/prompt.h"
#include "model/modelhooks.h"

namespace {

constexpr unsigned kReplaceFailedMessage = 9700;
// More characters than one extraction gives (its indexes are 16-bit).
constexpr int kMaxExtract = 0xFFFF;
constexpr char16_t kLineBreak = 11;

// A position without a node counts as checkable. Marked text does not, nor does a node of kind 1
// with flags set.
bool Checkable(const TCPosition& p, const TCTextAttSource* atts)
{
    const TCCharNode* n = p.GetNode(2);
    if (!n)
        return true;
    return !(n->IsText() && n->IsMarked(atts)) && !(n->kind == 1 && n->flags != 0);
}

} // namespace

bool TCRangeText::Extract()
{
    // Cleared before any test, so a failed extraction leaves no text or positions from the run
    // before.
    m_raw.clear();
    m_skipPositions.clear();
    m_text.clear();
    if (m_range.GetState() != 2)
        return false;
    const int count = m_range.CountCharacters(true, false);
    if (count < 1 || count > kMaxExtract)
        return false;
    std::vector<char16_t> buffer(size_t(count) + 1, 0);
    // Nodes that are not text come out as the skip character (or not at all without one).
    const int n = m_range.CopyText(buffer.data(), count + 1, m_skipChar, false, false, false, false, false);
    if (n != count)
        return false;
    for (int i = 0; i < n; ++i) {
        const char16_t c = buffer[size_t(i)];
        if (m_skipChar && c == m_skipChar) {
            // The position is the number of kept characters before the skipped node. For a, b,
            // skipped node, c, m_raw is "abc" and the position is 2. It fits 16 bits because of
            // the limit on count.
            m_skipPositions.push_back(uint16_t(m_raw.size()));
            continue;
        }
        m_raw.push_back(c == kLineBreak ? u'\n' : c);
    }
    for (const char16_t c : m_raw) {
        if (c == u'\n')
            m_text += QStringLiteral("\r\n");
        else
            m_text += QChar(c);
    }
    return true;
}

// Positions are compared with the index as given, not the growing result, since both count kept
// characters. With a skipped node at 2, index 1 stays 1 and index 2 becomes 3.
int TCRangeText::ToRawIndex(int index) const
{
    int out = index;
    for (const uint16_t p : m_skipPositions)
        if (p <= index)
            ++out;
    return out;
}

void TCRangeText::ToRawOffsets()
{
    const auto raw = [this](int offset) {
        int pairs = 0;
        // Counts the CR LF pairs that lie wholly before the offset, each of which is one character
        // in the range. In "ab\r\ncd" offset 4, the c, becomes 3.
        for (int i = 0; i + 1 < offset && i + 1 < int(m_text.size()); ++i)
            if (m_text.at(i) == u'\r' && m_text.at(i + 1) == u'\n')
                ++pairs;
        return offset - pairs;
    };
    const int start = raw(m_start);
    const int end = raw(m_end);
    // The skipped nodes before each place count again.
    m_start = ToRawIndex(start);
    // The end is taken from the last replaced character, plus one, so a skipped node just after it
    // is not replaced too. With a skipped node at 2, replacing 0 to 2 ends at 2, where mapping the
    // end directly would give 3. An empty stretch stays empty.
    m_end = start == end ? m_start : ToRawIndex(end - 1) + 1;
}

// The start and end are offsets into m_text, where a line break counts as two. A null string, a
// negative length or a reversed stretch shows the message and returns false.
bool TCRangeText::Replace(const char16_t* string, int length, int start, int end)
{
    m_start = start;
    m_end = end;
    ToRawOffsets();
    if (!string || length < 0 || m_end < m_start
        || !m_range.InsertWordString(string, m_start, m_end, length, true, false)) {
        ShowResourceMessage(kReplaceFailedMessage, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

bool TCRangeText::ReplaceWithString(const QString& string, int start, int end)
{
    const std::u16string text = string.toStdU16String();
    return Replace(text.c_str(), int(text.size()), start, end);
}

bool TCRangeText::SetFromCaret(TCZelOp* op)
{
    if (!op)
        return false;
    TCCaret* caret = op->GetCaret();
    if (caret && (caret->m_mode == TCCaret::kText || caret->m_mode == TCCaret::kBlock)) {
        if (caret->m_mode == TCCaret::kBlock && caret->m_anchorLine) {
            // The highlight is toggled while the block still exists; SetPosition then turns it
            // into a plain caret at the anchor.
            caret->ToggleSelectionHighlight();
            caret->SetPosition(caret->m_anchorLine, caret->m_anchorIndex, TCCaret::kText);
        }
        m_range.Set(caret->m_line, caret->m_index, caret->m_line, caret->m_index);
        caret->HideCaret();
        return true;
    }
    if (caret)
        caret->HideCaret();
    return m_range.SetToStartOfDoc(op->GetDocument());
}

bool TCRangeText::IsLatin1Only(const QString& string)
{
    for (const QChar c : string)
        if (c.unicode() >= 256)
            return false;
    return true;
}

bool TCRangeText::FitsCodePage949() const
{
    const int length = int(m_text.size());
    if (length == 0)
        return true;
    const int before = int(m_text.count(QLatin1Char('?')));
    // Character by character, so a character the code page lacks is one question mark whatever
    // the converter puts in its place.
    QStringEncoder encoder("windows-949", QStringConverter::Flag::Stateless);
    int after = 0;
    for (int i = 0; i < length; ++i) {
        // A surrogate pair is encoded as one unit, because neither half is a character by itself.
        const int units = m_text.at(i).isHighSurrogate() && i + 1 < length && m_text.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QByteArray bytes = encoder.encode(QStringView(m_text).mid(i, units));
        i += units - 1;
        if (encoder.hasError() || bytes.isEmpty()) {
            encoder.resetState();
            ++after;
            continue;
        }
        // Double-byte characters are passed over; a single byte counts when it is a question mark.
        if (bytes.size() == 1 && bytes.at(0) == '?')
            ++after;
    }
    if (after == before)
        return true;
    // Question marks already in the text are subtracted, leaving only lost characters. The
    // percentage is cut to a whole number: 5 lost of 84 is 5.95, which counts as 5 and passes,
    // while 6 of 100 fails.
    const int lost = after - before;
    return int(lost * 100.0 / length) <= 5;
}

// Skips what cannot be checked, then extends over the checkable text that follows, up to the old
// end. When there is none, the range collapses to its end, so a caller can go on from there.
void NarrowToTextRun(TCRange& range, CZelDoc* doc)
{
    if (range.GetState() == 0)
        return;
    if (range.GetState() == 1) {
        range.CollapseToEnd();
        return;
    }
    const TCTextAttSource* atts = doc && ModelHooks().textAtts ? ModelHooks().textAtts(doc) : nullptr;
    const TCPosition bound = range.m_end;
    TCPosition p = range.m_start;
    for (int guard = 0; !Checkable(p, atts); ++guard) {
        if (p.IsSame(bound) || guard > (1 << 24) || p.MoveToNextCharacter(false) == kStepNone) {
            range.CollapseToEnd();
            return;
        }
    }
    // The old end may itself be checkable, which stops the loop above, but it lies outside the
    // range.
    if (p.IsSame(bound)) {
        range.CollapseToEnd();
        return;
    }
    range.m_start = p;
    for (int guard = 0; !p.IsSame(bound) && Checkable(p, atts) && guard < (1 << 24); ++guard)
        if (p.MoveToNextCharacter(false) == kStepNone)
            break;
    range.m_end = p;
}
