// The text renderings of a clip: what other programs read as plain text. They read only the
// clip's own parts, so they work after the source document closed.
#include "caret/clipdata.h"

#include "editing/charnode.h"
#include "framework/codepage.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "table/table.h"

namespace {

constexpr char16_t kCR = 13, kLF = 10, kTab = 9;

// The length test comes first, so empty or one-character text is not indexed. Callers ask this
// before they chop two characters, so a chop takes away a whole CR LF and never half of one.
bool EndsWithCrLf(const QString& s) { return s.size() >= 2 && s.at(s.size() - 2) == QChar(kCR) && s.back() == QChar(kLF); }

bool IsTextFrameType(int type)
{
    switch (type) {
    case 2:
    case 3:
    case 12:
    case 16:
    case 18:
    case 19:
    case 20: return true;
    default: return false;
    }
}

// Null when the frame's content is missing or is not a CTable, so the result is tested before use.
CTable* TableOf(TCFrame& frame) { return dynamic_cast<CTable*>(frame.GetContent()); }

} // namespace

// The next line comes from the line's owner, so a line without an owner ends the walk. Nodes that
// are neither clip text nor objects, such as bookmark marks, add nothing.
void TCClipData::AppendChainText(const TCLine* first, QString& out) const
{
    for (const TCLine* line = first; line; line = line->GetOwner() ? line->GetOwner()->GetNext(line) : nullptr) {
        const TCCharNodeArray* nodes = line->GetNodes();
        const int count = nodes ? nodes->GetSize() : 0;
        for (int i = 0; i < count; ++i) {
            const TCCharNode& n = (*nodes)[i];
            if (IsClipTextNode(n.kind, n.flags)) {
                const char16_t c = char16_t(n.value & 0xFFFF);
                // Line break and paragraph end look the same in plain text: "ab", 11, "c", 10
                // gives "ab\r\nc\r\n".
                if (c == 10 || c == 11) {
                    out += QChar(kCR);
                    out += QChar(kLF);
                } else {
                    out += QChar(c);
                }
            } else if (n.IsObject()) {
                // An object node holds a frame id, looked up among the clip's own frames; an
                // unknown id adds nothing.
                TCFrame* frame = m_anchoredFrames ? m_anchoredFrames->FindFrameById(int32_t(n.value)) : nullptr;
                if (!frame)
                    continue;
                if (IsTextFrameType(frame->m_type)) {
                    AppendChainText(frame->GetFirstLine(), out);
                } else if (frame->m_type == 15 && TableOf(*frame)) {
                    if (out.size() > 1 && !EndsWithCrLf(out)) {
                        out += QChar(kCR);
                        out += QChar(kLF);
                    }
                    AppendTableText(*frame, out);
                    // The paragraph end after the table stands for the table's own row end.
                    if (i + 1 < count) {
                        // After a last row "a\tb\r\n" the pair is cut here, and the next turn
                        // writes it again for the paragraph end, so one line end remains instead
                        // of two.
                        const TCCharNode& next = (*nodes)[i + 1];
                        if (IsClipTextNode(next.kind, next.flags) && ((next.value & 0xFFFF) == 10 || (next.value & 0xFFFF) == 11) &&
                            EndsWithCrLf(out))
                            out.chop(2);
                    }
                } else {
                    // Other objects leave one blank, so a picture between x and y reads "x y".
                    out += QChar(u' ');
                }
            }
        }
    }
}

// Calls AppendChainText for each cell, which can come back here for a table anchored inside a
// cell.
void TCClipData::AppendTableText(TCFrame& tableFrame, QString& out) const
{
    CTable* table = TableOf(tableFrame);
    if (!table)
        return;
    for (TCTableRow* row = table->GetFirstRow(); row; row = table->GetRows().GetNextRow(row)) {
        for (TCTableCell* cell = row->GetFirstCell(); cell; cell = cell->m_next) {
            if (TCFrame* f = cell->GetFrame())
                AppendChainText(f->GetFirstLine(), out);
            // A cell's closing line end gives way to the tab: cells "a\r\n" and "b\r\n" become
            // "a\tb\r\n". Line ends inside a cell stay.
            if (cell->m_next) {
                if (EndsWithCrLf(out))
                    out.chop(2);
                out += QChar(kTab);
            } else if (!EndsWithCrLf(out)) {
                out += QChar(kCR);
                out += QChar(kLF);
            }
        }
    }
}

QString TCClipData::RenderUnicodeText() const
{
    if ((m_clipKind != kText && m_clipKind != kColumnText) || !m_text)
        return {};
    QString out;
    AppendChainText(m_text->GetFirst(), out);
    return out;
}

// Reads only the first object, which must be the table frame.
QString TCClipData::RenderTableUnicodeText() const
{
    if (m_clipKind != kTableCells || !m_objects || !m_objects->GetFirst() || m_objects->GetFirst()->m_type != 15)
        return {};
    QString out;
    AppendTableText(*m_objects->GetFirst(), out);
    return out;
}

namespace {

// Empty text stays without a terminator, so its size is 0; otherwise the zero byte counts in the
// size.
QByteArray ToCodePage(const QString& text)
{
    if (text.isEmpty())
        return {};
    QByteArray bytes = fw::UnicodeToAnsi(text);
    bytes.append('\0');
    return bytes;
}

} // namespace

QByteArray TCClipData::RenderAnsiText(int codePage) const
{
    (void)codePage; // the program's one ANSI code page
    return ToCodePage(RenderUnicodeText());
}

QByteArray TCClipData::RenderTableAnsiText(int codePage) const
{
    (void)codePage;
    return ToCodePage(RenderTableUnicodeText());
}
