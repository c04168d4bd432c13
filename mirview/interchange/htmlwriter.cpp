// The HTML writer: builds an element tree from the document's paragraphs, runs, fields, notes,
// tables and pictures, and serialises it with the fixed head of every export.
#include "interchange/htmlwriter.h"
#include "interchange/vmlwriter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QSet>
#include <QFileInfo>

#include "app/services.h"
#include "app/startup.h"
#include "caret/clipdata.h"
#include "caret/cliphtml.h"
#include "docfile/zeldoc.h"
#include "drawing/dbrushfill.h"
#include "editing/charnode.h"
#include "editing/notes.h"
#include "editing/zelop.h"
#include "framework/gdi/dc.h"
#include "imgfx.h"
#include "include/imagefilter.h"
#include "layout/glyphrun.h"
#include "pictures/imgstack.h"
#include "fields/bookmark.h"
#include "fields/field.h"
#include "fields/fieldarray.h"
#include "fields/formfields.h"
#include "fields/hyperfields.h"
#include "fields/mergefields.h"
#include "interchange/htmlformelements.h"
#include "interchange/htmlinline.h"
#include "interchange/htmllayer.h"
#include "interchange/htmlcontent.h"
#include "interchange/htmloutput.h"
#include "interchange/htmlparagraph.h"
#include "interchange/htmlpicture.h"
#include "interchange/htmlrawelement.h"
#include "interchange/htmltableelements.h"
#include "interchange/htmlvalues.h"
#include "model/fonttable.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/grapatt.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/numberstyle.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "model/typeset.h"
#include "pictures/imgobj.h"
#include "pictures/pageimages.h"
#include "table/table.h"
#include "tableedit/tablechain.h"

namespace {

// The character style bit of a blank that does not break.
constexpr uint16_t kFixedSpaceStyle = 0x20;

// Colours are held as 0x00BBGGRR, so this value is pure blue. It is the root's default link
// colour, and WriteDocument leaves the link attribute out while the colour is unchanged.
constexpr uint32_t kBlue = 0xFF0000;

// Twips to pixels: 1 to 14 twips give 1 pixel, others are divided by 15 and rounded.
int Px(int twips)
{
    // Without this case 1 to 7 twips would round to 0 and a thin line or small inset would vanish.
    // From 15 up plain rounding applies: 100 twips are 6.67, so 7 pixels. Zero stays 0 and
    // negative lengths stay negative.
    if (twips >= 1 && twips <= 14)
        return 1;
    return int(std::lround(double(twips) / 15.0));
}

QString Num(int v) { return QString::number(v); }

// "#rrggbb" always: colour names differ between readers ("green" is not 00FF00 everywhere).
QString ColourText(uint32_t colour)
{
    // Red sits in the low byte and is printed first: 0xFFF8F0 becomes "#f0f8ff". Each part is
    // padded to two digits, as "#0f0" would be read as another colour. Bits above the low 24 are
    // ignored.
    return QStringLiteral("#%1%2%3")
        .arg(colour & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((colour >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((colour >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}

// The root of a writer tree: the body's colours, the note numbers met in the body and the count
// of top-level items.
class HtmlWriterRoot : public CHtmlElement {
public:
    // The kind HEK_ROOT is what makes WriteHtmlElement write the whole page, with head and body,
    // around this element's children.
    HtmlWriterRoot() : CHtmlElement(HEK_ROOT) {}
    // -1 means no colour of its own, and the body tag then gets no bgcolor; 0 would be black.
    int32_t bgColor = -1;
    uint32_t textColor = 0;
    uint32_t linkColor = kBlue;
    // Counts the paragraphs written at the top level, notes included. ExportToFile uses it to
    // choose the first size of the output buffer.
    int itemCount = 0;
    // WriteTextRun appends a number for each footnote reference it meets, in reading order. Build
    // reads the list after the body to know which note texts to write.
    std::vector<int> footnotes;
    std::vector<int> endnotes;
    // Set by Build while it writes the note texts. Until then WriteLineContent passes over lines
    // that belong to a note, unless a clip is being written.
    bool noteSection = false;
    // Set when some link field leads to the top of the page. WriteDocument then writes the anchor
    // "_top" that such links name.
    bool topAnchor = false;
    QString backgroundSound;
    int layerCounter = 1; // layers are numbered from 1 in each export
    bool noPrivateAttributes = false;
};

// While a document is written: whether its b: attributes stay out (the document's choice).
bool g_noPrivateAttributes = false;

// A paragraph of the writer: the reader's paragraph with the twips the writer fills in.
class HtmlWriterParagraph : public CHtmlParagraphElement {
public:
    HtmlWriterParagraph()
    {
        // The writer's lengths: margins in pixels, indents in points, line height in twips.
        fontSize = 12;
        // These defaults stay for paragraphs no document line fills, such as the blank one after a
        // page break or the one that holds loose frames.
        topMargin = 8;
        bottomMargin = 8;
    }
};

// A frame the VML writer draws (drawings, groups, text boxes with content, cropped pictures).
class HtmlVmlFrameElement : public CHtmlElement {
public:
    // The three pointers are borrowed and are used only when the tree is serialised. The frame,
    // its op and the export state must therefore live until WriteHtmlElement has run.
    HtmlVmlFrameElement(TCZelOp* op, TCFrame* frame, CHtmlExportState* state)
        : CHtmlElement(HEK_VML_SHAPE), op(op), frame(frame), state(state)
    {
    }
    TCZelOp* op;
    TCFrame* frame;
    CHtmlExportState* state;
};

// Hands the child to its parent and returns a plain pointer to it. The pointer stays valid when
// the parent's list grows, because the list moves the owning pointers and not the elements.
CHtmlElement* Adopt(CHtmlElement* parent, std::unique_ptr<CHtmlElement> child)
{
    CHtmlElement* raw = child.get();
    parent->children.push_back(std::move(child));
    return raw;
}

// ---- building ----

bool SameSpan(const CHtmlFontElement& a, const CHtmlFontElement& b)
{
    // Compares what the reader would see and not the attribute number, so two text attributes that
    // look alike share one font element.
    return a.bold == b.bold && a.italic == b.italic && a.underline == b.underline && a.strike == b.strike
           && a.superscriptOn == b.superscriptOn && a.subscriptOn == b.subscriptOn && a.textColor == b.textColor
           && a.bgColor == b.bgColor && a.size == b.size && a.family == b.family && a.asciiFamily == b.asciiFamily;
}

bool HasText(TCFrame* frame);
// A text box holding text is drawn as a VML shape with its text inside.
// A text box holding text, or one drawn with an auto-shape outline: the VML writer's.
// A picture written as an IMG: not a drawing filled with one, not cropped.
bool IsPlainPicture(TCFrame* frame)
{
    // The cast gives null for a frame that is not a picture, which then counts as not plain.
    auto* picture = dynamic_cast<TCImgObj*>(frame);
    if (!picture || IsPictureFilledShape(*frame))
        return false;
    // A crop counts only when its rectangle has both width and height; an empty rectangle means
    // the picture is shown whole.
    const TRect& c = picture->m_crop;
    return !(c.right > c.left && c.bottom > c.top);
}

bool IsTextBoxWithContent(TCFrame* frame)
{
    if (frame->m_type != TCFrame::kTextBox)
        return false;
    // The attributes may be missing. An empty text box still qualifies when it has a shape tag and
    // a positive shape code, as its outline is then visible by itself.
    const TCGrapAtt* att = frame->GetGrapAtt();
    return HasText(frame) || (att && att->GetShapeTag() != 0 && att->GetShapeCode() > 0);
}

// Turns lines into an element tree with a stack of open elements. Build goes through the
// paragraphs, WriteParagraph through their lines, and WriteLineContent sends each node to the
// text, bookmark, frame or field code. Table cells and boxes come back in through WriteFrameText.
// New elements land in whatever is on top of the stack, so each Open needs its Close, and a font
// span must be closed before anything that may not sit inside it.
class TreeBuilder {
public:
    // WriteFrameParagraphsHtml starts in the middle, at WriteFrameText, without going through
    // Build, and needs this access for it.
    friend void ::WriteFrameParagraphsHtml(HtmlOutputBuffer&, TCZelOp&, TCFrame&, CHtmlExportState&);
    TreeBuilder(TCZelOp* op, HtmlWriterRoot& root, CHtmlExportState& state)
        : m_op(op), m_root(root), m_state(state)
    {
        // Both the op and its document may be null. The tables then stay null unless a clip
        // supplies them, and the methods below test for that.
        m_doc = op ? op->GetDocument() : nullptr;
        m_clip = HtmlClip();
        if (m_doc) {
            m_paraAtts = m_doc->GetParaAttArray();
            m_textAtts = m_doc->GetTextAttArray();
            m_fonts = m_doc->GetFontArray();
            m_fields = m_doc->GetFieldArray();
            if (m_doc->GetTypesetInfo())
                m_bookmarks = &m_doc->GetTypesetInfo()->GetBookmarks();
        }
        // A clip brings its own tables, and the attribute numbers in its lines count in those.
        // Paragraph, text and font tables fall back to the document's when the clip has none.
        if (m_clip) {
            if (m_clip->m_paraAtts)
                m_paraAtts = m_clip->m_paraAtts.get();
            if (m_clip->m_textAtts)
                m_textAtts = m_clip->m_textAtts.get();
            if (m_clip->m_fonts)
                m_fonts = m_clip->m_fonts.get();
            // Fields and bookmarks are taken over even when null: a clip without fields has none,
            // and the document's are not searched in their place.
            m_fields = m_clip->m_fields.get();
            m_bookmarks = m_clip->m_bookmarks.get();
        }
        // The root is the bottom of the stack and Close never removes it, so Top always has an
        // element to return.
        m_stack.push_back(&m_root);
    }

    bool Build(TCLineList* lines, TCFrameList* frames);

private:
    CHtmlElement* Top() const { return m_stack.back(); }
    CHtmlElement* Add(std::unique_ptr<CHtmlElement> e) { return Adopt(Top(), std::move(e)); }
    // Adds the element and makes it the parent of what follows. The pointer returned is what Close
    // must later be given.
    CHtmlElement* Open(std::unique_ptr<CHtmlElement> e)
    {
        CHtmlElement* raw = Add(std::move(e));
        m_stack.push_back(raw);
        return raw;
    }
    void Close(CHtmlElement* e)
    {
        // Closes e and whatever is still open inside it.
        auto it = std::find(m_stack.begin(), m_stack.end(), e);
        // An element that is no longer open is passed over, so closing one twice does no harm. The
        // root, at the bottom, is refused.
        if (it != m_stack.end() && it != m_stack.begin())
            m_stack.erase(it, m_stack.end());
    }
    // To be called before adding anything that is not text of the run, such as an anchor, a frame
    // or a control; otherwise that element would land inside the font tag. Calling it with no span
    // open only resets the state.
    void CloseSpan(HtmlWriterParagraph& p)
    {
        if (p.spanOpen && m_span)
            Close(m_span);
        p.spanOpen = 0;
        m_span = nullptr;
    }

    // Null when there is no line or no attribute table; callers must test.
    const TCParaAtt* ParaOf(const TCLine* line) const
    {
        return m_paraAtts && line ? &m_paraAtts->GetAt(line->GetParaAttIndex()) : nullptr;
    }
    // Given a paragraph's first line, this is the last line of the paragraph before it, which is
    // enough to read that paragraph's attributes. Null at the start of the list.
    TCLine* PrevParagraphLine(TCLine* first) const
    {
        TCLineList* owner = first ? first->GetOwner() : nullptr;
        return owner ? owner->GetPrev(first) : nullptr;
    }
    TCLine* NextLine(TCLine* line) const
    {
        TCLineList* owner = line ? line->GetOwner() : nullptr;
        if (!owner)
            return nullptr;
        // Body text, note text and a cell cut by a page end go on in the next frame of their
        // chain.
        return m_clip ? GetNextLineAcrossPieces(*m_clip, line) : owner->GetNextLine(line);
    }
    // A clip's anchored frames are tried first, then its loose objects, then the document. The
    // document is searched as well when the clip does not hold the frame, and null means it is
    // nowhere.
    TCFrame* FindFrame(uint32_t id) const
    {
        if (m_clip)
            for (TCFrameList* list : {m_clip->m_anchoredFrames.get(), m_clip->m_objects.get()})
                if (list)
                    for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f))
                        if (uint32_t(f->m_id) == id)
                            return f;
        return m_doc ? m_doc->FindFrameById(int32_t(id)) : nullptr;
    }

    void FillFromLine(HtmlWriterParagraph& p, TCLine* line);
    uint8_t AdjustBorderSides(TCLine* line, uint8_t sides);
    TCLine* WriteParagraph(TCLine* line, bool count);
    void WritePageBreak(TCLine* first);
    TCLine* WriteLines(HtmlWriterParagraph& p, TCLine* line);
    void WriteLineContent(HtmlWriterParagraph& p, TCLine* line);
    int WriteTextRun(HtmlWriterParagraph& p, TCLine* line, int first, bool fieldResult);
    QString NoteText(const TCCharNode& node) const;
    bool WriteFieldStart(HtmlWriterParagraph& p, TCField* field);
    void WriteFrameText(TCFrame* frame);
    void WriteRawObjectFrame(TCFrame* frame);
    int SpaceWidthTwips(uint16_t face, int sizeTwips) const;

    void WriteAnchoredFrame(TCFrame* frame);
    void WriteFloatingFrame(TCFrame* frame, int stackingIndex);
    void WriteTableFrame(TCFrame* frame);
    void WriteTextFrameAsTable(TCFrame* frame);
    void WritePictureFrame(TCImgObj* picture);
    QString ExportPictureSource(TCImgObj* picture);

    TCZelOp* m_op;
    CZelDoc* m_doc = nullptr;
    TCClipData* m_clip = nullptr;
    HtmlWriterRoot& m_root;
    CHtmlExportState& m_state;
    TCParaAttArray* m_paraAtts = nullptr;
    TCTextAttArray* m_textAtts = nullptr;
    TCFontArray* m_fonts = nullptr;
    TCFieldArray* m_fields = nullptr;
    TCBkMkArray* m_bookmarks = nullptr;
    std::vector<CHtmlElement*> m_stack;
    CHtmlElement* m_span = nullptr;
    // The field whose start mark was met last. It can be set while m_fieldElement is null: a table
    // of contents is recognised but opens no element.
    TCField* m_openField = nullptr;
    // The link, input or select opened for that field. It also tells WriteLineContent whether the
    // field's result is to be written or is already shown by a control.
    CHtmlElement* m_fieldElement = nullptr;
    // Frame numbers of the tables this builder has written, so a table reached a second time is
    // not written again.
    std::set<int32_t> m_writtenTables;
    // One counter for nested frame texts and tables together. WriteFrameText stops beyond 32 and
    // WriteTableFrame beyond 16, and each takes its own step back when it is done.
    int m_depth = 0;
    // Spaces met since the last visible character, kept across runs and lines. It starts at 1, so
    // a space opening a paragraph is already treated as following another.
    int m_spaces = 1;
};

uint8_t TreeBuilder::AdjustBorderSides(TCLine* line, uint8_t sides)
{
    // Touching bordered paragraphs share one line between them.
    TCLine* first = line->GetParagraphFirstLine();
    TCLine* prev = PrevParagraphLine(first ? first : line);
    if ((sides & 1) && prev)
        if (const TCParaAtt* a = ParaOf(prev); a && (a->GetBorderBlock()[0] & 2))
            sides &= uint8_t(~1);
    TCLine* last = line->GetParagraphLastLine();
    TCLine* next = NextLine(last ? last : line);
    if ((sides & 2) && next)
        if (const TCParaAtt* a = ParaOf(next); a && (a->GetBorderBlock()[0] & 1))
            sides &= uint8_t(~2);
    return sides;
}

// Turns the paragraph's attributes into the element's fields, in the units ParagraphAttributes
// expects. A line without attributes leaves the constructor's values.
void TreeBuilder::FillFromLine(HtmlWriterParagraph& p, TCLine* line)
{
    const TCParaAtt* att = ParaOf(line);
    if (!att)
        return;
    // Only the low four bits are the alignment. ParagraphAttributes names 1 right, 2 center and 3
    // justify, and writes nothing for other values.
    p.alignment = att->GetAlignment() & 0x0F;
    const int kind = att->GetLineSpacingMode();
    const int value = att->GetLineSpacingValue();
    // A percentage is stored as a negative number to tell it from a length: 160 becomes -160 and
    // is written as line-height 1.6.
    if (kind == 1) {
        p.lineHeight = -value;
    } else if (kind == 2) {
        // A fixed height stays in twips and is positive: 300 is written as 15pt.
        p.lineHeight = value;
    } else {
        // Added to the line height, which CSS cannot say: the tallest line plus the value, and
        // the value itself in the private attributes.
        int tallest = 0;
        // Goes through the lines to the end of the paragraph. With a tallest line of 240 and a
        // value of 150 the height becomes 390 twips, written as 19.5pt.
        for (TCLine* l = line; l; l = NextLine(l)) {
            tallest = std::max(tallest, int(l->GetHeight()));
            if (l->IsParagraphLast())
                break;
        }
        p.lineHeight = value + tallest;
    }
    p.privateLineSpacing = value;
    p.privateLineSpacingUnit = kind;
    // Twips to whole points by integer division, which drops the remainder: 210 gives 10. A
    // hanging indent stays negative.
    p.textIndent = att->GetFirstIndent() / 20;
    // A left indent below zero becomes 0, while the right indent is passed on with its sign.
    p.leftMargin = std::max(0, att->GetLeftIndent() / 20);
    p.rightMargin = att->GetRightIndent() / 20;
    TCLine* prev = PrevParagraphLine(line);
    const TCParaAtt* prevAtt = prev ? ParaOf(prev) : nullptr;
    // The space after the previous paragraph is added to this one's space before, although that
    // paragraph also writes it as its bottom margin. CSS collapses touching margins to the larger
    // one, so 150 after and 75 before must give a top margin of 225 twips, 15 pixels, to show the
    // whole gap.
    const int top = (prevAtt ? prevAtt->GetSpaceAfter() : 0) + att->GetSpaceBefore();
    p.topMargin = Px(top);
    p.privateSa = p.topMargin;
    p.bottomMargin = Px(att->GetSpaceAfter());
    p.privateSb = p.bottomMargin;
    p.privateOo = line->GetNumberingValue();
    p.privateBi = line->GetBulletNumber();
    p.privateBd = line->GetOutlineLevel() & 0x0F;
    // The block is read by position: byte 0 the sides, byte 1 the line style, byte 2 the fill
    // kind, then 32-bit width, colour and shade at 4, 8 and 12. In the sides, 1 is top, 2 bottom,
    // 4 left and 8 right.
    const std::array<uint8_t, 24> block = att->GetBorderBlock();
    p.borderSides = AdjustBorderSides(line, block[0] & 0x0F);
    p.borderStyle = block[1];
    p.borderWidth = int32_t(fw::GetU32(block.data() + 4));
    p.borderColor = int32_t(fw::GetU32(block.data() + 8) & 0xFFFFFF);
    const uint32_t shade = fw::GetU32(block.data() + 12) & 0xFFFFFF;
    // White shading is not written, nor is shading of another fill kind; the background then stays
    // unset.
    if (block[2] == 1 && shade != 0xFFFFFF)
        p.bgColor = int32_t(shade);
}

// Writes one paragraph and returns the line after it, or null at the end, so callers loop on the
// result. Only calls with `count` set add to the root's item count; text inside frames does not.
TCLine* TreeBuilder::WriteParagraph(TCLine* line, bool count)
{
    auto made = std::make_unique<HtmlWriterParagraph>();
    // The reference is taken before the element is moved into the tree. It stays good, as only
    // ownership moves.
    HtmlWriterParagraph& p = *made;
    FillFromLine(p, line);
    Open(std::move(made));
    m_spaces = 1;
    TCLine* next = WriteLines(p, line);
    CloseSpan(p);
    // A field that runs on past the paragraph's end is closed with the paragraph, because its
    // element cannot stay open over the end of a p. The next paragraph does not open it again.
    if (m_fieldElement) {
        Close(m_fieldElement);
        m_fieldElement = nullptr;
        m_openField = nullptr;
    }
    Close(&p);
    if (count)
        ++m_root.itemCount;
    return next;
}

TCLine* TreeBuilder::WriteLines(HtmlWriterParagraph& p, TCLine* line)
{
    TCLine* l = line;
    while (l) {
        WriteLineContent(p, l);
        // Read before moving on, since it belongs to the line just written. The paragraph ends at
        // its last line or at the paragraph-end character, whichever is seen first.
        const bool last = l->IsParagraphLast() || p.paragraphEnded;
        l = NextLine(l);
        if (last)
            break;
    }
    return l;
}

// The text of a note number. Flag 1 is a footnote reference and 2 the mark at the footnote's text;
// 4 and 8 are the same pair for endnotes.
QString TreeBuilder::NoteText(const TCCharNode& node) const
{
    const bool foot = node.flags == 1 || node.flags == 2;
    // Only the low 16 bits are the number.
    const int number = int(node.value & 0xFFFF);
    QString format = QStringLiteral("#");
    int style = 0;
    if (m_doc && m_doc->GetTypesetInfo()) {
        TCNote& settings = foot ? m_doc->GetTypesetInfo()->GetFootnote() : m_doc->GetTypesetInfo()->GetEndnote();
        // The reference shows the number alone; the brackets of the format belong to the mark.
        style = settings.m_numberStyle;
        // With the format "#)" note 3 shows as "3)" at its text and as "3" at its reference, when
        // the style gives plain digits.
        if (node.flags == 2 || node.flags == 8)
            format = settings.m_format;
    }
    // The result is escaped here because WriteTextRun places it inside markup that is written out
    // unchanged.
    QString text = format;
    text.replace(QLatin1Char('#'), FormatNumberInStyle(number, style));
    return EscapeHtmlAttribute(text);
}

// One space of the face at the size (twips), as the page shows it at 96 dots per inch.
int TreeBuilder::SpaceWidthTwips(uint16_t face, int sizeTwips) const
{
    // A font table or entry that is missing leaves the family name empty, and Qt then picks a
    // font.
    const TCFontEntry* entry = m_fonts ? m_fonts->GetAt(face) : nullptr;
    QFont font(entry ? entry->GetFaceName() : QString());
    // 15 twips are one pixel, so 240 twips ask for a 16 pixel font. QFont refuses sizes below 1.
    // The advance is turned back with the same factor: 4 pixels are 60 twips.
    font.setPixelSize(std::max(1, sizeTwips / 15));
    return qRound(QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')) * 15);
}

// The first node and every space after a space become no-break spaces, so runs of spaces keep
// their width; markup characters become entities.
int TreeBuilder::WriteTextRun(HtmlWriterParagraph& p, TCLine* line, int first, bool fieldResult)
{
    // The first node decides attribute and font for the whole run, which goes on until a node
    // differs in attribute, font or kind. The return value is the number of nodes taken beyond the
    // first, as the caller's loop steps over that one itself.
    const TCCharNode* head = line->GetCharNode(uint16_t(first));
    const uint16_t attr = head->attr;
    const TCTextAtt& att = m_textAtts->GetAtOrDefault(attr);
    const uint16_t face = att.GetFontForChar(m_fonts, head->TextCode());
    // The span is made when the run has text; a run that looks like the open span's goes on in it.
    auto openSpan = [&] {
        auto span = std::make_unique<CHtmlFontElement>();
        const uint16_t s = att.GetStyle();
        span->bold = (s & TCTextAtt::kStyleBold) ? 1 : 0;
        span->italic = (s & TCTextAtt::kStyleItalic) ? 1 : 0;
        span->underline = (s & TCTextAtt::kStyleUnderline) ? 1 : 0;
        span->strike = (s & TCTextAtt::kStyleStrikeOut) ? 1 : 0;
        // The position bits hold a small number and not two flags: 1 is raised, 2 is lowered, so a
        // span is never both.
        span->superscriptOn = (s & TCTextAtt::kStylePosition) == 1;
        span->subscriptOn = (s & TCTextAtt::kStylePosition) == 2;
        const uint32_t colour = att.GetTextColor();
        // All bits set means the text has no colour of its own; -1 then keeps the color attribute
        // out.
        span->textColor = colour == 0xFFFFFFFF ? -1 : int32_t(colour & 0xFFFFFF);
        if (att.GetBackShown())
            span->bgColor = int32_t(att.GetBackColor() & 0xFFFFFF);
        // The run's first character chooses the size: from 0x1100 up the Hangul size counts, below
        // it the Latin one.
        const bool hangul = head->TextCode() >= 0x1100;
        span->size = hangul ? att.GetHangulSize() : att.GetLatinSize();
        if (const TCFontEntry* font = m_fonts ? m_fonts->GetAt(face) : nullptr)
            span->family = font->GetFaceName();
        // A Latin face that differs from the span's is kept beside it. WriteFontElement lists both
        // in the face attribute, the main one first.
        if (const TCFontEntry* latin = m_fonts ? m_fonts->GetAt(att.GetLatinFace()) : nullptr;
            latin && latin->GetFaceName() != span->family)
            span->asciiFamily = latin->GetFaceName();
        // The open span is reused only if it is also the innermost open element; otherwise the
        // text would land in something opened inside it. The cast holds because only this lambda
        // makes the elements m_span points to.
        if (p.spanOpen && m_span && SameSpan(*static_cast<CHtmlFontElement*>(m_span), *span) && Top() == m_span)
            return;
        CloseSpan(p);
        m_span = Open(std::move(span));
        p.spanOpen = 1;
        p.spanAttribute = attr;
    };
    const auto hangul = [&] { return head->TextCode() >= 0x1100; };
    QString text;
    // Moves the collected text into the tree. With nothing collected no span is opened, so a run
    // of dropped characters leaves no empty font element.
    auto flush = [&] {
        if (!text.isEmpty()) {
            openSpan();
            Add(std::make_unique<CHtmlTextElement>(text));
        }
        text.clear();
    };
    // A space after a space (or at the paragraph's start) is a no-break space, so runs of
    // spaces keep their width; a lone space stays a space.
    int& spaces = m_spaces;
    int i = first;
    const int count = line->GetCharCount();
    for (; i < count; ++i) {
        const TCCharNode* n = line->GetCharNode(uint16_t(i));
        if (n->kind == 2) {
            // A note node with other attributes ends the run unless it is the run's first node,
            // which must be taken here or it would be lost.
            if (i > first && n->attr != attr)
                break;
            const int number = int(n->value & 0xFFFF);
            const QString mark = NoteText(*n);
            // Three digits at least, so note 7 is "footnote_item_007". Reference and note text
            // build their names from the same string, which is what makes the link meet its
            // anchor.
            const QString num = QString::asprintf("%03d", number);
            // The tags go straight into the run's text, as text elements are written without
            // escaping. Only the reference cases record the number, so a note whose text merely
            // carries its mark is not queued again.
            switch (n->flags) {
            case 1:
                text += QStringLiteral("<a href=\"#footnote_item_%1\" style=\"text-decoration:none\"><sup>%2</sup></a>")
                            .arg(num, mark);
                m_root.footnotes.push_back(number);
                break;
            case 2: text += QStringLiteral("<a name=\"footnote_item_%1\"></a><sup>%2</sup>").arg(num, mark); break;
            case 4:
                text += QStringLiteral("<a href=\"#endnote_item_%1\" style=\"text-decoration:none\"><sup>%2</sup></a>")
                            .arg(num, mark);
                m_root.endnotes.push_back(number);
                break;
            case 8: text += QStringLiteral("<a name=\"endnote_item_%1\"></a><sup>%2</sup>").arg(num, mark); break;
            default: break;
            }
            continue;
        }
        // Nodes of kind 4 belong to a field's result and are taken only in that mode, others only
        // outside it. At the change the run ends and WriteLineContent looks at the node afresh.
        if (!n->IsText() || (fieldResult && n->kind != 4) || (!fieldResult && n->kind == 4))
            break;
        // Attributes may change in the middle of a line; the next call starts a new run and, if it
        // looks different, a new span.
        if (n->attr != attr)
            break;
        const char16_t c = n->TextCode();
        // A run ends where the script's font changes, never inside a surrogate pair.
        if (i > first && c > 32 && !QChar::isLowSurrogate(c) && att.GetFontForChar(m_fonts, c) != face)
            break;
        switch (c) {
        case 11:
        line_break:
            // The text so far must go in before the break element, or it would appear after it.
            // The span is opened even without text so that the break sits inside it.
            flush();
            openSpan();
            Add(std::make_unique<CHtmlBreakElement>());
            // The next text starts on a new source line, which keeps the file readable.
            text = QStringLiteral("\r\n");
            spaces = 0;
            break;
        case 9: {
            // A tab is as many no-break spaces of the run's font as fill its laid-out width.
            const std::vector<int32_t>& xs = line->XPositions();
            // The width is the distance to the next character's position. At the line's end, or
            // without laid-out positions, it is 0.
            const int width = i + 1 < line->GetCharCount() && size_t(i) + 1 < xs.size() ? std::max(0, xs[size_t(i) + 1] - xs[size_t(i)]) : 0;
            const int space = SpaceWidthTwips(face, hangul() ? att.GetHangulSize() : att.GetLatinSize());
            // Rounded to the nearest count: with spaces of 60 twips a tab of 900 gives 15, and one
            // of 930 gives 16 because the rest of 30 is half a space. A tab narrower than one
            // space still gives one.
            int n = space ? width / space : 0;
            if (width < space)
                n = 1;
            else if (space && width % space >= space / 2)
                ++n;
            // The cap of 400 keeps one very wide tab from filling the page's source.
            for (int k = 0; k < std::min(n, 400); ++k)
                text += QLatin1String("&nbsp;");
            break;
        }
        case 12:
            // The rule is placed beside the text and not within a font tag. Text after it opens a
            // new span by itself.
            flush();
            CloseSpan(p);
            Add(std::make_unique<CHtmlRuleElement>());
            spaces = 0;
            break;
        case 32:
            // A blank that must not break (how a page's no-break space is read) stays one.
            text += spaces || (att.GetStyle() & kFixedSpaceStyle) ? QLatin1String("&nbsp;") : QLatin1String(" ");
            // Counted for both forms, so in three spaces in a row the first is plain and the other
            // two do not break.
            ++spaces;
            break;
        case 60: text += QLatin1String("&lt;"); break;
        case 62: text += QLatin1String("&gt;"); break;
        case 34: text += QLatin1String("&quot;"); break;
        case 38: text += QLatin1String("&amp;"); break;
        case 160:
            text += QLatin1String("&nbsp;");
            spaces = 0;
            break;
        // The paragraph's end, except in a field's result, where it is only a line break within
        // the result and shares that code.
        case 10:
            if (fieldResult)
                goto line_break;
            // An empty paragraph still shows as a line.
            if (line->GetCharCount() == 1 && line->IsParagraphFirst())
                text += QLatin1String("&nbsp;");
            // Stops this run, then the line in WriteLineContent, then the paragraph in WriteLines,
            // even if the line is not marked as the last.
            p.paragraphEnded = 1;
            break;
        case 0: break;
        default:
            // Other control codes have no place in HTML text.
            if (c < 32)
                break;
            // Surrogates pass one at a time and meet again in the string, since a run is not split
            // for a font change before a low surrogate.
            text += QChar(c);
            spaces = 0;
            break;
        }
        if (p.paragraphEnded)
            break;
    }
    // Whatever was collected since the last break or rule still has to go into the tree.
    flush();
    // When the loop stops at its very first node the difference is -1. Raising it to 0 makes the
    // caller pass over that node and not meet it for ever.
    return std::max(0, i - first - 1);
}

// Opens the element that stands for a field and leaves it open in m_fieldElement until the end
// mark, the end of the paragraph or, for a control, the next ordinary text. False means a field
// without an HTML form, whose result is written as plain text.
bool TreeBuilder::WriteFieldStart(HtmlWriterParagraph& p, TCField* field)
{
    auto openLink = [&](int kind, const QString& href, const QString& target) {
        // The span has to go first: an anchor opened inside a font element would be closed
        // together with it at the next change of style.
        CloseSpan(p);
        auto a = std::make_unique<CHtmlLinkElement>();
        a->linkKind = kind;
        a->address = href;
        a->targetText = target;
        m_fieldElement = Open(std::move(a));
        return true;
    };
    const uint32_t kind = field->GetKindTag();
    switch (kind) {
    // A table of contents has no tag of its own; true without an element lets its result through
    // as text and links.
    case kFieldTocTag: return true;
    case kFieldPageRefTag:
    case kFieldRefTag: {
        // A reference to a bookmark goes to that bookmark's anchor.
        QString name;
        const TCBookmark* mark = nullptr;
        // A reference names its bookmark directly. A page reference keeps it in its parameters: a
        // first 32-bit word of 0 and the bookmark's number at byte 8, which takes at least 12
        // bytes to read.
        if (auto* ref = dynamic_cast<TCField_Ref*>(field); ref && ref->GetSource() == TCField_Ref::kSourceBookmark)
            mark = m_bookmarks ? m_bookmarks->FindById(uint16_t(ref->GetTargetId())) : nullptr;
        else if (kind == kFieldPageRefTag && field->GetParamLength() >= 12 && field->ParamData()
                 && fw::GetU32(field->ParamData()) == 0)
            mark = m_bookmarks ? m_bookmarks->FindById(uint16_t(fw::GetU32(field->ParamData() + 8))) : nullptr;
        if (mark)
            name = mark->m_name;
        return openLink(1, QStringLiteral("#") + name, QString());
    }
    case kFieldHyperTag: {
        auto* h = static_cast<TCField_Hyper*>(field);
        QString href = h->m_address;
        QString target;
        // Kind 1 is a place in this or another page, 2 a web page, 4 a mail address and 5 the top
        // of the page. Other kinds keep their address and get no target.
        switch (h->m_linkKind) {
        case 1:
            // The place is added after "#": an empty address with the target "part2" becomes
            // "#part2", a link within the page.
            if (!h->m_target.isEmpty())
                href += QLatin1Char('#') + h->m_target;
            target = QStringLiteral("_self");
            break;
        case 2:
            // Without a scheme a browser would take such an address for a file beside the page.
            if (href.left(4).compare(QLatin1String("www."), Qt::CaseInsensitive) == 0)
                href.prepend(QLatin1String("http://"));
            target = QStringLiteral("_blank");
            break;
        case 4:
            // Added only when absent, so an address stored with the prefix does not get it twice.
            if (!href.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
                href.prepend(QLatin1String("mailto:"));
            target = QStringLiteral("_blank");
            break;
        case 5:
            // Names the anchor WriteDocument writes when Build has found a link of this kind.
            href = QStringLiteral("#_top");
            target = QStringLiteral("_self");
            break;
        default: break;
        }
        return openLink(int(h->m_linkKind), href, target);
    }
    case kFieldCheckTag: {
        CloseSpan(p);
        auto in = std::make_unique<CHtmlInputElement>();
        in->checked = field->GetStatusOfCheck() != 0 ? 1 : 0;
        in->controlKind = in->checked ? kControlCheckedBox : kControlCheckBox;
        in->name = field->GetName();
        m_fieldElement = Open(std::move(in));
        return true;
    }
    case kFieldStringTag:
    case kFieldButtonTag: {
        CloseSpan(p);
        auto in = std::make_unique<CHtmlInputElement>();
        QString value = field->GetResultText();
        // A button shows its caption. A text field shows its result or, when that is empty, its
        // prompt.
        if (kind == kFieldButtonTag)
            value = static_cast<TCField_Button*>(field)->m_caption;
        else if (value.isEmpty())
            value = static_cast<TCField_String*>(field)->m_prompt;
        in->controlKind = kind == kFieldButtonTag ? kControlButton : kControlText;
        in->name = field->GetName();
        in->value = value;
        // The size is counted in characters, and an empty field still gets room for three.
        in->inputSize = std::max(3, int(value.size()));
        m_fieldElement = Open(std::move(in));
        return true;
    }
    case kFieldListTag: {
        CloseSpan(p);
        auto* list = static_cast<TCField_List*>(field);
        auto select = std::make_unique<CHtmlSelectElement>();
        select->displayText = field->GetName();
        select->visibleRows = 1;
        // The options are complete before the select is opened. Their text is escaped here, since
        // the writer puts out text elements as they are.
        for (size_t k = 0; k < list->m_items.size(); ++k) {
            auto option = std::make_unique<CHtmlOptionElement>();
            // The choice is a position in the list; a value outside it leaves all options
            // unselected.
            option->selected = int(k) == field->GetIndexOfList() ? 1 : 0;
            option->children.push_back(std::make_unique<CHtmlTextElement>(EscapeHtmlAttribute(list->m_items[k])));
            select->children.push_back(std::move(option));
        }
        m_fieldElement = Open(std::move(select));
        return true;
    }
    default: return false;
    }
}

// Sends each node of a line to its writer: text and notes, bookmarks (1), frames (3) and field
// marks (4). WriteTextRun may take several nodes at once and reports how many, so the index moves
// on by that number.
void TreeBuilder::WriteLineContent(HtmlWriterParagraph& p, TCLine* line)
{
    // Note texts are not part of the body. They are skipped here and written by Build in their own
    // sections, after the body has shown which notes are referred to.
    if (line->GetNoteNumber() != 0 && !m_clip && !m_root.noteSection)
        return;
    if (!m_textAtts || !line->GetNodes())
        return;
    const int count = line->GetCharCount();
    // Numbers the floating frames of this line from 0, which becomes their stacking order.
    int floating = 0;
    for (int i = 0; i < count; ++i) {
        const TCCharNode* n = line->GetCharNode(uint16_t(i));
        switch (n->kind) {
        case 0:
        case 2:
        case 5:
        case 7:
        case 8:
        case 9:
            // Ordinary text after a check box, button, text field or list does not belong to it,
            // so the control is closed. Links and references stay open, because text inside them
            // is part of the link until the end mark.
            if (m_fieldElement && m_openField && m_openField->GetKindTag() != kFieldHyperTag
                && m_openField->GetKindTag() != kFieldRefTag && m_openField->GetKindTag() != kFieldPageRefTag) {
                Close(m_fieldElement);
                m_fieldElement = nullptr;
                m_openField = nullptr;
            }
            i += WriteTextRun(p, line, i, false);
            if (p.paragraphEnded)
                return;
            break;
        case 1: {
            // Of these bits only the first may be set for an anchor to be written; other bookmark
            // nodes leave nothing.
            const int which = n->flags & 0x0B;
            if (which != 1)
                break;
            const TCBookmark* mark = m_bookmarks ? m_bookmarks->FindById(uint16_t(n->value)) : nullptr;
            if (!mark)
                break;
            // Keeps the anchor out of the font tag; the text after it opens a new span.
            CloseSpan(p);
            auto a = std::make_unique<CHtmlLinkElement>();
            // Kind 0 means no href, so the tag is a place to go to and not a link.
            a->linkKind = 0;
            a->anchorName = mark->m_name;
            Add(std::move(a));
            break;
        }
        case 3:
            if (TCFrame* frame = FindFrame(n->value)) {
                CloseSpan(p);
                // Floating frames become layers or side elements, others stay in the text. A frame
                // number that is not found is passed over.
                if (frame->IsFloating()) {
                    WriteFloatingFrame(frame, floating++);
                } else {
                    WriteAnchoredFrame(frame);
                    // The paragraph then writes no line height, which would otherwise hold a line
                    // to the text's height while the frame in it needs more.
                    p.keepLineHeight = 1;
                    // Readers keep a blank after a picture in the text, so it need not be a
                    // no-break space.
                    if (IsPlainPicture(frame))
                        m_spaces = 0;
                }
            }
            break;
        case 4:
            // The flags say which part of a field the node is: 1 the start, 2 the end, 4 the
            // result, and 4 with 0x20 a frame within the result.
            if (n->flags & 0x01) {
                TCField* field = m_fields ? m_fields->FindById(n->value) : nullptr;
                // An empty field leaves nothing, except a form control, which stands for itself.
                const uint32_t kind = field ? field->GetKindTag() : 0;
                const bool control = kind == kFieldCheckTag || kind == kFieldStringTag || kind == kFieldListTag
                                     || kind == kFieldButtonTag;
                const TCCharNode* next = i + 1 < count ? line->GetCharNode(uint16_t(i + 1)) : nullptr;
                // When the start mark is followed at once by the end mark there is no result, and
                // opening a link here would leave an empty anchor.
                if (!control && next && next->kind == 4 && ((next->flags & 0x02) || next->flags == 0))
                    break;
                // An unknown field leaves m_openField null, so the nodes of its result are written
                // as plain text.
                if (field && WriteFieldStart(p, field))
                    m_openField = field;
                else
                    m_openField = nullptr;
            } else if (n->flags & 0x02) {
                // The span lies inside the field's element and is closed before it.
                CloseSpan(p);
                if (m_fieldElement)
                    Close(m_fieldElement);
                m_fieldElement = nullptr;
                m_openField = nullptr;
            } else if ((n->flags & 0x20) && (n->flags & 0x04)) {
                // The frame is added while the field's element is still open, which places a
                // picture inside its link.
                if (TCFrame* frame = FindFrame(n->value)) {
                    CloseSpan(p);
                    WriteAnchoredFrame(frame);
                    p.keepLineHeight = 1;
                }
            } else if (n->flags & 0x04) {
                // A form control stands for its result; other results are text.
                const bool form = m_openField && m_fieldElement && m_fieldElement->kind != HEK_LINK;
                if (!form)
                    i += WriteTextRun(p, line, i, true);
            }
            break;
        default: break;
        }
    }
}

// Writes the paragraphs of a cell, box or layer into the element on top of the stack. It is
// entered from the middle of another paragraph, whose state it must leave as it was.
void TreeBuilder::WriteFrameText(TCFrame* frame)
{
    TCLineList* lines = frame ? frame->GetLineList() : nullptr;
    if (!lines)
        return;
    // Frames nest in cells and boxes; a document nested past any sense stops here.
    if (++m_depth > 32) {
        // The step is taken back here as well, since the normal way out below is not reached.
        --m_depth;
        return;
    }
    // The paragraphs of the frame, with the span and field state of the enclosing paragraph
    // kept aside.
    CHtmlElement* span = m_span;
    TCField* field = m_openField;
    CHtmlElement* fieldElement = m_fieldElement;
    // With the outer values left in place, the end of the first inner paragraph would close the
    // outer link, and with it the cell being filled.
    m_span = nullptr;
    m_openField = nullptr;
    m_fieldElement = nullptr;
    // WriteParagraph returns the next line and gives null at the end of the text. These paragraphs
    // do not count as top-level items.
    for (TCLine* l = lines->GetFirst(); l;)
        l = WriteParagraph(l, false);
    m_span = span;
    m_openField = field;
    m_fieldElement = fieldElement;
    --m_depth;
}

// A tag an import kept whole (an object, applet, embed …) goes back out as it came in. The start
// and end marks of containers the document cannot show stay out: alone they would unbalance
// the page.
void TreeBuilder::WriteRawObjectFrame(TCFrame* frame)
{
    // A frame whose content is of another class, or which has no tag name, writes nothing.
    auto* content = dynamic_cast<TCHtmlContent*>(frame->GetContent());
    if (!content || content->flags != 0 || content->tagText.isEmpty())
        return;
    // The name is put into the output without escaping, so only letters, digits, ":" and "-" are
    // let through; a name with anything else drops the whole tag.
    for (QChar c : content->tagText)
        if (!c.isLetterOrNumber() && c != u':' && c != u'-')
            return;
    auto raw = std::make_unique<CHtmlRawElement>(-1, false);
    raw->tagName = content->tagText;
    raw->innerText = content->innerText;
    for (const auto& [name, value] : content->pairs) {
        // Attribute names are not escaped either, and a pair with an unfit name is left out while
        // the rest of the tag is kept.
        bool plain = !name.isEmpty();
        for (QChar c : name)
            plain = plain && (c.isLetterOrNumber() || c == u':' || c == u'-' || c == u'_');
        // The old size is dropped because the frame may have been resized; its present size is
        // added after the loop.
        if (!plain || name.compare(QLatin1String("width"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("height"), Qt::CaseInsensitive) == 0)
            continue;
        // Both lists grow together. WriteRawElement pairs them by position, so adding to one alone
        // would shift the values.
        raw->names << name;
        raw->values << value;
    }
    raw->rawWidth = Px(frame->m_rect.right - frame->m_rect.left);
    raw->rawHeight = Px(frame->m_rect.bottom - frame->m_rect.top);
    Add(std::move(raw));
}

void TreeBuilder::WriteAnchoredFrame(TCFrame* frame)
{
    // Chooses the form of a frame that is written where it stands: a table, a kept tag, a picture,
    // or a shape for the VML writer. Embedded OLE items are not written.
    switch (frame->m_type) {
    case TCFrame::kTable: WriteTableFrame(frame); return;
    case TCFrame::kOleItem: return;
    case TCFrame::kHtmlPlaceholder: WriteRawObjectFrame(frame); return;
    case TCFrame::kBodyText:
    case TCFrame::kTextBox:
        // A box with text or an outline leaves the switch and ends at the VML writer below; other
        // text frames become a one-cell table.
        if (IsTextBoxWithContent(frame))
            break;
        WriteTextFrameAsTable(frame);
        return;
    default: break;
    }
    // A drawing filled with a picture is still a drawing.
    if (IsPlainPicture(frame)) {
        WritePictureFrame(static_cast<TCImgObj*>(frame));
        return;
    }
    // Drawings, groups, text boxes with content and cropped pictures go to the VML writer;
    // without it they are not written.
    if (HtmlVmlServices().writeFrame)
        Add(std::make_unique<HtmlVmlFrameElement>(m_op, frame, &m_state));
}

// 0 or 1 (left, right) for a floating frame that its paragraph places at its left or right
// edge; -1 for any other frame.
int SideAlignment(const TCFrame* frame)
{
    // Only a frame placed by its paragraph (basis 2) can go in the flow; one placed by anything
    // else has no side here.
    if (!frame->IsFloating() || frame->m_basis != 2)
        return -1;
    // Two bits from bit 5 up hold the side: 0x20 gives 1, left, returned as 0; 0x40 gives 2,
    // right, returned as 1. The values 0 and 3 name no side.
    const int side = (frame->m_reserved >> 5) & 3;
    return side == 1 ? 0 : side == 2 ? 1 : -1;
}

// Used both to decide that a table goes in the flow and to set its alignment, so the two cannot
// disagree.
int TableSideAlignment(const TCFrame* frame)
{
    return frame->m_type == TCFrame::kTable ? SideAlignment(frame) : -1;
}

// The layer's background and border from the frame's fill and outline; nothing when the frame
// shows neither.
void FillLayerBox(CHtmlLayerElement& layer, const TCFrame* frame)
{
    const TCGrapAtt* att = frame->GetGrapAtt();
    if (!att)
        return;
    constexpr uint32_t kNone = 0xFFFFFFFF;
    const TCDBrush& brush = att->m_brush;
    int32_t fill = -1;
    // Kind 1 is a pattern: 0 draws nothing, 1 is the plain back colour, and any other takes the
    // fore colour. All bits set means no colour.
    if (brush.m_fillKind == 1 && brush.m_pattern != 0) {
        const uint32_t c = brush.m_pattern == 1 ? brush.m_backColor : brush.m_foreColor;
        if (c != kNone)
            fill = int32_t(c & 0xFFFFFF);
    } else if (brush.m_fillKind != 0 && brush.m_foreColor != kNone) {
        fill = int32_t(brush.m_foreColor & 0xFFFFFF);
    }
    const TCDPen& pen = att->m_pen;
    const int style = pen.m_style;
    // Leaves `box` unset, and WriteLayerElement then writes neither a background nor a border.
    if (fill < 0 && style == 0)
        return;
    // The reader takes dotted for pen 2 and dashed for pen 3, as they are drawn; every other
    // drawn line is solid.
    layer.borderStyle = style == 0 ? 0 : style == 2 ? 3 : style == 3 ? 2 : 1;
    // Pens 6 to 8 and pen 9 have fixed widths whatever the pen says. Below 15 twips a drawn line
    // becomes one pixel, so these fixed widths show as 1.
    const int width = style == 0 ? 0 : (style >= 6 && style <= 8) ? 5 : style == 9 ? 9 : pen.m_width;
    layer.borderWidth = width <= 0 ? 0 : width < 15 ? 1 : Px(width);
    layer.borderColor = int32_t(pen.m_color & 0xFFFFFF);
    layer.backgroundColor = fill;
    layer.box = 1;
}

// A floating frame is a positioned layer at its place on the page, holding the frame's content.
// A table or a picture its paragraph holds at the left or right goes in the flow, floating to
// that side: a layer would pin it to the page and lose the side. The picture stays in its own
// paragraph, as a paragraph opened for it would split the text it floats beside.
void TreeBuilder::WriteFloatingFrame(TCFrame* frame, int stackingIndex)
{
    // Tables and pictures at a side are taken first, before a layer is made; everything else is
    // then sorted into text, picture, table or a shape for the VML writer.
    if (frame->m_type == TCFrame::kOleItem)
        return;
    if (TableSideAlignment(frame) >= 0) {
        WriteTableFrame(frame);
        return;
    }
    if (SideAlignment(frame) >= 0 && IsPlainPicture(frame)) {
        WritePictureFrame(static_cast<TCImgObj*>(frame));
        return;
    }
    // Text boxes appear in two groups: with text or an outline they are `vml`, otherwise they
    // count as text only. Body frames are written as text directly into the layer.
    const bool text = frame->m_type == TCFrame::kBodyText || frame->m_type == TCFrame::kTextBox;
    const bool picture = dynamic_cast<TCImgObj*>(frame) != nullptr && !IsPictureFilledShape(*frame);
    const bool vml = IsTextBoxWithContent(frame) || (!text && !picture && frame->m_type != TCFrame::kTable);
    // The VML writer's frames are not written while there is none; an empty text box neither.
    if ((vml && !HtmlVmlServices().writeFrame) || (text && !vml && !HasText(frame)))
        return;
    auto layer = std::make_unique<CHtmlLayerElement>(-1);
    layer->layerNumber = m_root.layerCounter++;
    // Frames behind the text get negative numbers, -1 for the first and -2 for the second, and
    // those in front 0, 1 and on. The two groups can therefore never mix.
    layer->zOrder = (frame->m_flags & TCFrame::kFlagBehindText) ? -1 - stackingIndex : stackingIndex;
    layer->position = CHtmlLayerElement::kAbsolute;
    layer->x = Px(frame->m_rect.left);
    layer->y = Px(frame->m_rect.top);
    layer->layerWidth = Px(frame->m_rect.right - frame->m_rect.left);
    layer->layerHeight = Px(frame->m_rect.bottom - frame->m_rect.top);
    // Behind the text, and the vertical alignment of the frame's text.
    layer->underBasic = (frame->m_flags & TCFrame::kFlagBehindText) ? 1 : 0;
    // Bits 2 and 3 of the flags. As table cells write it, 0 is top, 2 is bottom and the middle
    // needs no attribute.
    layer->verticalAlign = int((frame->m_flags >> 2) & 3);
    // The insets matter only for text written straight into the layer; tables and pictures carry
    // their own.
    if (text && !vml) {
        layer->paddingLeft = Px(frame->m_insets.left);
        layer->paddingTop = Px(frame->m_insets.top);
    }
    // A frame the VML writer draws brings its own fill and outline.
    if (!vml)
        FillLayerBox(*layer, frame);
    CHtmlElement* open = Open(std::move(layer));
    // Everything but plain text goes back through WriteAnchoredFrame, which chooses between table,
    // picture and shape inside the open layer.
    if (text && !vml)
        WriteFrameText(frame);
    else
        WriteAnchoredFrame(frame);
    Close(open);
}

void TreeBuilder::WriteTextFrameAsTable(TCFrame* frame)
{
    TCLine* first = frame->GetFirstLine();
    // A frame that holds just the paragraph-end character of a single line is empty and writes no
    // table.
    if (!first || (first->GetCharCount() <= 1 && !NextLine(first)))
        return;
    auto table = std::make_unique<CHtmlTableElement>();
    // A table has one padding for all sides, so the mean of left and right is used: 100 and 200
    // twips give 150, which is 10 pixels.
    table->cellPadding = Px((frame->m_insets.left + frame->m_insets.right) / 2);
    table->border = 0;
    CHtmlElement* t = Open(std::move(table));
    Open(std::make_unique<CHtmlRowElement>());
    auto cell = std::make_unique<CHtmlCellElement>(nullptr);
    cell->attrWidth = Px(frame->m_rect.right - frame->m_rect.left);
    cell->attrHeight = Px(frame->m_rect.bottom - frame->m_rect.top);
    cell->valign = int((frame->m_flags >> 2) & 3);
    Open(std::move(cell));
    WriteFrameText(frame);
    // Closing the table also closes the row and the cell opened inside it.
    Close(t);
}

bool HasText(TCFrame* frame)
{
    // An empty text still has one line with its paragraph-end character, so more than one
    // character or a second line is needed to count as text. A null frame has none.
    TCLineList* lines = frame ? frame->GetLineList() : nullptr;
    TCLine* first = lines ? lines->GetFirst() : nullptr;
    return first && (first->GetCharCount() > 1 || lines->GetNext(first));
}

// A picture of the fill, as the page draws it, in the pictures folder: a pattern as its 8 x 8
// tile (browsers repeat a background), a gradient at the frame's size. Fills that look alike
// share one file. The reference to write; empty when it could not be made.
QString ExportFillPicture(CHtmlExportState& state, const TCDBrush& brush, int width, int height)
{
    // The key lists what the fill is drawn from together with the size, so equal keys mean equal
    // pictures. Its first word keeps it apart from the file paths and frame keys in the same list.
    QString fullKey = QStringLiteral("#fill");
    for (const int64_t v : {int64_t(brush.m_fillKind), int64_t(brush.m_pattern), int64_t(brush.m_foreColor),
                            int64_t(brush.m_backColor), int64_t(brush.m_angle), int64_t(brush.m_centreX),
                            int64_t(brush.m_centreY), int64_t(brush.m_steps), int64_t(brush.m_flags), int64_t(width),
                            int64_t(height)})
        fullKey += QLatin1Char(' ') + QString::number(v);
    for (uint32_t c : brush.m_colors)
        fullKey += QLatin1Char(' ') + QString::number(c);
    const QString refBase = QStringLiteral("./") + GetExportBaseName() + QStringLiteral(".files/");
    // Asked before the folder is touched, so a repeated fill costs neither a drawing nor a file.
    if (const int at = state.pictures.Find(fullKey); at >= 0)
        return refBase + state.pictures.GetAt(at)->fileName;
    if (!EnsureExportPictureFolder(state))
        return {};
    fw::ImageDC dc(width, height);
    TCDBrushFill fill(brush);
    fill.FillRect(dc, 0, 0, width, height);
    const QString path = state.pictureFolder + QLatin1Char('/') + NextExportPictureName(state.pictureFolder, QStringLiteral("bmp"));
    HGLOBALMEM dib = CImgFX::DIBFromBitmap(dc.image());
    tagIMAGECALLBACK save;
    save.option = 1;
    save.dpi = 96;
    const int saved = dib ? ProgramImgFX().SaveImage(path, dib, &save) : 0;
    // Released before the test of the result, so a failed save does not keep the memory.
    FreeImageHandle(dib);
    if (!saved)
        return {};
    // Add checks that the file is really there; -1 leads to an empty reference.
    const int at = state.pictures.Add(fullKey, path, 1);
    return at >= 0 ? refBase + state.pictures.GetAt(at)->fileName : QString();
}

// How a table's or cell's fill is written: a plain colour as the colour; a pattern or a
// gradient as a picture of it, with its first colour beside it for readers that show no
// background pictures. No fill, or one that draws nothing, gives neither.
struct HtmlFill {
    // -1 means no colour and an empty `picture` no picture; both can be set at once.
    int32_t colour = -1;
    QString picture;
};

HtmlFill ExportFrameFill(CHtmlExportState& state, TCFrame* frame)
{
    HtmlFill out;
    const TCGrapAtt* att = frame ? frame->GetGrapAtt() : nullptr;
    if (!att)
        return out;
    const TCDBrush& brush = att->m_brush;
    const int kind = brush.m_fillKind;
    // The kinds drawn as gradients. Kind 1 is a pattern, and kinds outside these ranges give no
    // fill.
    const bool gradient = (kind >= 2 && kind <= 13) || (kind >= 17 && kind <= 20);
    constexpr uint32_t kNone = 0xFFFFFFFF;
    if (kind == 1) {
        // Pattern 0 draws nothing, 1 and 2 a plain back or fore colour.
        if (brush.m_pattern == 0)
            return out;
        // Pattern 1 shows the back colour. The others start with the fore colour and, from pattern
        // 3 up, fall back on the back colour when it is missing.
        const uint32_t plain = brush.m_pattern == 1 ? brush.m_backColor : brush.m_foreColor;
        if (plain != kNone)
            out.colour = int32_t(plain & 0xFFFFFF);
        else if (brush.m_pattern > 2 && brush.m_backColor != kNone)
            out.colour = int32_t(brush.m_backColor & 0xFFFFFF);
        // A plain colour needs no picture, and a pattern without either colour would draw nothing.
        if (brush.m_pattern <= 2 || (brush.m_foreColor == kNone && brush.m_backColor == kNone))
            return out;
        out.picture = ExportFillPicture(state, brush, 8, 8);
        return out;
    }
    if (!gradient)
        return out;
    std::vector<uint32_t> colours;
    // The first colour of the gradient stands in where background pictures are not shown.
    brush.GetGradientColors(colours);
    if (!colours.empty() && colours.front() != kNone)
        out.colour = int32_t(colours.front() & 0xFFFFFF);
    // A gradient is drawn at the frame's size, within reason.
    const int w = std::clamp(Px(frame->m_rect.right - frame->m_rect.left), 1, 2048);
    const int h = std::clamp(Px(frame->m_rect.bottom - frame->m_rect.top), 1, 2048);
    out.picture = ExportFillPicture(state, brush, w, h);
    return out;
}

// A cell filled with a picture: the picture as the cell shows it, at the cell's size, as a BMP in
// the pictures folder. The reference to write; empty when it could not be written.
QString ExportCellPicture(CHtmlExportState& state, TCImgObj& picture)
{
    // The key is the frame's own number, so a picture asked for twice is written once, while two
    // frames with the same picture get a file each.
    const QString key = QStringLiteral("#cellpicture%1").arg(picture.m_id);
    const QString refBase = QStringLiteral("./") + GetExportBaseName() + QStringLiteral(".files/");
    if (const int at = state.pictures.Find(key); at >= 0)
        return refBase + state.pictures.GetAt(at)->fileName;
    if (!EnsureExportPictureFolder(state))
        return {};
    QString path = state.pictureFolder + QLatin1Char('/') + NextExportPictureName(state.pictureFolder, QStringLiteral("bmp"));
    // Only 1 counts as success; otherwise the cell is written without a background.
    if (picture.ExportImage(path) != 1)
        return {};
    const int at = state.pictures.Add(key, path, 1);
    return at >= 0 ? refBase + state.pictures.GetAt(at)->fileName : QString();
}

// Writes a table, all its pieces together, in three steps: collect the rows and cells with their
// edges, derive columns and row bottoms from these, then write the cells with the spans that
// follow from them.
void TreeBuilder::WriteTableFrame(TCFrame* frame)
{
    auto* table = dynamic_cast<CTable*>(frame->PeekContent());
    if (!table)
        return;
    // A split table is written once, whole, from its first piece.
    if (m_clip ? TCClipDataTablePiece(*m_clip, table, false) != nullptr
               : (m_doc && GetPrevTablePiece(m_doc, table) != nullptr))
        return;
    // A frame number already in the set means the table has been written. The limit of 16 counts
    // frame texts as well as tables, so it is reached sooner than by tables alone.
    if (!m_writtenTables.insert(frame->m_id).second || ++m_depth > 16) {
        if (m_depth > 16)
            --m_depth;
        return;
    }
    std::vector<CTable*> pieces{table};
    for (CTable* t = table;;) {
        CTable* next = m_clip ? TCClipDataTablePiece(*m_clip, t, true) : (m_doc ? GetNextTablePiece(m_doc, t) : nullptr);
        // A piece already in the list ends the search, so a chain that leads back to itself cannot
        // loop.
        if (!next || std::find(pieces.begin(), pieces.end(), next) != pieces.end())
            break;
        pieces.push_back(next);
        t = next;
    }
    // Rows of all pieces, the cells that start there (whole or first pieces), their edges.
    struct CellInfo {
        TCTableCell* cell;
        int32_t left, right, height;
    };
    struct RowInfo {
        int32_t height;
        std::vector<CellInfo> cells;
    };
    std::vector<RowInfo> rows;
    // The right edges of all cells, sorted and without repeats: these are the table's columns.
    std::set<int32_t> grid;
    int32_t tableLeft = INT32_MAX;
    size_t widest = 0;
    for (CTable* piece : pieces) {
        for (TCTableRow* row = piece->GetFirstRow(); row; row = row->GetNextRow()) {
            RowInfo info;
            int32_t rowHeight = 0;
            for (int i = 0; i < row->GetCellCount(); ++i) {
                TCTableCell* cell = row->GetCellAt(i);
                if (!cell)
                    continue;
                // States 2 and 3 are continuations of a cell cut by a page end. They are not cells
                // of their own; their height is added to the first piece below.
                const int state = cell->GetPieceState();
                if (state == 2 || state == 3)
                    continue;
                int32_t height = cell->GetHeight();
                // Follows the cell through its later pieces up to the last one, state 3. A cell of
                // 300 continued by 200 counts as 500 twips high, which the row span is worked out
                // from.
                for (TCTableCell* more = m_doc ? TCTableCell::GetNextPiece(m_doc, cell) : nullptr; more && more != cell;
                     more = TCTableCell::GetNextPiece(m_doc, more)) {
                    height += more->GetHeight();
                    if (more->GetPieceState() == 3)
                        break;
                }
                info.cells.push_back({cell, cell->GetLeft(), cell->GetRight(), height});
                grid.insert(cell->GetRight());
                tableLeft = std::min(tableLeft, cell->GetLeft());
            }
            // The row's height: its lowest cell that lies in the row alone.
            for (int i = 0; i < row->GetCellCount(); ++i)
                if (TCTableCell* cell = row->GetCellAt(i))
                    rowHeight = rowHeight == 0 ? cell->GetHeight() : std::min<int32_t>(rowHeight, cell->GetHeight());
            info.height = rowHeight;
            // The largest number of cells in one row, compared with the number of columns below.
            widest = std::max(widest, info.cells.size());
            // A row of continued cells only is the rest of the row before it.
            if (!info.cells.empty())
                rows.push_back(std::move(info));
            else if (!rows.empty())
                rows.back().height += rowHeight;
            // Stops at the last row of this piece, whatever the row link gives after it.
            if (row == piece->GetLastRow())
                break;
        }
    }
    auto element = std::make_unique<CHtmlTableElement>();
    CHtmlTableElement& t = *element;
    const HtmlFill fill = ExportFrameFill(m_state, frame);
    t.bgColor = fill.colour;
    t.background = fill.picture;
    // A picture filling the table stands behind it, as a cell's does.
    if (auto* picture = (frame->m_flags & TCFrame::kFlagPicture) ? dynamic_cast<TCImgObj*>(frame) : nullptr)
        t.background = ExportCellPicture(m_state, *picture);
    t.attrWidth = Px(frame->m_rect.right - frame->m_rect.left);
    t.alignment = TableSideAlignment(frame);
    t.border = 1;
    if (!rows.empty() && !rows.front().cells.empty()) {
        TCFrame* cf = rows.front().cells.front().cell->GetFrame();
        if (cf)
            t.cellPadding = Px((cf->m_insets.left + cf->m_insets.right) / 2);
        const int w = rows.front().cells.front().cell->Line(0).m_width;
        t.border = w <= 0 ? 0 : std::max(1, Px(w));
    }
    const std::vector<int32_t> columns(grid.begin(), grid.end());
    // More columns than the widest row has cells means no row shows each column's width. With
    // edges 100 and 300 in one row and 200 and 300 in the next there are three columns but two
    // cells at most. A last row of height 0 then states the widths, and the padding is dropped
    // because it would give that row a height.
    const bool widthRow = columns.size() > widest;
    if (widthRow)
        t.cellPadding = 0;
    CHtmlElement* tableElement = Open(std::move(element));
    // The bottoms of the rows, added up from the top: heights of 300 and 400 give 300 and 700.
    std::vector<int32_t> bounds;
    int32_t sum = 0;
    for (const RowInfo& r : rows)
        bounds.push_back(sum += r.height);
    int32_t rowStart = 0;
    for (size_t ri = 0; ri < rows.size(); ++ri) {
        const RowInfo& r = rows[ri];
        auto rowElement = std::make_unique<CHtmlRowElement>();
        rowElement->attrHeight = Px(r.height);
        CHtmlElement* rowE = Open(std::move(rowElement));
        for (const CellInfo& ci : r.cells) {
            // Counts the column edges beyond the cell's left up to and including its right. With
            // edges 100, 200 and 300 a cell from 100 to 300 takes in 200 and 300, so it spans two.
            int colspan = 0;
            for (int32_t g : columns)
                if (ci.left < g && g <= ci.right)
                    ++colspan;
            // The same count on the row bottoms: a cell 700 high starting at 0 covers 300 and 700
            // and spans two rows.
            int rowspan = 0;
            for (int32_t b : bounds)
                if (rowStart < b && b <= rowStart + ci.height)
                    ++rowspan;
            // A cell too short to reach its own row's bottom would count 0, and a span cannot be
            // less than 1.
            auto cell = std::make_unique<CHtmlCellElement>(std::max(1, colspan), std::max(1, rowspan), nullptr);
            cell->attrWidth = Px(ci.right - ci.left);
            // Negative, so WriteTableElement writes no height for the cell; the row's height is
            // what counts.
            cell->attrHeight = -999999;
            TCFrame* cf = ci.cell->GetFrame();
            if (cf)
                cell->valign = int((cf->m_flags >> 2) & 3);
            // A picture filling the cell stands behind its text in place of any colour.
            auto* picture = cf && (cf->m_flags & TCFrame::kFlagPicture) ? dynamic_cast<TCImgObj*>(cf) : nullptr;
            if (picture) {
                cell->background = ExportCellPicture(m_state, *picture);
            } else {
                const HtmlFill cellFill = ExportFrameFill(m_state, cf);
                cell->bgColor = cellFill.colour;
                cell->background = cellFill.picture;
            }
            CHtmlElement* cellE = Open(std::move(cell));
            TCLine* first = cf ? cf->GetFirstLine() : nullptr;
            const bool empty = !first || (first->GetCharCount() <= 1 && !NextLine(first));
            if (!empty)
                WriteFrameText(cf);
            // An empty cell gets a no-break space, as does one whose text left no element, for
            // instance at the nesting limit; browsers may not draw the border of a cell without
            // content.
            if (empty || cellE->children.empty())
                Adopt(cellE, std::make_unique<CHtmlTextElement>(QStringLiteral("&nbsp;")));
            Close(cellE);
        }
        Close(rowE);
        // Moved on only after the row's cells, since their row spans are measured from its top.
        rowStart += r.height;
    }
    if (widthRow) {
        auto rowElement = std::make_unique<CHtmlRowElement>();
        rowElement->attrHeight = 0;
        CHtmlElement* rowE = Open(std::move(rowElement));
        // The first column is measured from the leftmost cell edge and each later one from the
        // edge before it: left 0 with edges 100, 200 and 300 gives three widths of 100 twips.
        // Without any cells the start is 0.
        int32_t previous = tableLeft == INT32_MAX ? 0 : tableLeft;
        for (int32_t g : columns) {
            auto cell = std::make_unique<CHtmlCellElement>(nullptr);
            cell->attrWidth = Px(g - previous);
            previous = g;
            Add(std::move(cell));
        }
        Close(rowE);
    }
    Close(tableElement);
    --m_depth;
}

// The picture's file name in the folder: a source's own name (".gif" and ".jpg" kept, other
// extensions made ".jpg"), else img0001.jpg and on; "(n)" before the extension when taken.
QString ChoosePictureFileName(const QString& folder, const QString& source)
{
    // Both slashes count, so Windows paths are handled on any system. Without a slash the search
    // gives -1, and the 1 added makes the whole text the name.
    QString candidate = source.mid(std::max(source.lastIndexOf(QLatin1Char('/')), source.lastIndexOf(QLatin1Char('\\'))) + 1);
    static const QString kBad = QStringLiteral("\n\t\\/:*?\"<>|");
    // A name that would make the path longer than 259 characters is given up for a numbered one,
    // as is an empty name or one with a character Windows does not allow in file names.
    bool numbered = candidate.isEmpty() || (folder.size() + 1 + candidate.size()) > 259;
    for (QChar c : candidate)
        if (kBad.contains(c))
            numbered = true;
    if (!numbered) {
        const qsizetype dot = candidate.lastIndexOf(QLatin1Char('.'));
        const QString ext = dot >= 0 ? candidate.mid(dot + 1).toLower() : QString();
        QString stem = dot >= 0 ? candidate.left(dot) : candidate;
        QString extension = ext == QLatin1String("gif") || ext == QLatin1String("jpg") ? candidate.mid(dot + 1)
                                                                                       : QStringLiteral("jpg");
        QString name = stem + QLatin1Char('.') + extension;
        // "photo.png" becomes "photo.jpg", and "photo(1).jpg" when that is taken. Nothing in the
        // folder is overwritten.
        for (int n = 1; QFileInfo::exists(folder + QLatin1Char('/') + name); ++n)
            name = QStringLiteral("%1(%2).%3").arg(stem).arg(n).arg(extension);
        return name;
    }
    const QDir dir(folder);
    for (int n = 1;; ++n) {
        // A number counts as taken under any extension: "img0001.gif" makes the next name
        // "img0002.jpg".
        const QString stem = QString::asprintf("img%.4d", n);
        if (dir.entryList({stem + QStringLiteral(".*")}, QDir::Files).isEmpty() && !QFileInfo::exists(dir.filePath(stem)))
            return stem + QStringLiteral(".jpg");
    }
}

QString TreeBuilder::ExportPictureSource(TCImgObj* picture)
{
    // Finds the reference for a picture and writes its file if needed. A remote source is used as
    // it is, a picture met before keeps its file, a linked local file is copied, and anything else
    // is exported by the picture itself.
    const bool embedded = picture->m_imgFlags & TCImgObj::kEmbedded;
    const QString source = picture->m_path;
    // These sources can be reached without a copy; the last prefix is the two backslashes of a
    // network path.
    static const char* const kRemote[] = {"http://", "https://", "ftp://", "\\\\"};
    for (const char* prefix : kRemote)
        if (source.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return source;
    const QString folder = m_state.pictureFolder;
    const QString refBase = QStringLiteral("./") + GetExportBaseName() + QStringLiteral(".files/");
    // An embedded picture is its own; a linked file is shared by every frame that shows it.
    const QString key = source.isEmpty() || embedded ? QStringLiteral("#frame%1").arg(picture->m_id) : source;
    // Asked before a file name is chosen; otherwise a picture shown twice would be copied as
    // "name(1)".
    if (const int at = m_state.pictures.Find(key); at >= 0)
        return refBase + m_state.pictures.GetAt(at)->fileName;
    if (!QDir(folder).exists()) {
        if (!QDir().mkpath(folder))
            return {};
        // Marks the folder as this export's own. A folder that was already there is not marked,
        // and clearing up after a clip then does not try to remove it.
        m_state.madeFolder = true;
    }
    QString target;
    const QFileInfo sourceInfo(source);
    if (!embedded && !source.isEmpty() && sourceInfo.isFile()) {
        // A local file is copied under its own name.
        QString name = sourceInfo.fileName();
        // Stem and suffix are split at the last dot, so "a.b.png" becomes "a.b(1).png" when the
        // name is taken. Unlike an exported picture a copied file keeps its extension, as its
        // bytes are unchanged.
        const QString stem = sourceInfo.completeBaseName();
        const QString suffix = sourceInfo.suffix().isEmpty() ? QString() : QLatin1Char('.') + sourceInfo.suffix();
        for (int n = 1; QFileInfo::exists(folder + QLatin1Char('/') + name); ++n)
            name = QStringLiteral("%1(%2)%3").arg(stem).arg(n).arg(suffix);
        target = folder + QLatin1Char('/') + name;
        // A failed copy gives an empty reference and leaves the list alone, so the next frame with
        // this source tries again.
        if (!QFile::copy(source, target))
            return {};
    } else {
        target = folder + QLatin1Char('/') + ChoosePictureFileName(folder, source);
        if (picture->ExportImage(target) != 1)
            return {};
    }
    // Added only after the file is written, because Add refuses a path that is not a file.
    const int at = m_state.pictures.Add(key, target, 1);
    return at >= 0 ? refBase + m_state.pictures.GetAt(at)->fileName : QString();
}

// Writes an img and, when a link field points to this picture's frame, an anchor around it.
void TreeBuilder::WritePictureFrame(TCImgObj* picture)
{
    // A picture that carries a link outside a link's text is wrapped in its anchor.
    CHtmlElement* anchor = nullptr;
    // Anchors may not nest in HTML, so a picture already inside a link's text keeps that link
    // alone.
    const bool inLink = m_fieldElement && m_fieldElement->kind == HEK_LINK;
    if ((picture->m_flags & TCFrame::kFlagHyperlink) && !inLink && m_fields)
        for (int i = 0; i < m_fields->GetSize() && !anchor; ++i) {
            // The link is found from the field's side, by the frame number it holds; the loop ends
            // at the first field that matches.
            auto* h = dynamic_cast<TCField_Hyper*>(m_fields->GetAt(i));
            if (!h || h->m_pictureFrameId != uint32_t(picture->m_id))
                continue;
            QString href = h->m_address;
            QString target;
            // Unlike a link on text, kind 1 takes the address itself as the place in this page.
            // Kinds 2 to 4 open in a new window.
            switch (h->m_linkKind) {
            case 1:
                href = QLatin1Char('#') + h->m_address;
                target = QStringLiteral("_self");
                break;
            case 2:
                if (href.left(4).compare(QLatin1String("www."), Qt::CaseInsensitive) == 0)
                    href.prepend(QLatin1String("http://"));
                target = QStringLiteral("_blank");
                break;
            case 3: target = QStringLiteral("_blank"); break;
            case 4:
                if (!href.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
                    href.prepend(QLatin1String("mailto:"));
                target = QStringLiteral("_blank");
                break;
            case 5:
                href = QStringLiteral("#_top");
                target = QStringLiteral("_self");
                break;
            default: break;
            }
            auto a = std::make_unique<CHtmlLinkElement>();
            a->linkKind = int(h->m_linkKind);
            a->address = href;
            a->targetText = target;
            anchor = Open(std::move(a));
        }
    auto img = std::make_unique<CHtmlImageElement>();
    img->frame = picture;
    // The file is written here, while the tree is built; serialising only prints the reference.
    img->source = ExportPictureSource(picture);
    img->imageWidth = Px(picture->m_rect.right - picture->m_rect.left);
    img->imageHeight = Px(picture->m_rect.bottom - picture->m_rect.top);
    // An img has one horizontal and one vertical spacing, so each is the mean of two opposite
    // insets.
    img->hspace = Px((picture->m_insets.left + picture->m_insets.right) / 2);
    img->vspace = Px((picture->m_insets.top + picture->m_insets.bottom) / 2);
    img->borderWidth = 0;
    const int side = SideAlignment(picture);
    // Set only for a picture at a side; any other keeps the element's own alignment value.
    if (side >= 0)
        img->alignment = uint8_t(side);
    Add(std::move(img));
    if (anchor)
        Close(anchor);
}

// A page break after a body paragraph. Floating frames of the paragraph that hang below it (and
// those of the next paragraph that reach above it) take room the page break gave them; a line
// break per 288 twips of that room, and a blank paragraph after the break, keep it in the page.
void TreeBuilder::WritePageBreak(TCLine* first)
{
    const TCFrame* frame = first->GetFrame();
    const bool body = frame && frame->m_type == TCFrame::kBodyText;
    // Counted only for a body paragraph that has a line after it. Elsewhere the break is written
    // alone.
    const int steps = body && m_doc && NextLine(first) ? first->GetParagraphGapSteps(m_doc) : 0;
    // One fewer than the steps, as the page break's own tag is the last: three steps give two line
    // breaks, the page break and then the blank paragraph.
    for (int k = 1; k < steps; ++k)
        Adopt(&m_root, std::make_unique<CHtmlBreakElement>());
    Adopt(&m_root, std::make_unique<CHtmlBreakElement>(true));
    if (steps >= 1) {
        CHtmlElement* blank = Adopt(&m_root, std::make_unique<HtmlWriterParagraph>());
        Adopt(blank, std::make_unique<CHtmlTextElement>(QStringLiteral("&nbsp;")));
    }
}

// Fills the root from the lines given, from loose frames, or from the document's whole body when
// neither is given. It returns false only when there is no line to start from.
bool TreeBuilder::Build(TCLineList* lines, TCFrameList* frames)
{
    m_root.footnotes.clear();
    m_root.endnotes.clear();
    if (m_doc) {
        m_root.noPrivateAttributes = (m_doc->m_flags & kDocNoPrivateHtmlAttributes) != 0;
        m_root.backgroundSound = m_doc->GetBackgroundSound();
        // A background picture is not written; a plain background colour is.
        if (m_doc->m_backgroundName.isEmpty() && m_doc->m_backgroundKey == 0 && m_doc->m_backgroundColor != 0xFFFFFFFF)
            m_root.bgColor = int32_t(m_doc->m_backgroundColor & 0xFFFFFF);
    }
    // Done before any paragraph is built: the "_top" anchor stands at the start of the page, while
    // the links to it can come anywhere. All fields are looked at, not just those written.
    if (m_fields)
        for (int i = 0; i < m_fields->GetSize(); ++i)
            if (auto* h = dynamic_cast<TCField_Hyper*>(m_fields->GetAt(i)); h && h->m_linkKind == 5)
                m_root.topAnchor = true;
    if (frames) {
        auto p = std::make_unique<HtmlWriterParagraph>();
        // Loose frames have no paragraph of their own, so one is made to hold them all.
        CHtmlElement* para = Open(std::move(p));
        for (TCFrame* f = frames->GetFirst(); f; f = frames->GetNext(f))
            WriteAnchoredFrame(f);
        Close(para);
        // A lone table goes into the body directly.
        if (para->children.size() == 1 && para->children.front()->kind == HEK_TABLE) {
            // The table is taken out before its paragraph is removed; in the other order it would
            // be destroyed together with it. After this `para` points to nothing and must not be
            // used.
            std::unique_ptr<CHtmlElement> table = para->TakeChild(0);
            m_root.children.pop_back();
            m_root.children.push_back(std::move(table));
        }
        ++m_root.itemCount;
    } else {
        TCLine* line = lines ? lines->GetFirst() : (m_doc ? m_doc->GetFirstBodyLine() : nullptr);
        if (!line)
            return false;
        while (line) {
            // Kept because `line` moves on, and both the page-break test and WritePageBreak are
            // about the paragraph just written.
            TCLine* first = line;
            // The body's closing empty paragraph is every document's; readers add it back.
            if (!lines && !NextLine(line) && line->GetCharCount() <= 1 && first != m_doc->GetFirstBodyLine())
                break;
            line = WriteParagraph(line, true);
            if (first->EndsWithFlaggedParagraphEnd())
                WritePageBreak(first);
        }
    }
    // The note sections, each after a break and a rule.
    m_root.noteSection = true;
    // Footnotes first, then endnotes; a kind without references writes neither break nor rule.
    for (int pass = 0; pass < 2; ++pass) {
        // A copy, because writing a note's text may add further references to the same list, and
        // growing it would break the loop over it.
        std::vector<int> numbers = pass == 0 ? m_root.footnotes : m_root.endnotes;
        if (numbers.empty())
            continue;
        Adopt(&m_root, std::make_unique<CHtmlBreakElement>());
        Adopt(&m_root, std::make_unique<CHtmlRuleElement>());
        for (int number : numbers) {
            TCLine* line = nullptr;
            // A clip carries its note texts in lists of its own, searched here for the first line
            // with the number. Otherwise the document is asked.
            if (m_clip) {
                TCLineList* list = pass == 0 ? m_clip->m_footnoteLines.get() : m_clip->m_endnoteLines.get();
                for (TCLine* l = list ? list->GetFirst() : nullptr; l && !line; l = list->GetNext(l))
                    if (l->GetNoteNumber() == number)
                        line = l;
            } else {
                line = FindNoteText(m_doc, pass == 0 ? kNoteKindFootnote : kNoteKindEndnote, number);
            }
            // A note may have several paragraphs; they follow one another and carry the same
            // number, so a change of number ends the note. A note whose text is not found writes
            // nothing.
            while (line && line->GetNoteNumber() == number)
                line = WriteParagraph(line, true);
        }
    }
    m_root.noteSection = false;
    return true;
}

// ---- writing ----

QString BorderValue(int widthTwips, int style, int32_t colour)
{
    // Gives the value of a CSS border: 10 twips, style 1 and colour 0 become "1 solid #000000". A
    // colour below zero is written as black.
    QString s = Num(Px(widthTwips)) + QLatin1Char(' ');
    if (style == 0)
        s += QLatin1String("none ");
    else if (style == 2)
        s += QLatin1String("dotted ");
    else if (style >= 3 && style <= 5)
        s += QLatin1String("dashed ");
    else if (style >= 6 && style <= 9)
        s += QLatin1String("double ");
    else
        s += QLatin1String("solid ");
    return s + ColourText(uint32_t(colour < 0 ? 0 : colour));
}

// Turns a percentage into a factor: 160 gives "1.60" and then "1.6", 100 gives "1". The loop stops
// once the point is gone, so the zero of "10" is not cut off.
QString LineHeightText(int percent)
{
    // At most two decimals, without trailing zeros.
    QString s = QString::number(double(percent) / 100.0, 'f', 2);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    return s;
}

// Builds the attributes of a p: the alignment, the style, and then the b: values that a reader of
// this program's own files can take back.
QString ParagraphAttributes(const CHtmlParagraphElement& p)
{
    QString out;
    static const char* const kAlign[] = {"", "right", "center", "justify"};
    if (p.alignment > 0 && p.alignment <= 3)
        out += QStringLiteral(" align=\"%1\"").arg(QLatin1String(kAlign[p.alignment]));
    QStringList css;
    // The sign tells the unit: below zero a percentage, above zero twips. Paragraphs holding an
    // in-line frame write no line height at all.
    if (!p.keepLineHeight && p.lineHeight != 0) {
        if (p.lineHeight < 0)
            css << QStringLiteral("line-height:") + LineHeightText(-p.lineHeight);
        else
            css << QStringLiteral("line-height:") + QString::number(p.lineHeight / 20.0) + QStringLiteral("pt");
    }
    // Both margins are written even when 0, as a browser's own paragraph margins would apply if
    // they were missing.
    css << QStringLiteral("margin-top:") + Num(p.topMargin);
    css << QStringLiteral("margin-bottom:") + Num(p.bottomMargin);
    if (p.textIndent)
        css << QStringLiteral("text-indent:%1pt").arg(p.textIndent);
    if (p.leftMargin)
        css << QStringLiteral("margin-left:%1pt").arg(p.leftMargin);
    if (p.rightMargin)
        css << QStringLiteral("margin-right:%1pt").arg(p.rightMargin);
    if (p.bgColor != -1)
        css << QStringLiteral("background:") + ColourText(uint32_t(p.bgColor));
    // Four sides become one border; otherwise each side is named by its bit: 1 top, 4 left, 2
    // bottom, 8 right.
    if (p.borderSides & 0x0F) {
        const QString v = BorderValue(p.borderWidth, p.borderStyle, p.borderColor);
        if ((p.borderSides & 0x0F) == 0x0F) {
            css << QStringLiteral("border:") + v;
        } else {
            if (p.borderSides & 1)
                css << QStringLiteral("border-top:") + v;
            if (p.borderSides & 4)
                css << QStringLiteral("border-left:") + v;
            if (p.borderSides & 2)
                css << QStringLiteral("border-bottom:") + v;
            if (p.borderSides & 8)
                css << QStringLiteral("border-right:") + v;
        }
    }
    if (!css.isEmpty())
        out += QStringLiteral(" style=\"") + css.join(QLatin1Char(';')) + QLatin1Char('"');
    // Everything after this point is private to the program, so a document that asks for plain
    // HTML stops here.
    if (g_noPrivateAttributes)
        return out;
    // Only spacing added to the line height needs these values: CSS shows the resulting height,
    // and the added part could not be told from it. A value of 150 and zero margins are left out.
    if (p.privateLineSpacingUnit == 0) {
        if (p.privateLineSpacing != 150)
            out += QStringLiteral(" b:ls=") + Num(p.privateLineSpacing);
        out += QStringLiteral(" b:lsu=0");
        if (p.privateSa)
            out += QStringLiteral(" b:sa=") + Num(p.privateSa);
        if (p.privateSb)
            out += QStringLiteral(" b:sb=") + Num(p.privateSb);
    }
    if (p.privateOo)
        out += QStringLiteral(" b:oo=") + Num(p.privateOo);
    if (p.privateBi)
        out += QStringLiteral(" b:bi=") + Num(p.privateBi);
    if (p.privateBd)
        out += QStringLiteral(" b:bd=") + Num(p.privateBd);
    if (p.privateBc)
        out += QStringLiteral(" b:bc=") + Num(p.privateBc);
    return out;
}

void WriteChildren(HtmlOutputBuffer& output, CHtmlElement& e)
{
    for (auto& child : e.children)
        WriteHtmlElement(output, *child);
}

void WriteParagraphElement(HtmlOutputBuffer& output, CHtmlParagraphElement& p)
{
    // Layers and side tables go before the paragraph, in-line content inside it. A picture at a
    // side stays where its anchor is: before the p it would come back as a paragraph of its own.
    std::vector<CHtmlElement*> before, inside;
    // A div within a p would end the paragraph in a browser, so layers are sorted out first.
    // Tables without a side stay in the paragraph, and both groups keep their order.
    for (auto& child : p.children) {
        auto* table = child->kind == HEK_TABLE ? static_cast<CHtmlTableElement*>(child.get()) : nullptr;
        if (child->kind == HEK_LAYER || (table && (table->alignment == 0 || table->alignment == 1)))
            before.push_back(child.get());
        else
            inside.push_back(child.get());
    }
    for (CHtmlElement* e : before)
        WriteHtmlElement(output, *e);
    WriteStartTag(output, u"p", ParagraphAttributes(p));
    // A paragraph left with no in-line content, for instance one that held only a layer, would
    // collapse; the no-break space keeps its line.
    if (inside.empty())
        output.Write(u"&nbsp;");
    for (CHtmlElement* e : inside)
        WriteHtmlElement(output, *e);
    WriteEndTag(output, u"p");
}

void WriteFontElement(HtmlOutputBuffer& output, CHtmlFontElement& f)
{
    QString attrs;
    if (!f.family.isEmpty())
        attrs += HtmlAttribute(u"face", f.asciiFamily.isEmpty() ? f.family : f.family + QLatin1Char(',') + f.asciiFamily);
    if (f.textColor != -1)
        attrs += QStringLiteral(" color=\"") + ColourText(uint32_t(f.textColor)) + QLatin1Char('"');
    QStringList css;
    // Sizes are in twips, 20 to the point: 210 gives 10.5pt. A size of 0 is left out and the
    // surrounding size applies.
    if (f.size > 0)
        css << QStringLiteral("font-size:") + QString::number(f.size / 20.0) + QStringLiteral("pt");
    if (f.bgColor != -1)
        css << QStringLiteral("background:") + ColourText(uint32_t(f.bgColor));
    if (!css.isEmpty())
        attrs += QStringLiteral(" style=\"") + css.join(QLatin1Char(';')) + QLatin1Char('"');
    WriteStartTag(output, u"font", attrs);
    // The style tags are opened in this order and closed from the end of the list, so they nest
    // properly.
    QStringList phrases;
    if (f.bold)
        phrases << QStringLiteral("b");
    if (f.italic)
        phrases << QStringLiteral("i");
    if (f.underline)
        phrases << QStringLiteral("u");
    if (f.strike)
        phrases << QStringLiteral("strike");
    if (f.superscriptOn)
        phrases << QStringLiteral("sup");
    if (f.subscriptOn)
        phrases << QStringLiteral("sub");
    for (const QString& t : phrases)
        WriteStartTag(output, t);
    WriteChildren(output, f);
    for (auto it = phrases.rbegin(); it != phrases.rend(); ++it)
        WriteEndTag(output, *it);
    WriteEndTag(output, u"font");
}

void WriteLinkElement(HtmlOutputBuffer& output, CHtmlLinkElement& a)
{
    QString attrs;
    if (!a.anchorName.isEmpty())
        attrs += HtmlAttribute(u"name", a.anchorName);
    // Kind 0 is an anchor by name and gets no href; every other kind writes one, even when the
    // address is empty.
    if (a.linkKind != 0)
        attrs += HtmlAttribute(u"href", a.address);
    if (!a.targetText.isEmpty())
        attrs += HtmlAttribute(u"target", a.targetText);
    WriteStartTag(output, u"a", attrs);
    WriteChildren(output, a);
    WriteEndTag(output, u"a");
}

void WriteInputElement(HtmlOutputBuffer& output, CHtmlInputElement& in)
{
    QString attrs;
    // The two check box cases differ in the word "checked" alone. Any kind that is not a check box
    // or a button is written as a text field.
    switch (in.controlKind) {
    case kControlCheckedBox: attrs = QStringLiteral(" type=checkbox") + HtmlAttribute(u"name", in.name) + QStringLiteral(" checked"); break;
    case kControlCheckBox: attrs = QStringLiteral(" type=checkbox") + HtmlAttribute(u"name", in.name); break;
    case kControlButton:
    case kControlText:
    default:
        attrs = (in.controlKind == kControlButton ? QStringLiteral(" type=button") : QStringLiteral(" type=text"))
                + HtmlAttribute(u"name", in.name) + HtmlAttribute(u"value", in.value) + QStringLiteral(" size=")
                + Num(in.inputSize);
        break;
    }
    // An input has no end tag and no content, so children added to the element are not written.
    WriteStartTag(output, u"input", attrs);
}

// The casts below rely on the tree's shape: a table's children are rows and a row's children are
// cells, which is how WriteTableFrame and WriteTextFrameAsTable build them.
void WriteTableElement(HtmlOutputBuffer& output, CHtmlTableElement& t)
{
    QString attrs = QStringLiteral(" border=%1 cellspacing=0 cellpadding=%2").arg(t.border).arg(t.cellPadding);
    if (t.attrWidth > 0)
        attrs += QStringLiteral(" width=%1").arg(t.attrWidth);
    // The only two values for a side; -1 writes no align and the table stays in its place in the
    // text.
    if (t.alignment == 0 || t.alignment == 1)
        attrs += t.alignment == 0 ? QStringLiteral(" align=\"left\"") : QStringLiteral(" align=\"right\"");
    if (!t.background.isEmpty())
        attrs += HtmlAttribute(u"background", t.background);
    if (t.bgColor != -1)
        attrs += QStringLiteral(" bgcolor=\"") + ColourText(uint32_t(t.bgColor)) + QLatin1Char('"');
    const bool inParagraph = HtmlInParagraph();
    WriteStartTag(output, u"table", attrs);
    for (auto& row : t.children) {
        auto& r = static_cast<CHtmlRowElement&>(*row);
        // A height of 0 is written too, as the row that only states column widths needs it.
        WriteStartTag(output, u"tr", r.attrHeight >= 0 ? QStringLiteral("height=%1").arg(r.attrHeight) : QString());
        for (auto& c : r.children) {
            auto& cell = static_cast<CHtmlCellElement&>(*c);
            QString ca;
            if (cell.colspan > 1)
                ca += QStringLiteral(" colspan=%1").arg(cell.colspan);
            if (cell.rowspan > 1)
                ca += QStringLiteral(" rowspan=%1").arg(cell.rowspan);
            // Middle is what a cell without the attribute shows; 3 has no HTML form.
            if (cell.valign == 0 || cell.valign == 2)
                ca += cell.valign == 0 ? QStringLiteral(" valign=\"top\"") : QStringLiteral(" valign=\"bottom\"");
            if (cell.attrWidth > 0)
                ca += QStringLiteral(" width=%1").arg(cell.attrWidth);
            // The negative height WriteTableFrame sets is left out here, so the row's height
            // decides.
            if (cell.attrHeight > 0)
                ca += QStringLiteral(" height=%1").arg(cell.attrHeight);
            if (!cell.background.isEmpty())
                ca += HtmlAttribute(u"background", cell.background);
            if (cell.bgColor != -1)
                ca += QStringLiteral(" bgcolor=\"") + ColourText(uint32_t(cell.bgColor)) + QLatin1Char('"');
            WriteStartTag(output, u"td", ca);
            WriteChildren(output, cell);
            WriteEndTag(output, u"td");
        }
        WriteEndTag(output, u"tr");
    }
    WriteEndTag(output, u"table");
    // The paragraph that holds the table goes on after it on the same line: a line break there
    // would read back as a space.
    SetHtmlInParagraph(inParagraph);
}

void WriteImageElement(HtmlOutputBuffer& output, CHtmlImageElement& img)
{
    QString attrs = HtmlAttribute(u"src", img.source);
    // Only 0 and 1 are sides; the element's other values write no align.
    if (img.alignment == 0 || img.alignment == 1)
        attrs += img.alignment == 0 ? QStringLiteral(" align=\"left\"") : QStringLiteral(" align=\"right\"");
    attrs += QStringLiteral(" border=%1").arg(img.borderWidth);
    // A size of 0 is left out, and the browser then uses the picture's own.
    if (img.imageHeight)
        attrs += QStringLiteral(" height=%1").arg(img.imageHeight);
    if (img.imageWidth)
        attrs += QStringLiteral(" width=%1").arg(img.imageWidth);
    if (img.hspace)
        attrs += QStringLiteral(" hspace=%1").arg(img.hspace);
    if (img.vspace)
        attrs += QStringLiteral(" vspace=%1").arg(img.vspace);
    // The plain form ends here; what follows are the program's own b: attributes.
    if (g_noPrivateAttributes) {
        WriteStartTag(output, u"img", attrs);
        return;
    }
    attrs += img.anchor ? QStringLiteral(" b:anchor=on") : QStringLiteral(" b:anchor=off");
    static const char* const kRa[] = {"no", "part", "full"};
    // Values outside the three words are written as "no", which keeps the index inside the table;
    // the origin below becomes an empty value in the same case.
    attrs += QStringLiteral(" b:ra=") + QLatin1String(img.runAround <= 2 ? kRa[img.runAround] : "no");
    static const char* const kOrigin[] = {"page", "margin", "para"};
    attrs += QStringLiteral(" b:orgtype=") + QLatin1String(img.origin <= 2 ? kOrigin[img.origin] : "");
    if (img.shapeId != -1)
        attrs += QStringLiteral(" b:shapeid=") + Num(img.shapeId);
    WriteStartTag(output, u"img", attrs);
}

// Writes a positioned div. The paragraph state is set aside, because the layer's content is not
// part of the paragraph that holds its anchor.
void WriteLayerElement(HtmlOutputBuffer& output, CHtmlLayerElement& layer)
{
    QString attrs = QStringLiteral("id=\"Layer%1\" style=\"position:absolute;margin-left:%2px; margin-top:%3px")
                        .arg(layer.layerNumber)
                        .arg(layer.x)
                        .arg(layer.y);
    // A padding below zero counts as not set and is left out.
    if (layer.paddingLeft >= 0)
        attrs += QStringLiteral("; padding-left:%1px").arg(layer.paddingLeft);
    if (layer.paddingTop >= 0)
        attrs += QStringLiteral("; padding-top:%1px").arg(layer.paddingTop);
    attrs += QStringLiteral("; width:%1px; height:%2px; z-index:%3").arg(layer.layerWidth).arg(layer.layerHeight).arg(layer.zOrder);
    if (layer.underBasic)
        attrs += QStringLiteral("; underbasic:on");
    if (layer.verticalAlign > 0)
        attrs += QStringLiteral("; valign:%1").arg(layer.verticalAlign);
    if (layer.box) {
        // Without a fill the box stays clear rather than painting black.
        if (layer.backgroundColor >= 0) {
            const QString fill = ColourText(uint32_t(layer.backgroundColor));
            attrs += QStringLiteral("; background-color: ") + fill + QStringLiteral("; layer-background-color: ") + fill;
        }
        // The order fits the numbers FillLayerBox sets, with dashed at 2 and dotted at 3. Other
        // numbers are drawn solid.
        static const char* const kStyleWords[] = {"none", "solid", "dashed", "dotted"};
        const int style = layer.borderStyle >= 0 && layer.borderStyle <= 3 ? layer.borderStyle : 1;
        attrs += QStringLiteral("; border: %1px %2 ").arg(layer.borderWidth < 0 ? 0 : layer.borderWidth).arg(QLatin1String(kStyleWords[style]))
                 + ColourText(uint32_t(layer.borderColor < 0 ? 0 : layer.borderColor));
    }
    attrs += QLatin1Char('"');
    const bool inParagraph = HtmlInParagraph();
    SetHtmlInParagraph(false);
    WriteStartTag(output, u"div", attrs);
    WriteChildren(output, layer);
    // The children may have changed the state, so it is cleared again for the end tag, and the
    // caller's value is put back after it.
    SetHtmlInParagraph(false);
    WriteEndTag(output, u"div");
    SetHtmlInParagraph(inParagraph);
}

// A kept tag's value is as the page wrote it, entity references and all: those stay, and only
// what could end the value or the tag is escaped.
QString KeptAttribute(const QString& name, const QString& value)
{
    // Recognises a complete reference at the start of the text given: decimal, hexadecimal or by
    // name, with its semicolon. Names are not looked up in the entity table.
    static const QRegularExpression reference(QStringLiteral("^&(#[0-9]+|#[xX][0-9a-fA-F]+|[A-Za-z][A-Za-z0-9]*);"));
    QString out;
    // "&nbsp;" passes unchanged, while "a & b" becomes "a &amp; b". Escaping each "&" would turn a
    // kept reference into visible text.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'"')
            out += QStringLiteral("&quot;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else if (c == u'&' && !reference.match(QStringView(value).mid(i)).hasMatch())
            out += QStringLiteral("&amp;");
        else
            out += c;
    }
    return QLatin1Char(' ') + name + QStringLiteral("=\"") + out + QLatin1Char('"');
}

void WriteRawElement(HtmlOutputBuffer& output, CHtmlRawElement& raw)
{
    // A tag without a name, or one whose name starts with "#", has no written form.
    if (raw.tagName.isEmpty() || raw.tagName.startsWith(QLatin1Char('#')))
        return;
    QString attrs;
    // The shorter list sets the end, so a name without a value is not written.
    for (qsizetype i = 0; i < raw.names.size() && i < raw.values.size(); ++i)
        attrs += KeptAttribute(raw.names[i], raw.values[i]);
    if (raw.rawWidth > 0)
        attrs += QStringLiteral(" width=%1").arg(raw.rawWidth);
    if (raw.rawHeight > 0)
        attrs += QStringLiteral(" height=%1").arg(raw.rawHeight);
    WriteStartTag(output, raw.tagName, attrs);
    // The inner text is markup from the page it came from and goes out unchanged; escaping it
    // would show its tags as text.
    output.Write(raw.innerText);
    WriteEndTag(output, raw.tagName);
}

QString LanguageMeta()
{
    // Interface languages other than the three listed are declared as English.
    switch (UiLanguage()) {
    case 1042: return QStringLiteral("http-equiv=Content-Language content=\"ko\"");
    case 1041: return QStringLiteral("http-equiv=Content-Language content=\"ja\"");
    case 2052: return QStringLiteral("http-equiv=Content-Language content=\"zh\"");
    default: return QStringLiteral("http-equiv=Content-Language content=\"en\"");
    }
}

// Writes the head, the body tag with whatever differs from the defaults, the children and the end
// tags.
void WriteDocument(HtmlOutputBuffer& output, HtmlWriterRoot& root)
{
    // Sets the global switch for the time of this call and puts the old value back on the way out,
    // so one document's choice does not reach the next.
    struct Plain {
        explicit Plain(bool on) : before(g_noPrivateAttributes) { g_noPrivateAttributes = on; }
        ~Plain() { g_noPrivateAttributes = before; }
        bool before;
    } plain(root.noPrivateAttributes);
    SetHtmlInParagraph(false);
    // Declares the prefixes of the VML and Office tags and of the program's own q: names that the
    // page may contain.
    WriteStartTag(output, u"html",
                  u"xmlns:v=\"urn:schemas-microsoft-com:vml\"\r\n"
                  u"xmlns:o=\"urn:schemas-microsoft-com:office:office\"\r\n"
                  u"xmlns:w=\"urn:schemas-microsoft-com:office:word\"\r\n"
                  u"xmlns:q=\"urn:schemas-mireth-org:mirview\"");
    output.Write(u"\r\n");
    WriteStartTag(output, u"head");
    // Must agree with the encoding ExportToFile uses for the finished text.
    WriteStartTag(output, u"meta", u"http-equiv=Content-Type content=\"text/html;charset=utf-8\"");
    WriteStartTag(output, u"meta", LanguageMeta());
    WriteStartTag(output, u"meta", u"name=Generator content=\"Mireth\"");
    if (!root.backgroundSound.isEmpty())
        output.Write(QStringLiteral("<bgsound src=\"%1\">\r\n").arg(EscapeHtmlAttribute(root.backgroundSound)));
    WriteStartTag(output, u"style");
    // Binds the v:, o: and w: tags and the class "shape" to the browser's VML drawing; without
    // these rules the shapes are unknown tags.
    output.Write(u"\r\nv\\:* {behavior:url(#default#VML);}\r\no\\:* {behavior:url(#default#VML);}\r\n"
                 u"w\\:* {behavior:url(#default#VML);}\r\n.shape {behavior:url(#default#VML);}");
    WriteEndTag(output, u"style");
    WriteEndTag(output, u"head");
    output.Write(u"\r\n");
    QString body;
    if (root.bgColor != -1)
        body += QStringLiteral(" bgcolor=\"") + ColourText(uint32_t(root.bgColor)) + QLatin1Char('"');
    // Black text and blue links are the defaults and are not written.
    if (root.textColor != 0)
        body += QStringLiteral(" text=\"") + ColourText(root.textColor) + QLatin1Char('"');
    if (root.linkColor != kBlue)
        body += QStringLiteral(" link=\"") + ColourText(root.linkColor) + QLatin1Char('"');
    WriteStartTag(output, u"body", body);
    // Comes before the content, so a link to the top of the page lands above its first paragraph.
    if (root.topAnchor)
        output.Write(u"\r\n<a name=\"_top\"></a>");
    WriteChildren(output, root);
    SetHtmlInParagraph(false);
    WriteEndTag(output, u"body");
    WriteEndTag(output, u"html");
}

} // namespace

// ---- picture list and state ----

bool CHtmlPictureEntry::SetPath(const QString& p)
{
    // The path is stored even when false is returned; only the parts taken from it are cleared.
    path = p;
    const qsizetype s = p.lastIndexOf(QLatin1Char('/'));
    // No slash, or one at the very end, leaves no file name to take.
    if (s < 0 || s == p.size() - 1) {
        fileName.clear();
        baseName.clear();
        extension.clear();
        folder.clear();
        return false;
    }
    folder = p.left(s);
    fileName = p.mid(s + 1);
    // The last dot decides: "a.b.jpg" has the base name "a.b" and the extension "jpg".
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        baseName = fileName.left(dot);
        extension = fileName.mid(dot + 1);
    } else {
        baseName = fileName;
    }
    return true;
}

// Returns the entry's position, which stays the same as entries are only appended here. The file
// must exist by now, so callers write first and add afterwards; -1 means it is not there.
int CHtmlPictureList::Add(const QString& key, const QString& path, int kind)
{
    if (!QFileInfo(path).isFile())
        return -1;
    // A known key gives back its first entry and the new path is not stored. An empty key is never
    // shared and makes an entry each time.
    if (!key.isEmpty())
        if (const int at = Find(key); at >= 0)
            return at;
    CHtmlPictureEntry e;
    e.key = key;
    e.kind = kind;
    e.SetPath(path);
    m_entries.push_back(std::move(e));
    return int(m_entries.size()) - 1;
}

// Compares from the first entry on, without regard to case, so two spellings of one path count as
// the same picture. An empty key finds nothing.
int CHtmlPictureList::Find(const QString& key) const
{
    if (key.isEmpty())
        return -1;
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].key.compare(key, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Null for an index out of range. The pointer leads into the list and may not be kept over a later
// Add, which can move the entries.
const CHtmlPictureEntry* CHtmlPictureList::GetAt(int index) const
{
    return index >= 0 && size_t(index) < m_entries.size() ? &m_entries[size_t(index)] : nullptr;
}

// A null op has nothing to clear.
void DeleteTempFileList(TCZelOp* op)
{
    if (op)
        DeleteTempFileList(op->m_html);
}

void DeleteTempFileList(HtmlInterchangeState& s)
{
    // The const view keeps Qt from copying the list for the loop.
    for (const QString& path : std::as_const(s.pictures)) {
        QFile::remove(path);
        const QString folder = QFileInfo(path).path();
        // Only a folder the export made, and only once it is empty.
        if (!s.pictureFolder.isEmpty() && QFileInfo(folder) == QFileInfo(s.pictureFolder))
            QDir().rmdir(folder);
    }
    s.pictures.clear();
    // Removing a folder only works when it is empty, so one that holds other files stays on disk.
    // The names are cleared either way and are not tried again.
    for (QString* folder : {&s.pictureFolder, &s.baseFolder}) {
        if (!folder->isEmpty())
            QDir().rmdir(*folder);
        folder->clear();
    }
}

// One table for the whole program, made on first use. Its writeFrame stays empty until a VML
// writer is installed, and the code above tests it before relying on it.
TCHtmlVmlServices& HtmlVmlServices()
{
    static TCHtmlVmlServices services;
    return services;
}

// Picks the writer by the element's kind and casts without a check, so an element must carry the
// kind that belongs to its class. Children come back through here, which makes the tree write
// itself from top to bottom.
void WriteHtmlElement(HtmlOutputBuffer& output, CHtmlElement& e)
{
    switch (e.kind) {
    // Text is written as it stands. Whoever makes a text element must have escaped it already, as
    // WriteTextRun does, because it may also hold tags.
    case HEK_TEXT: output.Write(static_cast<CHtmlTextElement&>(e).text); break;
    case HEK_PARAGRAPH: WriteParagraphElement(output, static_cast<CHtmlParagraphElement&>(e)); break;
    case HEK_FONT: WriteFontElement(output, static_cast<CHtmlFontElement&>(e)); break;
    case HEK_LINK: WriteLinkElement(output, static_cast<CHtmlLinkElement&>(e)); break;
    case HEK_BREAK:
        if (static_cast<CHtmlBreakElement&>(e).pageBreak)
            WriteStartTag(output, u"br", u"clear=all style=\"page-break-before:always\"");
        else
            WriteStartTag(output, u"br");
        break;
    case HEK_RULE: WriteStartTag(output, u"hr"); break;
    case HEK_INPUT: WriteInputElement(output, static_cast<CHtmlInputElement&>(e)); break;
    case HEK_SELECT: {
        auto& s = static_cast<CHtmlSelectElement&>(e);
        WriteStartTag(output, u"select", HtmlAttribute(u"name", s.displayText) + QStringLiteral(" size=1"));
        for (auto& o : s.children) {
            // The options are written here and not through this switch, so the cast needs a select
            // to hold options only.
            WriteStartTag(output, u"option", static_cast<CHtmlOptionElement&>(*o).selected ? u"selected" : u"");
            WriteChildren(output, *o);
            WriteEndTag(output, u"option");
        }
        WriteEndTag(output, u"select");
        break;
    }
    case HEK_TEXTAREA:
        WriteStartTag(output, u"textarea");
        WriteChildren(output, e);
        WriteEndTag(output, u"textarea");
        break;
    case HEK_TABLE: WriteTableElement(output, static_cast<CHtmlTableElement&>(e)); break;
    case HEK_IMAGE: WriteImageElement(output, static_cast<CHtmlImageElement&>(e)); break;
    case HEK_RAW: WriteRawElement(output, static_cast<CHtmlRawElement&>(e)); break;
    case HEK_LAYER: WriteLayerElement(output, static_cast<CHtmlLayerElement&>(e)); break;
    case HEK_VML_SHAPE:
        // Checked, unlike the others: an element of this kind made by another class, or one
        // without an op, writes nothing.
        if (auto* vml = dynamic_cast<HtmlVmlFrameElement*>(&e); vml && vml->op && HtmlVmlServices().writeFrame)
            HtmlVmlServices().writeFrame(output, *vml->op, *vml->frame, *vml->state);
        break;
    case HEK_ROOT: WriteDocument(output, static_cast<HtmlWriterRoot&>(e)); break;
    // Kinds without a tag of their own pass their children through.
    default: WriteChildren(output, e); break;
    }
}

namespace {
// Holds one entry per running export, so a second export for the same view adds a second entry and
// the first to finish removes just one.
std::vector<const TCViewInterface*> g_exportingViews;
bool g_htmlSave = false;
} // namespace

bool IsHtmlExportRunning(const TCViewInterface* view)
{
    return view && std::find(g_exportingViews.begin(), g_exportingViews.end(), view) != g_exportingViews.end();
}
bool IsHtmlSaveRunning() { return g_htmlSave; }
void SetHtmlSaveRunning(bool on) { g_htmlSave = on; }

// Writes the page and its pictures. The order matters: the base name and picture folder are set
// first because building the tree already writes pictures, the tree is then turned into text, and
// the file is put in place last.
bool CHtmlExport::ExportToFile(const QString& path, TCZelOp* op, TCLineList* lines, TCFrameList* frames)
{
    if (path.isEmpty() || !op || !op->GetDocument())
        return false;
    // The object may be used for several files; pictures of an earlier one must not be found again
    // by key.
    m_state.ClearFileList();
    // The view knows an export of its document runs, until this returns whichever way.
    struct Running {
        // A view may be null; then nothing is entered and the destructor removes nothing.
        explicit Running(const TCViewInterface* v) : view(v)
        {
            if (view)
                g_exportingViews.push_back(view);
        }
        ~Running()
        {
            if (auto it = std::find(g_exportingViews.begin(), g_exportingViews.end(), view); view && it != g_exportingViews.end())
                g_exportingViews.erase(it);
        }
        const TCViewInterface* view;
    } running(op->GetView());
    const QFileInfo target(path);
    // "report.html" gives "report", so the pictures go to "report.files" and are referred to as
    // "./report.files/". A name such as ".html" has no base and is used whole.
    SetExportBaseName(target.completeBaseName().isEmpty() ? target.fileName() : target.completeBaseName());
    m_state.pictureFolder = target.absolutePath() + QLatin1Char('/') + GetExportBaseName() + QStringLiteral(".files");
    m_state.madeFolder = false;
    m_state.pictureDocument = op->GetDocument();
    // A clip's page is a temporary file that is read from elsewhere, so its picture references
    // carry full paths where ExportPictureReference makes them.
    m_state.absoluteReferences = HtmlClip() != nullptr;
    HtmlWriterRoot root;
    TreeBuilder builder(op, root, m_state);
    // Nothing to write still gives a file: the head and an empty body.
    builder.Build(lines, frames);
    // Only a first guess at the size, 256 for each top-level item.
    HtmlOutputBuffer output(256 * std::max(1, root.itemCount + 1));
    WriteHtmlElement(output, root);
    const bool ok = WriteFileReplacing(path, EncodeHtmlUtf8(output.Text()));
    // A saved page is where the document now lives: its relative links and pictures resolve
    // beside it. A failed write, or a clip's temporary file, leaves the document's base as it was.
    // The pictures a clip's temporary export wrote are kept for DeleteTempFileList; a saved
    // file's pictures are the user's and stay.
    if (!HtmlClip()) {
        // The absolute path is used, so the document's base does not depend on the current folder.
        if (ok) {
            const QString absolute = target.absoluteFilePath();
            op->GetDocument()->SetBaseLocation(&absolute);
        }
        return ok;
    }
    // Only clip exports get here. What is listed in the op's state is what DeleteTempFileList
    // removes later.
    HtmlInterchangeState& s = op->m_html;
    for (int i = 0; i < m_state.pictures.GetCount(); ++i)
        if (const CHtmlPictureEntry* e = m_state.pictures.GetAt(i); e->kind != 0)
            s.pictures << e->path;
    // The folder is handed over for removal only if this export made it.
    if (m_state.madeFolder)
        s.pictureFolder = m_state.pictureFolder;
    return ok;
}

// Draws one frame into an image of its own size, with the options used for output. The image is
// null when the size is unusable.
QImage RenderFrameImage(TCFrame& frame)
{
    TCDrawContext ctx;
    ctx.doc = frame.GetDocument();
    ctx.options.SetOutputDefaults();
    const TRect& r = frame.m_rect;
    const int w = ctx.ToDeviceX(r.right - r.left, false);
    const int h = ctx.ToDeviceY(r.bottom - r.top, false);
    // Less than a pixel has nothing to draw, and the upper limit keeps a huge frame from asking
    // for an enormous bitmap.
    if (w < 1 || h < 1 || w > 16384 || h > 16384)
        return {};
    // Moves the frame's top left corner to pixel 0, 0, since the frame draws itself at its place
    // on the page.
    ctx.originX = -ctx.ToDeviceX(r.left, false);
    ctx.originY = -ctx.ToDeviceY(r.top, false);
    fw::ImageDC bitmap(w, h);
    frame.Draw(&bitmap, &ctx);
    // The copy has its own pixels and so outlives the drawing surface, which ends with this
    // function.
    return bitmap.image().copy();
}

bool SaveFrameAsPicture(TCFrame& frame, const QString& path)
{
    const QImage image = RenderFrameImage(frame);
    if (image.isNull())
        return false;
    HGLOBALMEM dib = CImgFX::DIBFromBitmap(image);
    tagIMAGECALLBACK save;
    save.option = 1;
    save.dpi = 96;
    const int ok = dib ? ProgramImgFX().SaveImage(path, dib, &save) : 0;
    FreeImageHandle(dib);
    // The saver's word is not enough: the file must also have content, or the page would refer to
    // an empty picture.
    return ok != 0 && QFileInfo(path).size() > 0;
}

QString NextExportPictureName(const QString& folder, const QString& extension)
{
    // One listing of the folder: a page of many drawings asks for a name for each.
    QSet<QString> taken;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("img*")}, QDir::Files)) {
        // Cut at the first dot, so "img0002.bmp" takes the number 2 for each extension.
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        taken.insert(dot < 0 ? name : name.left(dot));
    }
    // The first gap is used: with img0001 and img0003 present the answer is img0002. The name is
    // free but not reserved, so the caller has to write the file before asking again.
    for (int n = 1;; ++n) {
        const QString stem = QString::asprintf("img%.4d", n);
        if (!taken.contains(stem))
            return stem + QLatin1Char('.') + extension;
    }
}

// True when the folder can be written to by name: it was there or has just been made. Only in the
// second case is it marked as made by the export.
bool EnsureExportPictureFolder(CHtmlExportState& state)
{
    if (state.pictureFolder.isEmpty())
        return false;
    if (QDir(state.pictureFolder).exists())
        return true;
    if (!QDir().mkpath(state.pictureFolder))
        return false;
    state.madeFolder = true;
    return true;
}

// Turns a written file into the text for a src. The forms are tried in a fixed order: content id,
// full path, the given prefix, and last the folder beside the page.
QString ExportPictureReference(CHtmlExportState& state, const QString& path)
{
    // The empty key gives each call its own entry, so a file is listed but not shared.
    const int at = state.pictures.Add(QString(), path, 1);
    const CHtmlPictureEntry* entry = at >= 0 ? state.pictures.GetAt(at) : nullptr;
    // A file that is not there gets no reference in any form: a bare "cid:" names nothing.
    if (!entry)
        return {};
    if (state.contentIdReferences)
        return QStringLiteral("cid:") + entry->fileName;
    if (state.absoluteReferences)
        return entry->path;
    if (!state.referencePrefix.isEmpty())
        return state.referencePrefix + entry->fileName;
    return QStringLiteral("./") + GetExportBaseName() + QStringLiteral(".files/") + entry->fileName;
}

// Writes just the paragraphs of one frame, for a caller that is already inside a page. The
// temporary root only collects them; its children are written one by one, as writing the root
// would add a second head and body.
void WriteFrameParagraphsHtml(HtmlOutputBuffer& output, TCZelOp& op, TCFrame& frame, CHtmlExportState& state)
{
    HtmlWriterRoot root;
    TreeBuilder builder(&op, root, state);
    builder.WriteFrameText(&frame);
    for (auto& child : root.children)
        WriteHtmlElement(output, *child);
}

namespace {

// A picture the saver writes under the next free name of the export's pictures folder; the
// reference to write, empty when it could not be made.
QString ExportSavedPicture(CHtmlExportState& state, const std::function<bool(const QString&)>& save)
{
    if (!EnsureExportPictureFolder(state))
        return {};
    // With no source name the choice is the next free number with the extension "jpg". The saver
    // gets the whole path and decides what to write there.
    const QString path = state.pictureFolder + QLatin1Char('/') + ChoosePictureFileName(state.pictureFolder, QString());
    if (!save(path))
        return {};
    return ExportPictureReference(state, path);
}

} // namespace

// Draws the frame through RenderFrameImage and stores the result, so the picture has the frame's
// own size.
QString ExportFrameAtItsSize(CHtmlExportState& state, TCFrame& frame)
{
    return ExportSavedPicture(state, [&frame](const QString& path) { return SaveFrameAsPicture(frame, path); });
}

QString ExportFrameAsPicture(CHtmlExportState& state, TCFrame& frame)
{
    TCHtmlPictureState picture;
    // The document being exported is preferred; a frame's own is used when the state names none.
    picture.doc = state.pictureDocument ? state.pictureDocument : frame.GetDocument();
    picture.resolution = state.pictureResolution;
    return ExportSavedPicture(state, [&](const QString& path) {
        // An empty file counts as a failure, and no reference is made to it.
        return SaveFrameImageForHtml(&picture, &frame, path) && QFileInfo(path).size() > 0;
    });
}

// Without lines or frames the whole body is written. Returns 1 on success and 0 otherwise.
int ExportDocumentHtml(TCZelOp& op, const QString& path)
{
    CHtmlExport exporter;
    return exporter.ExportToFile(path, &op) ? 1 : 0;
}

// Has to run before a clip can be exported: it puts the two functions into the clip services. They
// hold no state, so installing them again changes nothing.
void InstallHtmlExport()
{
    ClipServices().deleteExportFiles = [](HtmlInterchangeState& files) { DeleteTempFileList(files); };
    ClipServices().exportHtml = [](TCClipData& clip, TCZelOp& op, const QString& path) {
        // The files of the previous clip export are removed first, because the new export would
        // add its own to the same list.
        DeleteTempFileList(&op);
        CHtmlExport exporter;
        TCLineList* lines = clip.m_text.get();
        // Text comes first: the clip's loose objects are handed over only when it has no line at
        // all, and Build then writes those frames in place of paragraphs.
        TCFrameList* frames = lines && lines->GetFirst() ? nullptr : clip.m_objects.get();
        return exporter.ExportToFile(path, &op, lines, frames);
    };
}
