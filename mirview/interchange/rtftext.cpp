// The text of the RTF writer: paragraph starts and properties, character properties, the runs of
// character nodes, bookmarks and notes.
#include <algorithm>

#include <QStringEncoder>

#include "caret/clipdata.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/notes.h"
#include "fields/bookmark.h"
#include "framework/codepage.h"
#include "framework/gdi/muldiv.h"
#include "interchange/rtfwriter.h"
#include "model/fonttable.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "model/typeset.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// The default also serves text whose font is not found, for which WriteChar passes 0. Page 949 is
// the one Encode converts through the framework instead of a Qt encoder.
int CodePageOfCharSet(uint8_t charSet)
{
    switch (charSet) {
    case 128: return 932;
    case 129: return 949;
    case 134:
    case 136: return 936;
    default: return 949;
    }
}

// The default 1033 doubles as the value for which WriteCharProperties writes no \lang word.
int LanguageOfCharSet(uint8_t charSet)
{
    switch (charSet) {
    case 128: return 1041;
    case 129: return 1042;
    case 134:
    case 136: return 2052;
    default: return 1033;
    }
}

// The character in the code page; empty when the page has no code for it.
QByteArray Encode(char16_t c, int codePage)
{
    // ASCII is the same in all pages used here. Returning it first also means that a "?" seen
    // further down is a substitute for an unmapped character and not a real question mark.
    if (c < 0x80)
        return QByteArray(1, char(c));
    if (QChar::isSurrogate(c))
        return {};
    const QString text(QChar{c});
    if (codePage == 949) {
        const QByteArray b = fw::UnicodeToAnsi(text);
        return b == "?" ? QByteArray() : b;
    }
    QStringEncoder encoder(codePage == 932 ? "Shift_JIS" : "GBK");
    if (!encoder.isValid())
        return {};
    const QByteArray b = encoder.encode(text);
    return encoder.hasError() || b == "?" ? QByteArray() : b;
}

// Always gives two digits, as RTF requires after \': 10 becomes 0a.
QByteArray Hex(uint8_t b) { return "\\'" + QByteArray::number(b, 16).rightJustified(2, '0'); }

// Zero means no ratio was set and counts as 100. Other values are held between 50 and 200: 30
// gives 50, 80 stays and 250 gives 200.
int WidthRatio(uint8_t r)
{
    if (r == 0)
        return 100;
    if (r <= 50)
        return 50;
    if (r >= 200)
        return 200;
    return r;
}

} // namespace

// ---- paragraphs ----

void CRtfWriter::WriteParagraphStart(TCLine* line, bool inTable)
{
    const uint16_t para = line->GetParaAttIndex();
    const uint16_t style = line->GetStyleNumber();
    // Outside tables nothing is written while paragraph attribute and style stay the same. In a
    // table each line writes its properties again.
    if (!inTable && para == m_paraAtt && style == m_style)
        return;
    // "\pard" puts the style and the paragraph properties back to their defaults: both follow it.
    Put(inTable ? "\\intbl" : "\\pard ");
    // The model's style 1 is written as \s0, RTF's default style; other numbers go out unchanged.
    PutNumber("\\s", style == 1 ? 0 : style);
    m_style = style;
    m_paraAtt = para;
    WriteParaProperties(m_paraAtts->GetAt(para), line, 0);
}

void CRtfWriter::WriteParaProperties(const TCParaAtt& para, TCLine* line, int extra)
{
    switch (para.GetAlignment()) {
    case 1: Put("\\qr"); break;
    case 2: Put("\\qc"); break;
    case 3:
    case 5: Put("\\qj"); break;
    case 4: Put("\\qd"); break;
    default: Put("\\ql"); break;
    }
    PutNumber("\\fi", para.GetFirstIndent());
    PutNumber("\\li", para.GetLeftIndent());
    PutNumber("\\ri", para.GetRightIndent());
    TCLineList* owner = line ? line->GetOwner() : nullptr;
    TCFrame* frame = line ? line->GetFrame() : nullptr;
    // The last line of a text frame other than the body does not use its paragraph's own line
    // spacing. Without a line, as without an owner or frame, the other branch applies.
    if (owner && owner->GetLast() == line && frame && frame->m_type != TCFrame::kBodyText) {
        PutNumber("\\sl-", extra);
        Put("\\slmult0");
    } else {
        const int spacing = para.GetLineSpacing(line, false, m_paraAtts) + extra;
        // Zero or negative spacing is left out, so the reader's automatic line height applies.
        // \slmult0 marks the value as an absolute height and not a multiple of single spacing.
        if (spacing > 0) {
            PutNumber("\\sl", spacing);
            Put("\\slmult0");
        }
    }
    const std::array<uint8_t, 24> block = para.GetBorderBlock();
    const uint8_t sides = block[0];
    const char* sideWords[4] = {"\\brdrt", "\\brdrb", "\\brdrl", "\\brdrr"};
    // Bit i of the first byte stands for the i-th word, so 0b0101 draws top and left. One style
    // byte serves all four sides.
    for (int i = 0; i < 4; ++i)
        if (sides & (1 << i))
            Put(QByteArray(sideWords[i]) + (block[1] > 3 ? "\\brdrdb" : "\\brdrs"));
    // Pattern 0 is the model's "no shading".
    const uint8_t kind = block[2];
    const uint32_t shade = fw::GetU32(block.data() + 12) & 0xFFFFFF;
    // For all its tests, only kind 1 gets through. Black and white shades are treated as no
    // shading.
    if (kind != 0 && kind < 2 && shade != 0 && shade != kWhite)
        WriteShading(shade);
    EndLine();
}

// RTF shading is a pattern colour at a percentage over the background. The colour is therefore
// split into a full-strength colour and a value where 0 means full strength and 255 none.
void CRtfWriter::WriteShading(uint32_t colour)
{
    const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    int value = 0;
    uint32_t pattern = 0;
    // A colour with its own table entry is used directly at 100%, giving \shading10000.
    if (FindColor(colour) != 100) {
        pattern = colour;
        value = 0;
    } else if (r == g && g == b) {
        // Greys become a share of black: with all three channels at 51 the percentage is 100 - 20,
        // written as \shading8000.
        pattern = 0;
        value = r;
    } else {
        // Only channels at 255 stay in the pattern, and one of the others sets the strength. Red
        // 255 with green and blue 51 becomes pure red at 80%.
        pattern = uint32_t(r == 255 ? 0xFF : 0) | uint32_t(g == 255 ? 0xFF00 : 0) | uint32_t(b == 255 ? 0xFF0000 : 0);
        value = r != 255 ? r : g == 255 ? b : g;
    }
    const int percent = 100 - fw::MulDiv(100, value, 255);
    const int number = FindColor(pattern);
    // The percentage is written in hundredths. A pattern colour that is not in the table falls
    // back to entry 2.
    Put("\\shading" + QByteArray::number(percent * 100) + "\\cfpat" + QByteArray::number(number == 100 ? 2 : number));
}

// ---- characters ----

void CRtfWriter::WriteCharProperties(const TCTextAtt& att, bool doubleByte)
{
    // Writes the full set of properties, switches that are off included, so a change of attribute
    // needs no \plain before it.
    const uint16_t s = att.GetStyle();
    PutSwitch("\\b", s & TCTextAtt::kStyleBold);
    PutSwitch("\\i", s & TCTextAtt::kStyleItalic);
    PutSwitch("\\outl", s & TCTextAtt::kStyleOutline);
    PutSwitch("\\ul", s & TCTextAtt::kStyleUnderline);
    PutNumber("\\shad", (s & TCTextAtt::kStyleShadow) ? 1 : 0);
    PutSwitch("\\strike", s & TCTextAtt::kStyleStrikeOut);
    switch (s & TCTextAtt::kStylePosition) {
    case 0: Put("\\nosupersub"); break;
    case 1: Put("\\super"); break;
    case 2: Put("\\sub"); break;
    default: break;
    }
    // Latin and Hangul text have separate width ratios; the character about to be written decides
    // which one applies.
    const int ratio = WidthRatio(doubleByte ? att.GetHangulRatio() : att.GetLatinRatio());
    Put("\\charscalex" + QByteArray::number(ratio) + "\\wratio" + QByteArray::number(ratio));
    const QByteArray latin = QByteArray::number(att.GetLatinFace());
    const QByteArray hangul = QByteArray::number(att.GetHangulFace());
    // Face numbers are written as RTF font numbers, so the font table must be numbered like
    // m_fonts. Single-byte text takes the Latin face and double-byte text the Hangul one.
    Put("\\loch\\af" + latin + "\\hich\\af" + latin + " \\dbch\\f" + hangul + ' ');
    const TCFontEntry* font = m_fonts ? m_fonts->GetAt(att.GetHangulFace()) : nullptr;
    const int language = LanguageOfCharSet(font ? font->GetCharSet() : 0);
    if (language != 1033)
        Put("\\dbch\\f" + hangul + "\\lang" + QByteArray::number(language));
    else
        Put("\\dbch\\f" + hangul);
    // RTF has one size for both scripts, so the larger wins. Adding 5 rounds to the nearest: 105
    // gives 11 and 104 gives 10.
    const int size = std::max(att.GetHangulSize(), att.GetLatinSize());
    Put("\\fs" + QByteArray::number((size + 5) / 10));
    const int colour = FindColor(att.GetTextColor() & 0xFFFFFF);
    // Covers entries above 16 as well as the 100 for a missing colour. Black is named for ordinary
    // readers, and \cfzel carries the exact value; RTF readers skip control words they do not
    // know.
    if (colour > 16) {
        Put("\\cf" + QByteArray::number(FindColor(0)));
        Put("\\cfzel" + QByteArray::number(att.GetTextColor() & 0xFFFFFF));
    } else {
        Put("\\cf" + QByteArray::number(colour));
    }
    EndLine();
}

void CRtfWriter::WriteLineStartAttribute(TCLine* line)
{
    // The two differ when something in between, such as WriteNote, has changed m_textAtt. Then the
    // line starts afresh from \plain, and both are set equal again.
    if (m_textAtt == m_lastPlainAtt)
        return;
    const TCCharNode* first = line->GetFirstNode();
    const uint16_t attr = first ? first->attr : 0;
    Put("\\plain");
    WriteCharProperties(m_textAtts->GetAtOrDefault(attr), first && first->value >= 256);
    m_textAtt = attr;
    m_lastPlainAtt = attr;
}

// Gives Hangul syllables a face that can show them, as the page used to encode a character follows
// from its font's character set. It may add an entry to the text attribute table, so writing can
// make that table grow.
uint16_t CRtfWriter::HangulAttribute(uint16_t attr)
{
    if (!m_fonts || !m_textAtts)
        return attr;
    const TCTextAtt& att = m_textAtts->GetAtOrDefault(attr);
    if (const TCFontEntry* own = m_fonts->GetAt(att.GetHangulFace()); own && own->GetCharSet() == 129)
        return attr;
    int hangulFont = -1;
    for (int i = 0; i < m_fonts->GetCount(); ++i)
        if (const TCFontEntry* f = m_fonts->GetAt(i); f && f->GetCharSet() == 129) {
            hangulFont = i;
            break;
        }
    if (hangulFont < 0)
        return attr;
    // The character keeps its own values in the Hangul face (found again, so added once).
    TCTextAtt copy = att;
    copy.SetHangulFace(uint16_t(hangulFont));
    copy.SetLatinFace(uint16_t(hangulFont));
    return m_textAtts->FindOrAdd(copy);
}

void CRtfWriter::WriteChar(const TCCharNode& node, uint16_t& previousAttr, bool clipMode)
{
    const char16_t code = char16_t(node.value);
    uint16_t attr = node.attr;
    // This is the Unicode block of Hangul syllables; single jamo and other characters keep their
    // own attribute.
    if (code >= 0xAC00 && code <= 0xD7A3)
        attr = HangulAttribute(attr);
    const TCTextAtt& att = m_textAtts->GetAtOrDefault(attr);
    const TCFontEntry* font = m_fonts ? m_fonts->GetAt(att.GetHangulFace()) : nullptr;
    const int codePage = CodePageOfCharSet(font ? font->GetCharSet() : 0);
    const bool doubleByte = code >= 256;
    if (attr != previousAttr)
        WriteCharProperties(att, doubleByte);
    // The replaced attribute is remembered, not the node's own, so a run of syllables writes its
    // properties once.
    previousAttr = attr;
    if (code == 10) {
        EndLine();
        Put("\\par ");
        // Flags 1 and 2 on a paragraph end carry a page break. Clip mode writes the break at once,
        // in a group of its own; the pending flag is set either way.
        if (node.flags == 1 || node.flags == 2) {
            if (clipMode) {
                Put("{\\page\\par}");
            }
            m_pageBreakPending = true;
        }
        return;
    }
    if (code == 11) {
        Put("\\line ");
        return;
    }
    const QByteArray bytes = Encode(code, codePage);
    if (bytes.isEmpty()) {
        // No code in the page: the Unicode value, with "?" for readers without Unicode.
        Put("\\u" + QByteArray::number(int16_t(code)) + '?');
        return;
    }
    QByteArray out;
    // A single byte may be a character with meaning in RTF, so it goes through EscapeByte. In a
    // double-byte character both bytes are written in hex, for example \'b0\'a1.
    if (bytes.size() == 1)
        out = EscapeByte(uint8_t(bytes[0]));
    else
        for (char b : bytes)
            out += Hex(uint8_t(b));
    Put(out);
}

void CRtfWriter::WriteBookmark(const TCCharNode& node)
{
    // The mask ignores bit 2 but keeps bit 3, so 5 counts as a start while 9 is neither start nor
    // end and writes nothing.
    const int which = node.flags & 0x0B;
    if (which != 1 && which != 2)
        return;
    const TCBookmark* mark = m_bookmarks ? m_bookmarks->FindById(uint16_t(node.value)) : nullptr;
    if (!mark)
        return;
    Put(which == 1 ? "{\\*\\bkmkstart " : "{\\*\\bkmkend ");
    Put(NameBytes(mark->m_name) + "}");
}

// While a clip is written only its own note lines are searched; a number missing there gives null
// and does not fall back to the document.
TCLine* CRtfWriter::FindNoteLines(int kind, int number) const
{
    if (m_clip) {
        TCLineList* list = kind == kNoteKindFootnote ? m_clip->m_footnoteLines.get() : m_clip->m_endnoteLines.get();
        if (list)
            for (TCLine* l = list->GetFirst(); l; l = list->GetNext(l))
                if (l->GetNoteNumber() == number)
                    return l;
        return nullptr;
    }
    return FindNoteText(m_doc, kind, number);
}

// Unlike the note search, this goes on to the document when the clip does not hold the frame.
TCFrame* CRtfWriter::FindFrame(uint32_t id) const
{
    if (m_clip && m_clip->m_anchoredFrames)
        for (TCFrame* f = m_clip->m_anchoredFrames->GetFirst(); f; f = m_clip->m_anchoredFrames->GetNext(f))
            if (uint32_t(f->m_id) == id)
                return f;
    return m_doc ? m_doc->FindFrameById(int32_t(id)) : nullptr;
}

// The node at index must be a note node, as WriteNodes makes sure. Writes the reference mark, then
// a \footnote group with the number and the note's own lines.
void CRtfWriter::WriteNote(TCLine* line, int index)
{
    const TCCharNode* node = line->GetCharNode(uint16_t(index));
    const bool footnote = node->flags == kNoteKindFootnote;
    if (!footnote && node->flags != kNoteKindEndnote)
        return;
    const int number = int(node->value & 0xFFFF);
    // Without a document or its typeset info this stays null: no start number or superscript is
    // written, and number style 0 is used.
    TCNote* settings = m_doc && m_doc->GetTypesetInfo()
                           ? (footnote ? &m_doc->GetTypesetInfo()->GetFootnote() : &m_doc->GetTypesetInfo()->GetEndnote())
                           : nullptr;
    const uint16_t savedPara = m_paraAtt;
    m_paraAtt = 0;
    // The mark at the start of a line has no text before it, so the note node's own attribute
    // supplies the size.
    m_textAtt = 0;
    // Reference: in the size of the text before it.
    const TCCharNode* before = index > 0 ? line->GetCharNode(uint16_t(index - 1)) : node;
    const int size = m_textAtts->GetAtOrDefault(before->attr).GetLatinSize() / 10;
    Put("{");
    if (size != 0)
        PutNumber("\\fs", size);
    Put("\\super");
    Put("\\chftn ");
    Put("}");
    // Endnotes use the same destination; \ftnalt is what tells them apart. The group stays open
    // until the note's text is written.
    Put(footnote ? "{\\footnote\\ftnbj " : "{\\footnote\\ftnalt ");
    if (settings && settings->m_startNumber != 1)
        PutNumber(footnote ? "\\ftnstart" : "\\aftnstart", settings->m_startNumber);
    Put("{");
    if (settings && settings->m_superscript)
        Put("\\super");
    Put("\\chftn ");
    Put("}");
    const int style = settings ? settings->m_numberStyle : 0;
    static const char* const kFootStyles[3] = {"\\ftnnar ", "\\ftnnruc ", "\\ftnnrlc "};
    static const char* const kEndStyles[3] = {"\\aftnnar ", "\\aftnnruc ", "\\aftnnrlc "};
    if (style >= 0 && style <= 2)
        Put(footnote ? kFootStyles[style] : kEndStyles[style]);
    if (TCLine* first = FindNoteLines(footnote ? kNoteKindFootnote : kNoteKindEndnote, number)) {
        TCLine* last = first;
        // A note's text is the run of following lines with the same note number; the first line
        // with another number ends it.
        for (TCLine* l = first;;) {
            TCLineList* owner = l->GetOwner();
            TCLine* next = owner ? owner->GetNextLine(l) : nullptr;
            if (!next || next->GetNoteNumber() != first->GetNoteNumber())
                break;
            last = l = next;
        }
        // The final paragraph end is dropped, since closing the group ends the note. All node
        // kinds are admitted, so the call comes back through WriteNodes.
        WriteLines(first, last, true, 0b1111);
    }
    Put("}");
    m_paraAtt = savedPara;
    m_textAtt = savedPara;
}

// ---- run loops ----

void CRtfWriter::WriteNodes(TCLine* line, int from, int to, unsigned kinds, uint16_t& previousAttr)
{
    to = std::min(to, int(line->GetCharCount()));
    for (int i = std::max(from, 0); i < to; ++i) {
        const TCCharNode* node = line->GetCharNode(uint16_t(i));
        // The range check comes before the shift, so a larger kind cannot match a bit by accident.
        if (node->kind > 3 || !(kinds & (1u << node->kind)))
            continue;
        switch (node->kind) {
        case 0: WriteChar(*node, previousAttr, m_clipMode == 1); break;
        case 1: WriteBookmark(*node); break;
        case 2: WriteNote(line, i); break;
        case 3:
            // An id that matches no frame is passed over without output.
            if (TCFrame* frame = FindFrame(node->value))
                WriteAnchoredFrame(frame);
            break;
        default: break;
        }
        // Text after a bookmark, note or frame that shares the node's attribute does not write its
        // properties again.
        if (node->kind != 0)
            previousAttr = node->attr;
    }
}

// The end is inclusive, and lines are followed through their own list. If last is not reached, the
// run ends where the list has no next line or a line has no owner.
void CRtfWriter::WriteLines(TCLine* first, TCLine* last, bool skipLastMark, unsigned kinds)
{
    // Kept across lines, so text going on in the same attribute does not repeat its properties at
    // each line.
    uint16_t previous = m_textAtt;
    for (TCLine* l = first; l;) {
        WriteParagraphStart(l, false);
        WriteLineStartAttribute(l);
        const int count = l->GetCharCount();
        WriteNodes(l, 0, l == last && skipLastMark ? count - 1 : count, kinds, previous);
        if (l == last)
            break;
        TCLineList* owner = l->GetOwner();
        l = owner ? owner->GetNextLine(l) : nullptr;
    }
}

// Writes all lines of a frame as ordinary paragraphs. Unlike WriteCellText it keeps the last
// line's end mark, so the text closes with its own \par.
void CRtfWriter::WriteFrameText(TCFrame* frame)
{
    TCLineList* lines = frame ? frame->GetLineList() : nullptr;
    if (!lines)
        return;
    uint16_t previous = m_textAtt;
    for (TCLine* l = lines->GetFirst(); l; l = lines->GetNext(l)) {
        WriteParagraphStart(l, false);
        WriteLineStartAttribute(l);
        WriteNodes(l, 0, l->GetCharCount(), 0b1111, previous);
    }
}
