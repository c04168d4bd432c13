// The writer object, its output layer and the frame of the file: header, font table, colour
// tables, style sheet, page setup, columns, headers and footers and page breaks.
#include "interchange/rtfwriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include "caret/clipdata.h"
#include "caret/cliphtml.h"
#include "docfile/zeldoc.h"
#include "fields/bookmark.h"
#include "framework/codepage.h"
#include "framework/exceptions.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "model/fonttable.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/paraatt.h"
#include "model/style.h"
#include "model/textatt.h"
#include "model/typeset.h"

namespace {

// The fixed colour table, numbered 1 to 16 in the file (0 is the automatic colour).
constexpr uint8_t kFixedColors[16][3] = {
    {0, 0, 0},     {0, 0, 255},   {0, 255, 255}, {0, 255, 0},   {255, 0, 255},   {255, 0, 0},
    {255, 255, 0}, {255, 255, 255}, {0, 0, 128}, {0, 128, 128}, {0, 128, 0},     {128, 0, 128},
    {128, 0, 0},   {128, 128, 0}, {128, 128, 128}, {192, 192, 192},
};

// The system's ANSI code page and the far-east language that goes with it.
constexpr int kSystemCodePage = 949;

// Gives the language number that WriteHeader puts after \deflangfe, so 949 gives 1042. A code page
// outside these four gives 1024.
int FarEastLanguage(int codePage)
{
    switch (codePage) {
    case 932: return 1041;
    case 936: return 2052;
    case 949: return 1042;
    case 950: return 1028;
    default: return 1024;
    }
}

// The family sits in the high four bits and the mask drops the pitch bits below them: 0x22 & 0xF0
// is 0x20, so "fswiss". The word comes back without its backslash, which the caller adds.
const char* FamilyWord(uint8_t pitchAndFamily)
{
    switch (pitchAndFamily & 0xF0) {
    case 0x10: return "froman";
    case 0x20: return "fswiss";
    case 0x30: return "fmodern";
    case 0x40: return "fscript";
    case 0x50: return "fdecor";
    default: return "fnil";
    }
}

// One plain flag for the whole program, not a count: the first call that clears it ends the state
// for everyone.
bool g_drawingExport = false;

// Number of the resource string for the failure message. ExportDocumentRtf fills up to two "%s" in
// it, the path first and then the cause.
constexpr int kCannotCreateMessage = 166;

// The length of the token that starts at i: a control word with its number and delimiting blank,
// a hex escape, a control symbol, or one byte. Long pieces are cut only between tokens.
int TokenLength(const QByteArray& s, int i)
{
    const int n = int(s.size());
    // A backslash that is the last byte has nothing to pair with and counts as one byte.
    if (s[i] != '\\' || i + 1 >= n)
        return 1;
    const char c = s[i + 1];
    // A hex escape is four bytes, as in \'c7. A shorter one at the end of the string is clipped,
    // so the result never reaches past it.
    if (c == '\'')
        return std::min(4, n - i);
    if (!std::isalpha(uint8_t(c)))
        return 2;
    // Takes letters, an optional minus, digits and one blank, so "\cols2 " is one token of seven
    // bytes.
    int j = i + 1;
    while (j < n && std::isalpha(uint8_t(s[j])))
        ++j;
    if (j < n && s[j] == '-')
        ++j;
    while (j < n && std::isdigit(uint8_t(s[j])))
        ++j;
    // The blank belongs to the control word. If the line were cut before it, the line end would
    // close the word and the blank would show up as text.
    if (j < n && s[j] == ' ')
        ++j;
    return j - i;
}

} // namespace

bool IsDrawingExportRunning() { return g_drawingExport; }
void SetDrawingExportRunning(bool on) { g_drawingExport = on; }

CRtfWriter::CRtfWriter(CZelDoc* doc) : m_doc(doc)
{
    // Without a document the table pointers stay null, and the methods that use them test for
    // that. The writer owns none of these tables, so the document must outlive it.
    if (doc) {
        m_fonts = doc->GetFontArray();
        m_paraAtts = doc->GetParaAttArray();
        m_textAtts = doc->GetTextAttArray();
        m_styles = doc->GetStyleAttArray();
        if (doc->GetTypesetInfo())
            m_bookmarks = &doc->GetTypesetInfo()->GetBookmarks();
    }
}

CRtfWriter::~CRtfWriter() = default;

void CRtfWriter::UseClipParts(TCClipData& clip)
{
    // Each attribute table replaces the document's if the clip has one; otherwise the document's
    // stays in use.
    m_clip = &clip;
    if (clip.m_fonts)
        m_fonts = clip.m_fonts.get();
    if (clip.m_paraAtts)
        m_paraAtts = clip.m_paraAtts.get();
    if (clip.m_textAtts)
        m_textAtts = clip.m_textAtts.get();
    if (clip.m_styles)
        m_styles = clip.m_styles.get();
    // Taken without a test, unlike the tables above: a clip without bookmarks leaves null here,
    // not the document's bookmarks.
    m_bookmarks = clip.m_bookmarks.get();
}

// ---- output layer ----

void CRtfWriter::Put(const QByteArray& piece)
{
    // The count covers what is already in the file's current line, what is buffered and the new
    // piece. With 240 characters waiting, a piece of 11 still fits (251), while one of 12 ends the
    // line first and starts the next. Callers should therefore hand over text that must stay
    // together as one piece.
    if (m_column + m_line.size() + piece.size() > kLineLimit) {
        if (!m_line.isEmpty() || m_column > 0)
            EndLine();
        // A piece that no line can hold goes over several, cut between its tokens.
        int i = 0;
        // For 600 plain letters this writes two lines of 251 and leaves the last 98 in the buffer,
        // where later pieces join them.
        while (piece.size() - i > kLineLimit) {
            int cut = i;
            while (cut < piece.size()) {
                const int t = TokenLength(piece, cut);
                if (cut + t - i > kLineLimit)
                    break;
                cut += t;
            }
            // The first token alone is longer than a line. It is cut at the limit, because without
            // progress the loop would not end.
            if (cut == i)
                cut = i + kLineLimit;
            m_line.append(piece.constData() + i, cut - i);
            EndLine();
            i = cut;
        }
        m_line.append(piece.constData() + i, piece.size() - i);
        return;
    }
    m_line.append(piece);
}

void CRtfWriter::PutNumber(const char* keyword, int64_t value)
{
    // The trailing blank ends the number, so a digit in the text that follows is not read as part
    // of it.
    Put(QByteArray(keyword) + QByteArray::number(value) + ' ');
}

void CRtfWriter::PutSwitch(const char* keyword, bool on)
{
    // The "on" form has no delimiter, so the next piece has to start with something that cannot
    // continue the word, such as a backslash. Bold on and italic off come out as "\b\i0 ".
    if (on)
        Put(keyword);
    else
        PutNumber(keyword, 0);
}

void CRtfWriter::EndLine()
{
    m_line.append("\r\n");
    WriteRaw(m_line);
    m_line.clear();
    m_column = 0;
}

void CRtfWriter::Flush()
{
    // Writes the buffer without a line end. The length moves to m_column, so that Put goes on
    // counting the same line.
    WriteRaw(m_line);
    m_column += int(m_line.size());
    m_line.clear();
}

void CRtfWriter::PutHex(const QByteArray& bytes)
{
    // Hex goes straight to the file, past the buffer, so buffered text has to be written first or
    // it would land after the data.
    Flush();
    const QByteArray hex = bytes.toHex();
    // Hex data starts its own line: the text flushed before it has its line end.
    if (m_column > 0 && !hex.isEmpty()) {
        WriteRaw("\r\n");
        m_column = 0;
    }
    // A line holds 256 digits, which is 128 bytes. 200 bytes give 400 digits: one full line with
    // its line end, then 144 digits left open with m_column at 144, so Put still has room for 107
    // characters there.
    for (qsizetype i = 0; i < hex.size(); i += 256) {
        const QByteArray part = hex.mid(i, 256);
        WriteRaw(part.size() == 256 ? part + "\r\n" : part);
        m_column = part.size() == 256 ? 0 : int(part.size());
    }
}

void CRtfWriter::WriteRaw(const QByteArray& bytes)
{
    // Without an open file the bytes are dropped silently; the entry points therefore return
    // before writing when Open leaves no file.
    if (!m_file || bytes.isEmpty())
        return;
    // A short write counts as a failure too. The exception skips Close, so the save is not
    // committed and the target keeps its old content.
    if (m_file->write(bytes) != bytes.size())
        throw fw::FileException(fw::FileException::Cause::HardIO, m_file->fileName(), errno);
}

void CRtfWriter::Open(const QString& path)
{
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        throw fw::FileException(fw::FileException::Cause::FileNotFound, path, ENOENT);
    // QSaveFile collects the output in a temporary file and replaces the target at commit, so a
    // target that already exists stays intact until Close.
    m_file = std::make_unique<QSaveFile>(path);
    if (m_file->open(QIODevice::WriteOnly))
        return;
    // Read before the reset, which destroys the object that holds it.
    const QFileDevice::FileError error = m_file->error();
    m_file.reset();
    // Denied access is not raised. m_file stays null, and the entry points take that as their sign
    // to return 0.
    if (error == QFileDevice::PermissionsError)
        return;
    throw fw::FileException(fw::FileException::Cause::Generic, path, errno);
}

void CRtfWriter::Close()
{
    Flush();
    // Closes the group that WriteHeader opened with "{\rtf1". It goes out raw, so it stays on the
    // last line even when that line is full.
    WriteRaw("}");
    if (!m_file->commit()) {
        // The exception needs the name, and the reset on the next line destroys the object that
        // knows it.
        const QString name = m_file->fileName();
        m_file.reset();
        throw fw::FileException(fw::FileException::Cause::HardIO, name, errno);
    }
    m_file.reset();
}

QByteArray CRtfWriter::EscapeByte(uint8_t b)
{
    // These three characters are RTF syntax and need a backslash. Bytes from 0x80 up become hex
    // escapes, so 0xC7 gives \'c7; the rest pass unchanged.
    if (b == '\\' || b == '{' || b == '}')
        return QByteArray(1, '\\') + char(b);
    if (b >= 0x80)
        return "\\'" + QByteArray::number(b, 16).rightJustified(2, '0');
    return QByteArray(1, char(b));
}

QByteArray CRtfWriter::NameBytes(const QString& name) const
{
    const QByteArray bytes = fw::UnicodeToAnsi(name);
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // A lead byte that ends the string has no partner and goes out alone through the other
        // branch.
        const uint8_t b = uint8_t(bytes[i]);
        // Lead bytes of code page 949 are 0x81 to 0xFE; the pair goes out as two escapes.
        if (b >= 0x81 && b <= 0xFE && i + 1 < bytes.size()) {
            out += EscapeByte(b);
            // The second byte is always written in hex. It can be an ordinary ASCII letter, which
            // EscapeByte would let through unescaped and so break the pair.
            out += "\\'" + QByteArray::number(uint8_t(bytes[i + 1]), 16).rightJustified(2, '0');
            ++i;
        } else {
            out += EscapeByte(b);
        }
    }
    return out;
}

// ---- colours ----

int CRtfWriter::FindColor(uint32_t c) const
{
    // Red is in the lowest byte: 0x0000FF is (255, 0, 0), the sixth fixed entry, so the result is
    // 6.
    const uint8_t r = uint8_t(c), g = uint8_t(c >> 8), b = uint8_t(c >> 16);
    // While the dynamic table is in force the fixed one is not searched, since the file then
    // contains just the dynamic entries.
    if (m_dynamicInForce) {
        for (size_t i = 0; i + 2 < m_dynamicColors.size(); i += 3)
            if (m_dynamicColors[i] == r && m_dynamicColors[i + 1] == g && m_dynamicColors[i + 2] == b)
                return int(i / 3) + 1;
        return 100;
    }
    for (int i = 0; i < 16; ++i)
        if (kFixedColors[i][0] == r && kFixedColors[i][1] == g && kFixedColors[i][2] == b)
            return i + 1;
    return 100;
}

void CRtfWriter::AddDynamicColor(uint32_t c)
{
    // A colour already in the table is not added again. This works only with m_dynamicInForce set,
    // because FindColor would otherwise search the fixed table.
    if (FindColor(c) != 100)
        return;
    const uint8_t r = uint8_t(c), g = uint8_t(c >> 8), b = uint8_t(c >> 16);
    // The colour is stored and written in the same step, so its position in the vector and in the
    // file agree. That is what makes the number from FindColor valid.
    m_dynamicColors.insert(m_dynamicColors.end(), {r, g, b});
    Put(QByteArray("\\red") + QByteArray::number(r) + "\\green" + QByteArray::number(g) + "\\blue" +
        QByteArray::number(b) + ';');
}

void CRtfWriter::WriteColorTable()
{
    // The lone semicolon is the empty entry 0, the automatic colour. It makes the first fixed
    // colour number 1, as FindColor counts.
    Put("{\\colortbl;");
    for (const auto& c : kFixedColors)
        Put(QByteArray("\\red") + QByteArray::number(c[0]) + "\\green" + QByteArray::number(c[1]) + "\\blue" +
            QByteArray::number(c[2]) + ';');
    Put("}\n");
}

// ---- frame of the file ----

void CRtfWriter::WriteHeader()
{
    // Opens the outermost group, which stays open until Close writes its brace.
    Put("{\\rtf1\\ansi ");
    Put("\\ansicpg" + QByteArray::number(kSystemCodePage));
    Put("\\deff0\\deflang1033");
    Put("\\deflangfe" + QByteArray::number(FarEastLanguage(kSystemCodePage)));
}

void CRtfWriter::WriteFontTable()
{
    Put("{\\fonttbl");
    const int count = m_fonts ? m_fonts->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        // An empty slot is skipped but its number is not reused: \f numbers are indexes into the
        // font array, and renumbering would point text at the wrong face.
        const TCFontEntry* font = m_fonts->GetAt(i);
        if (!font)
            continue;
        const TCLogFont lf = font->GetLogFont();
        // Byte 27 of the font record holds the pitch and family that FamilyWord decodes.
        Put("{\\f" + QByteArray::number(i) + '\\' + FamilyWord(lf.data()[27]) + "\\fcharset" +
            QByteArray::number(lf.GetCharSet()) + ' ');
        Put(NameBytes(lf.GetFaceName()) + ";}");
    }
    Put("}\n");
}

void CRtfWriter::WriteStyleSheet()
{
    Put("{\\stylesheet");
    const int count = m_styles ? m_styles->GetSize() : 0;
    for (int i = 0; i < count; ++i) {
        const TCStyleAtt* style = m_styles->GetAt(i);
        if (!style)
            continue;
        Put("{");
        // Style id 1 goes out as 0, RTF's number for the default style. \snext below needs the
        // same mapping, or it would name a style that the sheet does not have.
        PutNumber("\\s", style->m_id == 1 ? 0 : style->m_id);
        // Both spacings go into a single value, of which the larger one counts. The null line
        // passed below says that these properties belong to no line of text.
        const int extra = std::max(style->m_para.charSpacing, style->m_para.wordSpacing);
        WriteParaProperties(style->m_para.att, nullptr, extra);
        WriteCharProperties(style->m_textAtt, true);
        PutNumber("\\snext", style->m_next == 1 ? 0 : style->m_next);
        Put(" " + NameBytes(style->m_name) + ";}");
    }
    Put("}");
}

void CRtfWriter::WritePageSetup(int pageNumber)
{
    TCPageArray* pages = m_doc ? m_doc->GetBodyPages() : nullptr;
    // Page numbers start at 1 and the array at 0. A page that is not there writes no setup at all.
    TCPage* page = pages ? pages->GetAt(pageNumber - 1) : nullptr;
    if (!page)
        return;
    const TCPageLayout& layout = page->m_layout;
    Put("\\paperw" + QByteArray::number(uint32_t(page->m_paper.m_width)) + "\\paperh" +
        QByteArray::number(uint32_t(page->m_paper.m_height)));
    // Slots 0, 1, 7 and 8 of the layout are the left, right, top and bottom margins.
    Put("\\margl" + QByteArray::number(layout.GetMargin(0)) + "\\margr" + QByteArray::number(layout.GetMargin(1)) +
        "\\margt" + QByteArray::number(layout.GetMargin(7)) + "\\margb" + QByteArray::number(layout.GetMargin(8)) +
        "\\gutter0\n");
    TCFrame* header = page->GetHeaderFrame();
    if (!header)
        return;
    // The header's distance from the paper's top, the footer's from its bottom.
    Put("\\headery" + QByteArray::number(header->m_rect.top));
    if (TCFrame* footer = page->GetFooterFrame())
        Put("\\footery" + QByteArray::number(page->m_paper.m_height - footer->m_rect.bottom));
}

void CRtfWriter::ResetParagraph(TCLine* line)
{
    Put("\\uc1\\pard\\plain");
    if (!line || !m_paraAtts || !m_textAtts)
        return;
    // The indexes are recorded as the properties are written, so that the writer's state matches
    // what a reader of the file has in force. WriteClip starts its first run from m_textAtt.
    m_paraAtt = line->GetParaAttIndex();
    WriteParaProperties(m_paraAtts->GetAt(m_paraAtt), line, 0);
    const TCCharNode* first = line->GetFirstNode();
    m_textAtt = first ? first->attr : 0;
    m_lastPlainAtt = m_textAtt;
    // A first character with a value of 256 or more asks for the double-byte form of the
    // properties. A line without nodes uses attribute 0 and the single-byte form.
    WriteCharProperties(m_textAtts->GetAtOrDefault(m_textAtt), first && first->value >= 256);
}

void CRtfWriter::WriteColumns(int pageNumber)
{
    TCPage* page = m_doc->GetBodyPages()->GetAt(pageNumber - 1);
    const TCPageLayout& layout = page->m_layout;
    const int count = layout.m_columnCount[0];
    // A single column needs no keywords. A count above kColumns is more than the layout provides
    // for and writes none either.
    if (count == 1 || count > TCPageLayout::kColumns)
        return;
    PutNumber("\\cols", count);
    for (int i = 0; i < count; ++i) {
        PutNumber("\\colno", i + 1);
        // Two columns of 4000 with a gap of 300 give "\cols2 \colno1 \colw4000 \colsr300 \colno2
        // \colw4000 ". The last column has no gap after it.
        PutNumber("\\colw", layout.m_columnWidth[0][i]);
        if (i + 1 < count)
            PutNumber("\\colsr", layout.m_columnGap[0][i]);
    }
}

void CRtfWriter::WritePage(int pageNumber, int pageCount)
{
    TCPage* page = m_doc->GetBodyPages()->GetAt(pageNumber - 1);
    m_pageBreakPending = false;
    const bool bodyFrames = !page->GetBodyFrames().IsEmpty();
    const TCFrameList* anchored = m_doc->GetAnchoredFrameList();
    const bool anchoredFrames = anchored && !anchored->IsEmpty();
    // Asks for a page break unless this is the last page or the page's last line already ends with
    // a break mark (kind 0, value 10, flags 1 or 2), which would make a second one.
    auto decideBreak = [&] {
        if (pageNumber == pageCount)
            return;
        TCLine* last = page->GetLastLine();
        const TCCharNode* mark = last ? last->GetLastNode() : nullptr;
        const bool endsWithBreak = mark && mark->kind == 0 && mark->value == 10 && (mark->flags == 1 || mark->flags == 2);
        if (!endsWithBreak)
            m_pageBreakPending = true;
    };
    if (bodyFrames) {
        WriteColumns(pageNumber);
        TCFrameList& body = page->GetBodyFrames();
        for (TCFrame* f = body.GetFirst(); f; f = body.GetNext(f))
            WriteFrameText(f);
        // With body frames present, the break is decided here just for a page that has no lines
        // while the document has anchored frames.
        if (anchoredFrames && !page->GetFirstLine() && !page->GetLastLine())
            decideBreak();
    } else if (!anchoredFrames) {
        decideBreak();
    }
    // Writing header and footer text changes the current paragraph attribute, so the body's value
    // is kept here and put back after each group.
    const uint16_t para = m_paraAtt;
    for (const auto& [frame, keyword] : {std::pair{page->GetHeaderFrame(), "{\\header "},
                                         std::pair{page->GetFooterFrame(), "{\\footer "}}) {
        if (!frame)
            continue;
        m_paraAtt = 0;
        m_textAtt = 0;
        Put(keyword);
        WriteFrameText(frame);
        Put("}");
        m_paraAtt = para;
        m_textAtt = para;
    }
    // The break comes after the header and footer groups, so that these still belong to the page
    // being ended.
    if (m_pageBreakPending) {
        Put("{\\page\\par}");
        m_pageBreakPending = false;
    }
}

// ---- entry points ----

int CRtfWriter::WriteDocument(const QString& path)
{
    m_clipMode = 0;
    m_line.clear();
    m_column = 0;
    Open(path);
    if (!m_file)
        return 0;
    // The tables go out ahead of the text because style and text properties refer to fonts and
    // colours by number.
    WriteHeader();
    WriteFontTable();
    WriteColorTable();
    WriteStyleSheet();
    TCPageArray* pages = m_doc ? m_doc->GetBodyPages() : nullptr;
    const int count = pages ? m_doc->GetBodyPageCount() : 0;
    // Stops at the page count or at the first page that is missing, whichever comes first.
    for (int n = 1; n <= count && pages->GetAt(n - 1); ++n) {
        WritePageSetup(n);
        ResetParagraph(m_doc->GetFirstBodyLine());
        WritePage(n, count);
    }
    Close();
    return 1;
}

int CRtfWriter::WriteClip(const QString& path, const TCRtfSelection& selection)
{
    m_clipMode = 1;
    m_line.clear();
    m_column = 0;
    Open(path);
    if (!m_file)
        return 0;
    WriteHeader();
    WriteFontTable();
    WriteColorTable();
    WriteStyleSheet();
    WritePageSetup(1);
    ResetParagraph(selection.firstLine);
    if (selection.firstLine) {
        // Passed by reference through the lines, so the attribute in force at the end of one line
        // carries over to the next. It starts with the one ResetParagraph has just written.
        uint16_t previous = m_textAtt;
        for (TCLine* l = selection.firstLine; l;) {
            // The first line starts at the selection's index and the last one ends before its
            // index; lines between go out whole. When both ends are in one line, both bounds apply
            // to it.
            const int from = l == selection.firstLine ? selection.firstIndex : 0;
            const int to = l == selection.lastLine ? selection.lastIndex : l->GetCharCount();
            WriteParagraphStart(l, false);
            WriteLineStartAttribute(l);
            // The mask has bits 0, 2 and 3 set, so nodes of those kinds are written and kind 1 is
            // left out.
            WriteNodes(l, from, to, 0b1101, previous);
            if (l == selection.lastLine)
                break;
            TCLineList* owner = l->GetOwner();
            // A line without an owning list has no successor, which ends the loop.
            l = owner ? owner->GetNextLine(l) : nullptr;
        }
    }
    Close();
    return 1;
}

int CRtfWriter::WriteFrame(const QString& path, const TCRtfSelection&, TCFrame* tableFrame, int firstColumn,
                           int firstRow, int endColumn, int endRow)
{
    m_line.clear();
    m_column = 0;
    // The table must be empty and in force before WriteDynamicColorTable runs, because adding a
    // colour looks it up there first. The reserve is room for 16 colours of three bytes.
    m_dynamicColors.clear();
    m_dynamicColors.reserve(48);
    m_dynamicInForce = true;
    struct DynamicOff {
        CRtfWriter* w;
        // Runs on each way out, including the early return and exceptions, so that FindColor goes
        // back to the fixed table.
        ~DynamicOff()
        {
            w->m_dynamicInForce = false;
            w->m_dynamicColors.clear();
        }
    } off{this};
    Open(path);
    if (!m_file)
        return 0;
    WriteHeader();
    WriteFontTable();
    WriteDynamicColorTable(tableFrame, firstColumn, firstRow, endColumn, endRow);
    WriteStyleSheet();
    WritePageSetup(1);
    ResetParagraph(m_doc ? m_doc->GetFirstBodyLine() : nullptr);
    // The end column and row are not included: 0, 0, 2, 2 on a 3 x 3 table writes two rows of two
    // cells.
    WriteRange(tableFrame, firstColumn, firstRow, endColumn, endRow);
    Close();
    return 1;
}

QByteArray RenderClipRtf(TCClipData& clip, CZelDoc& doc)
{
    // A cell block is its table's grid; other clips are their text.
    TCFrame* cells = clip.m_clipKind == TCClipData::kTableCells && clip.m_objects ? clip.m_objects->GetFirst() : nullptr;
    // If the first object is not a table, the clip is handled as text, and the next test returns
    // empty when it has none.
    if (cells && cells->m_type != TCFrame::kTable)
        cells = nullptr;
    if (!cells && (!clip.m_text || !clip.m_text->GetFirst()))
        return {};
    // A folder of our own: nobody else's file is read or replaced.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/mirview-rtf-XXXXXX"));
    if (!dir.isValid())
        return {};
    const QString path = dir.filePath(QStringLiteral("clip.rtf"));
    CRtfWriter writer(&doc);
    // Has to come before any writing: the constructor bound the document's tables, while the
    // clip's text refers to its own copies.
    writer.UseClipParts(clip);
    try {
        if (cells) {
            // The table manager reads the clip's table, and its pieces among the clip's frames.
            const ScopedHtmlClip exporting(&clip);
            if (!writer.WriteCellBlock(path, cells))
                return {};
        } else {
            TCRtfSelection selection;
            selection.firstLine = clip.m_text->GetFirst();
            selection.lastLine = clip.m_text->GetLast();
            // The index is exclusive, so the character count takes in the whole last line.
            selection.lastIndex = selection.lastLine->GetCharCount();
            if (!writer.WriteClip(path, selection))
                return {};
        }
    } catch (const fw::Exception&) {
        // Failures end in an empty result and no message. The temporary folder is removed on this
        // path as well.
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The content is read into memory before the folder disappears. The file object was declared
    // after the folder, so it is destroyed, and thereby closed, first.
    return file.readAll();
}

int ExportDocumentRtf(CZelDoc& doc, const QString& path)
{
    // Frames drawn into the results' metafiles know that an export runs.
    SetDrawingExportRunning(true);
    struct MarkOff {
        // Clears the flag on success, on a file error and on exceptions that the handler below
        // does not catch.
        ~MarkOff() { SetDrawingExportRunning(false); }
    } markOff;
    CRtfWriter writer(&doc);
    try {
        // A 0 for denied access is returned as it is; the message box below belongs to raised file
        // errors.
        return writer.WriteDocument(path);
    } catch (const fw::FileException& e) {
        // The file cannot be made: its name and the cause.
        QString text = fw::LoadResourceString(kCannotCreateMessage);
        const QString cause = e.m_osError ? QString::fromLocal8Bit(std::strerror(e.m_osError)) : QString();
        // The path takes the first "%s" and the cause the next. A text with one placeholder gets
        // the cause on a new line, and a text with none gets both on lines of their own.
        if (text.contains(QLatin1String("%s")))
            text = text.replace(text.indexOf(QLatin1String("%s")), 2, path);
        else
            text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + path;
        // With no system error the cause is empty: a second placeholder is then replaced by
        // nothing, and no extra line is added.
        if (text.contains(QLatin1String("%s")))
            text = text.replace(text.indexOf(QLatin1String("%s")), 2, cause);
        else if (!cause.isEmpty())
            text += QLatin1Char('\n') + cause;
        AppMessageBox(text, fw::MB_OK | fw::MB_ICONSTOP);
        return 0;
    }
}

void InstallRtfExport()
{
    // The lambda captures nothing, so the service depends on no object's lifetime; clip and
    // document arrive with each call.
    ClipServices().exportRtf = [](TCClipData& clip, CZelDoc& doc) { return RenderClipRtf(clip, doc); };
}
