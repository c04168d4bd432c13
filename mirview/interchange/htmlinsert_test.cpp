// HTML pages opened through the program's own open: the document's text, character and
// paragraph attributes, bullets and numbering, hyperlink fields and tables, read back from the
// model.
#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTcpServer>
#include <QTcpSocket>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <tuple>
#include <memory>

#include "automation/apphost_testing.h"
#include "framework/ui/dialogrunner.h"
#include "framework/strings.h"
#include "app/hyperhistory.h"
#include "app/zelapp.h"
#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/noteinsert.h"
#include "editing/notes.h"
#include "editing/zelop.h"
#include "fields/bookmark.h"
#include "fields/fieldarray.h"
#include "fields/formfields.h"
#include "fields/hyperfields.h"
#include "interchange/htmlcontent.h"
#include "interchange/htmlimagelist.h"
#include "interchange/htmlinsert.h"
#include "interchange/htmlreaderstate.h"
#include "interchange/htmlelement.h"
#include "interchange/htmltreebuilder.h"
#include "dialogs/bullet.h"
#include "model/bulletquery.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/grapatt.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/paraatt.h"
#include "model/style.h"
#include "model/textatt.h"
#include "model/typeset.h"
#include "pictures/imgobj.h"
#include "pictures/imgstack.h"
#include "pictures/pageimages.h"
#include "print/pagelayout.h"
#include "view/zelview.h"
#include "framework/gdi/dib.h"
#include "framework/prompt.h"
#include "framework/records.h"
#include "table/cellline.h"
#include "table/table.h"
#include "shapes/template.h"

using automationtest::AppHost;

namespace {

// The text of a line list from a line on: paragraph ends as '|', line breaks as '~', bullet and
// numbering text in braces, a table as [a/b;c/d] (cells separated by '/', rows by ';').
QString Dump(CZelDoc* doc, TCLine* line);

// Writes a table frame as bracketed text, taking each cell's lines through Dump, which in turn
// calls this function for a frame anchored in the text, so a table inside a cell comes out as
// brackets within brackets. A null frame, or one whose content is no CTable, gives "[?]"; that is
// also how the anchor of a text box shows in a body dump.
QString DumpTable(CZelDoc* doc, TCFrame* frame)
{
    // The null test comes first because the content is asked of the frame itself. The cast then
    // tells a table from other kinds of content, and its null result shares the "[?]" answer with
    // the missing frame.
    auto* table = frame ? dynamic_cast<CTable*>(frame->PeekContent()) : nullptr;
    if (!table)
        return QStringLiteral("[?]");
    QString s = QStringLiteral("[");
    for (TCTableRow* row = table->GetFirstRow(); row; row = row->GetNextRow()) {
        // The separator goes in front of each row after the first, so two rows of two cells give
        // [a/b;c/d] with nothing left over at the end.
        if (row != table->GetFirstRow())
            s += QLatin1Char(';');
        // The count is the row's own, not the table's number of columns. A cell merged across
        // columns or down from an earlier row therefore shows once, in the row where it starts: a
        // first row with one cell over two columns and one beside it gives two entries, not three.
        for (int i = 0; i < row->GetCellCount(); ++i) {
            if (i)
                s += QLatin1Char('/');
            // A cell without a frame shows as empty text rather than stopping the dump, so the
            // number of separators still tells how many cells the row has.
            TCFrame* cell = row->GetCellAt(i)->GetFrame();
            QString text = cell ? Dump(doc, cell->GetFirstLine()) : QString();
            // A cell's text ends with at least its last paragraph's mark, which would put a bar
            // into each expected string. Cutting all marks at the end turns "a|" into "a" and an
            // empty cell's "|" into nothing, while a mark between two paragraphs stays: "a|b|"
            // becomes "a|b".
            while (text.endsWith(QLatin1Char('|')))
                text.chop(1);
            s += text;
        }
        // The walk stops at the row the table names as its last, so it does not depend on what
        // GetNextRow gives beyond that row.
        if (row == table->GetLastRow())
            break;
    }
    return s + QLatin1Char(']');
}

// Goes from the given line to the end of the list that owns it, so the same function serves the
// body, a cell, a text box, a shape and a note. A null line gives an empty string. Text in front
// of the given line is not included, and anchored tables are expanded in place by DumpTable.
QString Dump(CZelDoc* doc, TCLine* line)
{
    QString s;
    // The list is null only when the line is null, and then the loop below does not run, so the
    // list is not used unchecked.
    TCLineList* list = line ? line->GetOwner() : nullptr;
    for (TCLine* l = line; l; l = list->GetNext(l)) {
        // The brace state starts afresh on each line. Numbering still open at the end of a line is
        // closed by the test after the node loop, so the braces pair up within a line.
        bool prefix = false;
        // The nodes are tested before the count on each pass, which lets a line that has none yet
        // contribute nothing.
        for (int i = 0; l->GetNodes() && i < l->GetCharCount(); ++i) {
            const TCCharNode* n = l->GetCharNode(uint16_t(i));
            const bool numbering = IsNumberingNode(n);
            // A brace is written only where numbering and ordinary nodes meet. For the nodes "1",
            // ".", tab and "f" it opens before the "1" and closes before the "f", which gives
            // "{1.}f".
            if (numbering != prefix)
                s += numbering ? QLatin1Char('{') : QLatin1Char('}');
            prefix = numbering;
            // The tab that parts a number from its text is left out, so expected strings read
            // {1.}first. The state was already updated above, so skipping the node does not
            // disturb the braces.
            if (numbering && n->TextCode() == 9)
                continue;
            // For a node of kind 3 the value is the id of the anchored frame, not a character. The
            // id is looked up at this point, and an id that names no frame ends as "[?]" through
            // the null test in DumpTable.
            if (n->kind == 3) {
                s += DumpTable(doc, doc->FindFrameById(int32_t(n->value)));
                continue;
            }
            // Nodes that carry no text, such as the marks of a bookmark, add nothing to the dump.
            // A page with anchors therefore dumps like the same page without them.
            if (!n->IsText())
                continue;
            const uint16_t c = n->TextCode();
            // Only codes 10 and 11 are replaced. Other codes pass through as they are, which is
            // why the rule character 0x0C can be compared directly in the test for horizontal
            // rules.
            s.append(c == 10 ? QChar('|') : c == 11 ? QChar('~') : QChar(c));
        }
        if (prefix)
            s += QLatin1Char('}');
        if (l == list->GetLast())
            break;
    }
    return s;
}

// The attribute of the first character of the text in the body (searched across line ends),
// and the line that holds it; null when the body has no such text.
const TCTextAtt* AttOf(CZelDoc* doc, const QString& text, TCLine** lineOut = nullptr)
{
    // Two parallel records are built, a string of codes and a list of line and node pairs. They
    // must grow by exactly one entry for each node, because the position found in the string is
    // used as the index into the list.
    QString all;
    std::vector<std::pair<TCLine*, const TCCharNode*>> nodes;
    for (TCLine* l = doc->GetFirstBodyLine(); l; l = l->GetOwner()->GetNext(l)) {
        for (int i = 0; l->GetNodes() && i < l->GetCharCount(); ++i) {
            // Nodes that are not text are appended as well, with whatever code they give. Leaving
            // them out would shift the positions behind them and return the attribute of the wrong
            // character.
            all.append(QChar(l->GetCharNode(uint16_t(i))->TextCode()));
            nodes.emplace_back(l, l->GetCharNode(uint16_t(i)));
        }
        if (l == l->GetOwner()->GetLast())
            break;
    }
    // The first match decides, and the text of numbering is searched too. A test must therefore
    // look for a word that does not occur earlier in the body. Text inside cells and text boxes is
    // not found, as only the body's own lines are read.
    const qsizetype at = all.indexOf(text);
    if (at < 0)
        return nullptr;
    // The caller's line is written only when the text was found. After a null result it still has
    // the value the caller gave it, so the callers start it as null.
    if (lineOut)
        *lineOut = nodes[size_t(at)].first;
    // The node holds only an index. The attribute itself comes from the document's shared array,
    // so two words with the same look may well give the same entry. Tests compare its values and
    // not its address.
    return &doc->GetTextAttArray()->GetAtOrDefault(nodes[size_t(at)].second->attr);
}

// The table of the first table anchor in the body.
CTable* FirstTable(CZelDoc* doc)
{
    for (TCLine* l = doc->GetFirstBodyLine(); l; l = l->GetOwner()->GetNext(l)) {
        // The search ends at the first kind 3 node whose frame exists, even when that frame holds
        // no table; the cast then gives null. A page with a text box in front of its table should
        // use Tables, which passes over such anchors.
        for (int i = 0; l->GetNodes() && i < l->GetCharCount(); ++i)
            if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->kind == 3)
                if (TCFrame* f = doc->FindFrameById(int32_t(n->value)))
                    return dynamic_cast<CTable*>(f->PeekContent());
        if (l == l->GetOwner()->GetLast())
            break;
    }
    return nullptr;
}

// The tables anchored in the body, in order.
std::vector<CTable*> Tables(CZelDoc* doc)
{
    // Only anchors in the body's own lines are looked at, so a table nested in a cell or held by a
    // text box is not in the result. Frames with other content are skipped, unlike in FirstTable,
    // which stops at them.
    std::vector<CTable*> out;
    for (TCLine* l = doc->GetFirstBodyLine(); l; l = l->GetOwner()->GetNext(l)) {
        for (int i = 0; l->GetNodes() && i < l->GetCharCount(); ++i)
            if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->kind == 3)
                if (TCFrame* f = doc->FindFrameById(int32_t(n->value)))
                    if (auto* t = dynamic_cast<CTable*>(f->PeekContent()))
                        out.push_back(t);
        if (l == l->GetOwner()->GetLast())
            break;
    }
    return out;
}

// The box round the pixels of one colour (within a box when one is given); empty when none.
QRect ColourBounds(const QImage& image, QRgb colour, QRect within = QRect())
{
    // A null box stands for the whole image. A result of an earlier search that found nothing is
    // also null, so passing one on would search everywhere; callers check the first result before
    // they narrow a second search with it.
    if (within.isNull())
        within = image.rect();
    // The box is cut to the image because QImage::pixel may not be asked for a point outside it,
    // and callers pass boxes widened by a few dots.
    within &= image.rect();
    // A null rectangle united with a one-pixel rectangle is that pixel, so the first match starts
    // the box and later ones stretch it. Only exact matches count: pixels blended at an edge are
    // left out, and sizes are therefore compared with a tolerance.
    QRect box;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (image.pixel(x, y) == colour)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The picture frames anchored in the body, in order.
std::vector<TCImgObj*> Pictures(CZelDoc* doc)
{
    std::vector<TCImgObj*> out;
    for (TCLine* l = doc->GetFirstBodyLine(); l; l = l->GetOwner()->GetNext(l)) {
        // The frame itself is cast here, not its content as in the table searches, because a
        // picture is a kind of frame. Only pictures anchored directly in body lines are returned;
        // those filling a table cell are read from the cell's frame.
        for (int i = 0; l->GetNodes() && i < l->GetCharCount(); ++i)
            if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->IsObject())
                if (auto* picture = dynamic_cast<TCImgObj*>(doc->FindFrameById(int32_t(n->value))))
                    out.push_back(picture);
        if (l == l->GetOwner()->GetLast())
            break;
    }
    return out;
}

// A picture file of one colour.
void WritePicture(const QString& path, int w, int h, QColor colour)
{
    // The picture is written as PNG, which keeps colours exactly, so a test can recognise it later
    // by a single pixel. The folder must exist already, since saving does not create it.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    // An ASSERT in a helper leaves only the helper. The calling test goes on with the failure
    // recorded and then fails again on the picture it misses.
    ASSERT_TRUE(image.save(path, "PNG"));
}

// The first page at 150 dots per inch, as the page renderer draws it; null when it draws none.
// A web page draws what its view shows: the view is made as large as the page first.
QImage RenderFirstPage(CZelDoc* doc)
{
    for (fw::Document::Listener* listener : doc->GetListeners())
        if (auto* view = dynamic_cast<CZelView*>(listener)) {
            // The view and its viewport are both given the size, since resizing a scroll area that
            // is not shown need not lay out its viewport at once. The size is far larger than the
            // pages drawn here, so their content is within it.
            view->resize(1400, 3000);
            view->viewport()->resize(1400, 3000);
        }
    // This comes after the resizing, as the web page is fitted to the width of the view. In the
    // other order the page would be drawn at the width the view had before.
    GetFirstViewEngine(doc)->FitWebPageWidth(false);
    std::vector<HGLOBALMEM> tiles;
    int columns = 0, rows = 0;
    // One page is asked for and exactly one must come back. With another count, or no tiles, the
    // caller gets a null image and has to assert on it before measuring.
    if (RenderPageTiles(*doc, 1, 24, false, 150, tiles, columns, rows) != 1 || tiles.empty())
        return QImage();
    // The conversion to RGB32 gives opaque pixels that compare equal to a plain qRgb value, which
    // the colour counts and ColourBounds rely on. Only the first tile is looked at.
    QImage page = fw::DibToImage(tiles[0]).convertToFormat(QImage::Format_RGB32);
    // The tiles belong to the caller of the renderer, so all of them are released here, the unused
    // ones included, after the image has been made from the first.
    for (HGLOBALMEM t : tiles)
        FreeImageHandle(t);
    return page;
}

// Gives each test its own host with a folder for files and a running program. Tests write HTML
// there and open it the way the program opens a file, then read the model of the document that
// results. GoogleTest makes a new object for each test, so documents and files do not carry over.
class HtmlOpen : public ::testing::Test {
protected:
    // Writes the bytes as they are, so the test decides the encoding, and returns null when the
    // open fails. A name may have a folder in it, which the test must have made first. Using a
    // name again overwrites the earlier file, so tests that need two pages open give them
    // different names.
    CZelDoc* Open(const QByteArray& html, const QString& name = QStringLiteral("page.html"))
    {
        const QString path = m_host.File(name);
        QFile f(path);
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns a document.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(html);
        // The file is closed before the open, so the bytes still buffered in QFile are on disk
        // when the program reads them.
        f.close();
        return TheApp().OpenDocumentOfType(path, -1, false, 0, 0);
    }
    // Held by the fixture, so it outlives the document pointers a test uses and is torn down after
    // the test body has ended.
    AppHost m_host;
};

// The Hangul word stands just behind the closing font tag, in the same centred paragraph. It must
// have the plain size and colour again, which shows that a tag's attributes end with the tag and
// not with the paragraph.
TEST_F(HtmlOpen, ParagraphsHeadingsAndCharacterStylesBecomeTheDocumentsText)
{
    CZelDoc* doc = Open("<html><head><title>T</title></head><body>"
                        "<h1>Title</h1><p>One <b>bold</b> and <i>slanted</i> word.</p>"
                        "<p align=center><font color=\"#ff0000\" size=5>Red</font> \xed\x95\x9c\xea\xb8\x80</p>"
                        "<p>line<br>break</p></body></html>");
    ASSERT_TRUE(doc);
    // Format 11 is the number the round-trip tests pass to SaveInFormat to write a page, so a
    // document opened from HTML remembers the format it came in.
    EXPECT_EQ(doc->m_sourceFormat, 11);
    EXPECT_TRUE(doc->m_flags & CZelDoc::kWebLayout);
    // Filling the document from the page must not count as an edit, or closing a page just opened
    // would look like a change to save.
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(Dump(doc, doc->GetFirstBodyLine()).toStdString(),
              "Title|One bold and slanted word.|Red \xed\x95\x9c\xea\xb8\x80|line~break||");

    const TCTextAtt* title = AttOf(doc, QStringLiteral("Title"));
    const TCTextAtt* plain = AttOf(doc, QStringLiteral("One"));
    const TCTextAtt* bold = AttOf(doc, QStringLiteral("bold"));
    const TCTextAtt* slanted = AttOf(doc, QStringLiteral("slanted"));
    TCLine* redLine = nullptr;
    const TCTextAtt* red = AttOf(doc, QStringLiteral("Red"), &redLine);
    const TCTextAtt* hangul = AttOf(doc, QString::fromUtf8("\xed\x95\x9c\xea\xb8\x80"));
    ASSERT_TRUE(title && plain && bold && slanted && red && hangul);
    EXPECT_TRUE(title->GetStyle() & TCTextAtt::kStyleBold);
    // Sizes are in twips, twenty to a point: the heading's 480 is 24 points, and the 240 expected
    // of plain text is the 12 points of the default style.
    EXPECT_EQ(title->GetHangulSize(), 480);
    EXPECT_FALSE(plain->GetStyle() & (TCTextAtt::kStyleBold | TCTextAtt::kStyleItalic));
    EXPECT_EQ(plain->GetHangulSize(), 240);
    EXPECT_TRUE(bold->GetStyle() & TCTextAtt::kStyleBold);
    EXPECT_FALSE(bold->GetStyle() & TCTextAtt::kStyleItalic);
    EXPECT_TRUE(slanted->GetStyle() & TCTextAtt::kStyleItalic);
    EXPECT_FALSE(slanted->GetStyle() & TCTextAtt::kStyleBold);
    EXPECT_EQ(red->GetTextColor(), 0x0000FFu); // COLORREF: red in the low byte
    EXPECT_EQ(red->GetHangulSize(), 18 * 20);
    EXPECT_EQ(hangul->GetTextColor(), plain->GetTextColor());
    EXPECT_EQ(hangul->GetHangulSize(), 240);
    ASSERT_TRUE(redLine);
    // Alignment 2 is centred. The left paragraph below gives 0, and the test for aligned divs
    // further down shows 1 for right.
    EXPECT_EQ(doc->GetParaAttArray()->GetAt(redLine->GetParaAttIndex()).GetAlignment(), 2);
    TCLine* oneLine = nullptr;
    // The attribute is not needed here; the call is made for the line it stores, whose paragraph
    // attribute must not have taken the centring of the paragraph after it.
    AttOf(doc, QStringLiteral("One"), &oneLine);
    EXPECT_EQ(doc->GetParaAttArray()->GetAt(oneLine->GetParaAttIndex()).GetAlignment(), 0);
}

// One pixel is 15 twips, so 10px above gives 150, 4px below gives 60 and an indent of 2px gives
// 30. The fourth paragraph has no attributes and shows that none of the earlier values run on.
TEST_F(HtmlOpen, ParagraphSpacingIndentsAndLineHeightsComeInTwips)
{
    CZelDoc* doc = Open("<body><p style=\"margin-top:10px;margin-bottom:4px;text-indent:2px\">one</p>"
                        "<p b:sa=20 b:sb=6>two</p><p style=\"line-height:150%\">three</p><p>four</p></body>");
    ASSERT_TRUE(doc);
    EXPECT_EQ(Dump(doc, doc->GetFirstBodyLine()).toStdString(), "one|two|three|four||");
    // A value of -1 means the case does not check that property. The first indent is compared for
    // each case, as its default of 0 is a result to check too.
    struct Case {
        const char* text;
        int before, after, firstIndent, lineMode, lineValue;
    } cases[] = {
        {"one", 150, 60, 30, -1, -1},
        // b:sa is the writer's top spacing, the space after the paragraph before included.
        {"two", 300 - 60, 90, 0, -1, -1},
        // The reader takes 150 % of the paragraph's 12 points as 18 points: a fixed 360 twips.
        {"three", -1, -1, 0, 2, 360},
        {"four", 0, 0, 0, -1, -1}, // the next paragraph starts plain again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TCLine* line = nullptr;
        ASSERT_TRUE(AttOf(doc, QString::fromLatin1(c.text), &line));
        const TCParaAtt& att = doc->GetParaAttArray()->GetAt(line->GetParaAttIndex());
        // For "two", b:sa=20 is 300 twips; the 60 already left below "one" are taken off, and 240
        // remain. The 6 pixels of b:sb come through whole as 90.
        if (c.before >= 0) {
            EXPECT_EQ(att.GetSpaceBefore(), c.before);
        }
        if (c.after >= 0) {
            EXPECT_EQ(att.GetSpaceAfter(), c.after);
        }
        EXPECT_EQ(att.GetFirstIndent(), c.firstIndent);
        // Mode 2 is a fixed height. The percentage here stands in a style attribute, and 240 twips
        // of text at 150 per cent make 360. A percentage in a style sheet rule keeps its
        // percentage instead, in mode 1, as a later test shows.
        if (c.lineMode >= 0) {
            EXPECT_EQ(att.GetLineSpacingMode(), c.lineMode);
            EXPECT_EQ(att.GetLineSpacingValue(), c.lineValue);
        }
    }
}

// The bulleted items are not closed in the markup, so each new item has to end the one before. The
// numbered list counts from 1 of its own, and the last paragraph has no braces, which shows that
// the list ended with its tag.
TEST_F(HtmlOpen, ListsGetBulletsAndNumbersAndEndAtTheList)
{
    CZelDoc* doc = Open("<body><ul><li>apple<li>pear</ul><ol><li>first</li><li>second</li></ol><p>after</p></body>");
    ASSERT_TRUE(doc);
    // The document's own last paragraph follows the page's.
    EXPECT_EQ(Dump(doc, doc->GetFirstBodyLine()).toStdString(), "{-}apple|{-}pear|{1.}first|{2.}second|after||");
}

TEST_F(HtmlOpen, LinksBecomeHyperlinkFieldsExceptScriptAddresses)
{
    CZelDoc* doc = Open("<body><p>See <a href=\"https://example.org/x\">the site</a> or "
                        "<a href=\"javascript:alert(1)\">this</a>.</p></body>");
    ASSERT_TRUE(doc);
    EXPECT_EQ(Dump(doc, doc->GetFirstBodyLine()).toStdString(), "See the site or this.||");
    TCFieldArray* fields = doc->GetFieldArray();
    ASSERT_TRUE(fields);
    // The field array may hold fields of other kinds, so the hyperlinks are picked out by type.
    // Exactly one must remain, because the script address stays as ordinary text with no field at
    // all.
    std::vector<TCField_Hyper*> links;
    for (int i = 0; i < fields->GetSize(); ++i)
        if (auto* h = dynamic_cast<TCField_Hyper*>(fields->GetAt(i)))
            links.push_back(h);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0]->m_address.toStdString(), "https://example.org/x");
    EXPECT_EQ(links[0]->m_linkKind, TCField_Hyper::kWeb);
}

TEST_F(HtmlOpen, TablesBecomeDocumentTablesWithTheirCellsText)
{
    CZelDoc* doc = Open("<body><p>before</p><table border=1><tr><td>a</td><td>b</td></tr>"
                        "<tr><td>c</td><td><b>d</b></td></tr></table><p>after</p></body>");
    ASSERT_TRUE(doc);
    EXPECT_EQ(Dump(doc, doc->GetFirstBodyLine()).toStdString(), "before|[a/b;c/d]|after||");
    CTable* bordered = FirstTable(doc);
    ASSERT_TRUE(bordered);
    // The side's width alone decides here; a width of 0 is how a side without a line is told
    // apart, as the second page below checks for all four sides.
    EXPECT_GT(bordered->GetFirstCell()->Line(TCCellBorderSet::kTop).m_width, 0);
    // Without a border attribute a table draws no lines.
    CZelDoc* plain = Open("<body><table><tr><td>a</td><td>b</td></tr></table></body>",
                          QStringLiteral("plain.html"));
    // The second page has a file name of its own, as the first document is still open and its file
    // should not be overwritten under it.
    ASSERT_TRUE(plain);
    CTable* borderless = FirstTable(plain);
    ASSERT_TRUE(borderless);
    // The four sides are tried as consecutive numbers from left to bottom, so this check relies on
    // the order in which TCCellBorderSet numbers them.
    borderless->ForEachCell([](TCTableCell* c) {
        for (int side = TCCellBorderSet::kLeft; side <= TCCellBorderSet::kBottom; ++side)
            EXPECT_EQ(c->Line(side).m_width, 0);
    });
}

// The grid has three columns: the first cell covers two of them, the second covers the third for
// two rows, and the last row has one cell given. The dump shows the rest of that row as one empty
// cell, the "p/" at its end.
TEST_F(HtmlOpen, SpannedCellsMergeAndKeepTheirColour)
{
    CZelDoc* doc = Open("<body><table><tr><td colspan=2 bgcolor=\"#ff8000\">wide</td><td rowspan=2>tall</td></tr>"
                        "<tr><td>x</td><td>y</td></tr><tr><td>p</td></tr></table></body>");
    ASSERT_TRUE(doc);
    EXPECT_EQ(Dump(doc, doc->GetFirstBodyLine()).toStdString(), "[wide/tall;x/y;p/]||");
    CTable* t = FirstTable(doc);
    ASSERT_TRUE(t);
    TCTableCell* wide = t->GetFirstRow()->GetCellAt(0);
    TCTableCell* tall = t->GetFirstRow()->GetCellAt(1);
    TCTableCell* y = t->GetFirstRow()->GetNextRow()->GetCellAt(1);
    ASSERT_TRUE(wide && tall && y);
    // A merge is checked by edges: the wide cell must end at the same x as the second cell of the
    // row below, and the tall one at the same y as that row.
    EXPECT_EQ(wide->GetFrame()->m_rect.right, y->GetFrame()->m_rect.right);
    EXPECT_EQ(tall->GetFrame()->m_rect.bottom, y->GetFrame()->m_rect.bottom);
    ASSERT_TRUE(wide->GetFrame()->GetGrapAtt());
    // Colours are kept with red in the low byte, so #ff8000 becomes 0x0080FF. Fill kind 1 marks a
    // frame that is really filled, and the neighbour in the next row must not have it.
    EXPECT_EQ(wide->GetFrame()->GetGrapAtt()->GetFillForeColor(), 0x0080FFu);
    EXPECT_EQ(wide->GetFrame()->GetGrapAtt()->m_brush.m_fillKind, 1);
    EXPECT_FALSE(y->GetFrame()->GetGrapAtt() && y->GetFrame()->GetGrapAtt()->m_brush.m_fillKind == 1);
}

// The widths are read from the frames of each table's first row. The first table gives 100 and 200
// pixels outright; in the second, a quarter of 400 pixels is 1500 twips, and the column without a
// width takes the remaining 4500.
TEST_F(HtmlOpen, CellWidthsInPixelsAndPercentPlaceTheColumns)
{
    CZelDoc* doc = Open("<body><table><tr><td width=100>a</td><td width=200>b</td></tr></table>"
                        "<table width=400><tr><td width=\"25%\">c</td><td>d</td></tr></table></body>");
    ASSERT_TRUE(doc);
    std::vector<std::vector<int>> widths;
    for (TCLine* l = doc->GetFirstBodyLine(); l; l = l->GetOwner()->GetNext(l)) {
        for (int i = 0; l->GetNodes() && i < l->GetCharCount(); ++i)
            if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->kind == 3)
                if (TCFrame* f = doc->FindFrameById(int32_t(n->value)))
                    if (auto* t = dynamic_cast<CTable*>(f->PeekContent())) {
                        // One list is started for each table found, so the comparison below covers
                        // the number of tables as well as the widths of their columns.
                        widths.emplace_back();
                        for (int c = 0; c < t->GetFirstRow()->GetCellCount(); ++c) {
                            const TRect& r = t->GetFirstRow()->GetCellAt(c)->GetFrame()->m_rect;
                            widths.back().push_back(r.right - r.left);
                        }
                    }
        if (l == l->GetOwner()->GetLast())
            break;
    }
    // 15 twips a pixel; 25 % of a 6000-twip table, the rest to the automatic column.
    EXPECT_EQ(widths, (std::vector<std::vector<int>>{{1500, 3000}, {1500, 4500}}));
}

// The sheet mixes comments, grouped selectors, an at-rule with a block in it and, at its end, a
// comment that is not closed. The rules before that comment must still hold. The red inside the
// print block must not reach the text, so "big" is expected with colour 0.
TEST_F(HtmlOpen, StyleSheetRulesStyleTagsAndClassesAndGoAfterThePage)
{
    CZelDoc* doc = Open("<html><head><style>/* rules */ h1, h2 { color: #00ff00 } .note { font-weight: bold; "
                        "text-align: center } @media print { p { color: red } } p.x { font-style: italic } "
                        "p { font-size: 18pt } /* open</style></head><body><h2>green</h2><p>big</p>"
                        "<p class=note>noted</p><p class=x>slanted</p></body></html>");
    ASSERT_TRUE(doc);
    EXPECT_EQ(Dump(doc, doc->GetFirstBodyLine()).toStdString(), "green|big|noted|slanted||");
    struct Case {
        const char* text;
        uint32_t color;
        int size;
        bool bold;
        bool italic;
        int alignment;
    } cases[] = {
        {"green", 0x00FF00, 18 * 20, true, false, 0}, // the heading's own size and weight, the rule's colour
        {"big", 0, 18 * 20, false, false, 0},        // @media's block is skipped, the rule after it read
        {"noted", 0, 18 * 20, true, false, 2},      // the class's rule over the tag's
        {"slanted", 0, 18 * 20, false, true, 0},    // a tag.class rule after an at-rule's block
    };
    // Both the character and the paragraph attributes are checked, as one class rule may set
    // either. The class gives "noted" its weight and centring while the size of 18 points, or 360
    // twips, still comes from the rule for the tag.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TCLine* line = nullptr;
        const TCTextAtt* att = AttOf(doc, QString::fromLatin1(c.text), &line);
        ASSERT_TRUE(att);
        EXPECT_EQ(att->GetTextColor(), c.color);
        EXPECT_EQ(att->GetHangulSize(), c.size);
        EXPECT_EQ((att->GetStyle() & TCTextAtt::kStyleBold) != 0, c.bold);
        EXPECT_EQ((att->GetStyle() & TCTextAtt::kStyleItalic) != 0, c.italic);
        EXPECT_EQ(doc->GetParaAttArray()->GetAt(line->GetParaAttIndex()).GetAlignment(), c.alignment);
    }
    // The rules' styles do not stay in the document.
    for (const char* name : {"h1", "h2", "note", "p", "p.x"})
        EXPECT_EQ(doc->GetStyleAttArray()->FindByName(QString::fromLatin1(name)), nullptr) << name;
}

// Five paragraphs each take a class with one kind of spacing. For the last, 2px are 30 twips
// against a normal space of 80, a third of the 240-twip text. The difference of -50 is -62.5 per
// cent of 80, kept as -62.
TEST_F(HtmlOpen, RulesGiveLineHeightsAsPercentagesAndLetterAndWordSpacing)
{
    CZelDoc* doc = Open("<html><head><style>p.a { font-size: 10pt; line-height: 200% } p.b { line-height: 12pt }"
                        " p.c { line-height: 1.5 } p.d { letter-spacing: 10% } p.e { font-size: 12pt; word-spacing: 2px }"
                        "</style></head><body><p class=a>aa</p><p class=b>bb</p><p class=c>cc</p><p class=d>dd</p>"
                        "<p class=e>ee</p></body></html>");
    ASSERT_TRUE(doc);
    const struct {
        const char* text;
        int lineSpacing; // per cent, mode 1
        int letterSpacing;
        int wordSpacing;
    } cases[] = {
        {"aa", 200, 0, 0},  // 200 % of its own 10 pt
        {"bb", 100, 0, 0},  // 12 pt of the reader's default 12 pt
        {"cc", 150, 0, 0},  // a bare number
        {"dd", -1, 10, 0},  // per cent of the size
        {"ee", -1, 0, -62}, // 30 twips against a normal space of 80
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TCLine* line = nullptr;
        const TCTextAtt* att = AttOf(doc, QString::fromLatin1(c.text), &line);
        ASSERT_TRUE(att);
        const TCParaAtt& para = doc->GetParaAttArray()->GetAt(line->GetParaAttIndex());
        // A case with -1 gives no line height of its own and is not checked for it. Mode 1 means a
        // percentage, so the height follows the text's size, unlike the fixed mode 2.
        if (c.lineSpacing > 0) {
            EXPECT_EQ(para.GetLineSpacingMode(), 1);
            EXPECT_EQ(para.GetLineSpacingValue(), c.lineSpacing);
        }
        EXPECT_EQ(att->GetCharSpacing(), c.letterSpacing);
        EXPECT_EQ(att->GetSpaceSpacing(), c.wordSpacing);
    }
}

// Six paragraphs show what makes a border: a style does, a colour alone does not, and "none" draws
// nothing. A style without a width is still drawn, as the "thin" case expects all four sides.
TEST_F(HtmlOpen, BorderRulesGiveParagraphsTheirBorder)
{
    CZelDoc* doc = Open("<html><head><style>p.box { border-style: dashed; border-width: 2px; border-color: #ff0000 }"
                        " p.thin { border-style: solid } p.gone { border-style: none } p.tint { border-color: #00ff00 }"
                        " p.mixed { border-style: dotted solid }</style></head><body>"
                        "<p class=box>boxed</p><p>plain</p><p class=thin>thin</p><p class=gone>gone</p>"
                        "<p class=tint>tint</p><p class=mixed>mixed</p></body></html>");
    ASSERT_TRUE(doc);
    // Width and colour are 64 bits wide here, so -1 can mean "not checked" without being mistaken
    // for any 32-bit value that the block may hold.
    const struct {
        const char* text;
        int sides, type;
        int64_t width, colour; // -1: not checked; red is 0x0000FF as the document keeps it
    } cases[] = {
        {"boxed", 0x0F, 3, 30, 0x0000FF},
        {"plain", 0, -1, -1, -1},
        {"thin", 0x0F, 1, -1, -1},
        {"gone", 0, -1, -1, -1},
        {"tint", 0, -1, -1, -1}, // a colour alone draws nothing
        {"mixed", 0x0F, 1, -1, -1}, // the whole value is one word, unknown: solid
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TCLine* line = nullptr;
        ASSERT_TRUE(AttOf(doc, QString::fromLatin1(c.text), &line));
        // The border is read from its stored bytes: the low four bits of byte 0 are the sides,
        // byte 1 is the line type, and the 32-bit width and colour start at bytes 4 and 8. For 2px
        // dashed red that is 0x0F, 3, 30 and 0x0000FF.
        const std::array<uint8_t, 24> b = doc->GetParaAttArray()->GetAt(line->GetParaAttIndex()).GetBorderBlock();
        EXPECT_EQ(b[0] & 0x0F, c.sides);
        if (c.type >= 0) {
            EXPECT_EQ(b[1], c.type);
        }
        if (c.width >= 0) {
            EXPECT_EQ(fw::GetU32(b.data() + 4), uint32_t(c.width));
        }
        if (c.colour >= 0) {
            EXPECT_EQ(fw::GetU32(b.data() + 8), uint32_t(c.colour));
        }
    }
}

// Neither table gives a width, so the columns must be sized from the text. The checks are ratios
// rather than exact twips, because the measured widths depend on the fonts of the machine.
TEST_F(HtmlOpen, AutomaticColumnsTakeTheirContentsWidths)
{
    CZelDoc* doc = Open("<body><table border=1><tr><td>a</td><td>a much longer text in the second cell</td></tr>"
                        "<tr><td>b</td><td>c</td></tr></table>"
                        "<table border=1><tr><td>x</td><td>y</td></tr></table></body>");
    ASSERT_TRUE(doc);
    std::vector<CTable*> tables;
    // This walk has no test for the last line; it ends when GetNextLine gives null. Loops that use
    // GetNext instead compare with the list's last line, and the two forms should not be mixed.
    for (TCLine* l = doc->GetFirstBodyLine(); l; l = l->GetOwner()->GetNextLine(l))
        for (int i = 0; l->GetNodes() && i < l->GetCharCount(); ++i)
            if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->kind == 3)
                if (TCFrame* f = doc->FindFrameById(int32_t(n->value)))
                    tables.push_back(dynamic_cast<CTable*>(f->PeekContent()));
    ASSERT_EQ(tables.size(), 2u);
    // Rows can be reached only one after the other, so the lambda steps from the first row. The
    // row and cell numbers must exist, as nothing here checks them.
    const auto width = [](CTable* t, int row, int cell) {
        TCTableRow* r = t->GetFirstRow();
        for (int i = 0; i < row; ++i)
            r = r->GetNextRow();
        return r->GetCellAt(cell)->GetFrame()->m_rect.Width();
    };
    EXPECT_GT(width(tables[0], 0, 1), 3 * width(tables[0], 0, 0)) << "the long text's column is the wide one";
    EXPECT_EQ(width(tables[0], 1, 1), width(tables[0], 0, 1)) << "a column is one width in every row";
    EXPECT_LT(tables[1]->GetFrame()->m_rect.Width(), tables[0]->GetFrame()->m_rect.Width() / 2)
        << "a table of short texts stays narrow";
}

// The cell's inner margin is spacing and padding together. In the first cell that is 2 + 4 = 6
// pixels, or 90 twips, on each side. The second cell's own padding replaces the sum: 2px give 30
// above and 3px give 45 at the left.
TEST_F(HtmlOpen, CellPaddingBecomesTheCellsInnerMargins)
{
    CZelDoc* doc = Open("<body><table cellpadding=4><tr><td>a</td><td style=\"padding: 2px 3px\">b</td></tr></table>"
                        "<table><tr><td>c</td></tr></table></body>");
    ASSERT_TRUE(doc);
    CTable* table = FirstTable(doc);
    ASSERT_TRUE(table);
    const TRect a = table->GetFirstRow()->GetCellAt(0)->GetFrame()->m_insets;
    const TRect b = table->GetFirstRow()->GetCellAt(1)->GetFrame()->m_insets;
    EXPECT_EQ(a.left, 90) << "cellpadding with the default spacing of 2";
    EXPECT_EQ(a.top, 90);
    EXPECT_EQ(b.top, 30) << "the cell's own padding over the table's";
    EXPECT_EQ(b.left, 45);
    // The document keeps no gap between cells: spacing and padding are one inner margin.
    const struct {
        const char* attributes;
        int margin;
    } cases[] = {{"cellspacing=0 cellpadding=4", 60}, {"cellspacing=5", 120}, {"cellspacing=3 cellpadding=1", 60}};
    // The number goes into the file name, so each case opens a file of its own. The sums are 0 + 4
    // pixels for 60 twips, 3 + 1 for 60 again, and for spacing 5 alone 120 twips, which leaves
    // three pixels for the padding not given.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        CZelDoc* spaced = Open(QByteArray("<body><table ") + c.attributes + "><tr><td>a</td></tr></table></body>",
                               QStringLiteral("spaced%1.html").arg(n++));
        ASSERT_TRUE(spaced);
        ASSERT_TRUE(FirstTable(spaced));
        const TRect m = FirstTable(spaced)->GetFirstCell()->GetFrame()->m_insets;
        EXPECT_EQ(m.left, c.margin);
        EXPECT_EQ(m.bottom, c.margin);
    }
}

// The six rows ask for heights in different places: on the row, on a cell, not at all, less than a
// line of text, and on two rows joined by a spanning cell.
TEST_F(HtmlOpen, RowsTakeTheHeightsTheirRowsAndCellsAsk)
{
    CZelDoc* doc = Open("<body><table border=1><tr height=60><td>a</td><td>b</td></tr>"
                        "<tr><td height=40>c</td><td>d</td></tr>"
                        "<tr><td>e</td><td>f</td></tr>"
                        "<tr height=5><td></td><td></td></tr>"
                        "<tr height=40><td rowspan=2>g</td><td>h</td></tr><tr height=30><td>i</td></tr>"
                        "</table></body>");
    ASSERT_TRUE(doc);
    CTable* table = FirstTable(doc);
    ASSERT_TRUE(table);
    std::vector<TCTableRow*> rows;
    for (TCTableRow* r = table->GetFirstRow(); r; r = r->GetNextRow()) {
        rows.push_back(r);
        // The loop leaves at the row the table calls its last, after adding it, so the last row is
        // among those counted.
        if (r == table->GetLastRow())
            break;
    }
    ASSERT_EQ(rows.size(), 6u);
    const auto height = [&](int row, int cell) { return rows[size_t(row)]->GetCellAt(cell)->GetFrame()->m_rect.Height(); };
    // Each height is pixels times 15: 60 gives 900, 40 gives 600, 5 gives 75. The cell over two
    // rows must be as tall as both, 40 + 30 = 70 pixels or 1050 twips. Its second row begins with
    // the cell below the spanned place, so cell 0 there is "i".
    const struct {
        const char* what;
        int row, cell, height;
    } cases[] = {
        {"the row's height, 15 twips a pixel", 0, 0, 900},
        {"every cell of the row", 0, 1, 900},
        {"a cell's height sets its row", 1, 1, 600},
        {"an empty row lower than a line", 3, 0, 75},
        {"a cell over two rows spans both heights", 4, 0, 1050},
        {"the row under it", 5, 0, 450},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(height(c.row, c.cell), c.height);
    }
    // Both ends are checked: the row stores no least height, and its real height still follows its
    // text, above the 75 twips of the low empty row and below the 900 of the tall one.
    EXPECT_EQ(rows[2]->GetCellAt(0)->m_height, 0) << "a row without a rule keeps no least height";
    EXPECT_LT(height(2, 0), 900);
    EXPECT_GT(height(2, 0), 75) << "and stays as tall as its text";
}

// Six tables stand in one page, and the first number of each case is the table's place in it.
// Kinds are 1 for solid, 2 for dotted and 3 for dashed, and widths are pixels times 15, so
// border=2 gives 30 and a 3px border gives 45.
TEST_F(HtmlOpen, TableBordersComeFromItsColoursWidthAndOwnStyle)
{
    CZelDoc* doc = Open(
        "<body><table border=2><tr><td>a</td><td>b</td></tr></table>"
        "<table border=1 bordercolorlight=\"#ff0000\" bordercolordark=\"#0000ff\"><tr>"
        "<td style=\"border-style: dashed\">c</td><td>d</td></tr></table>"
        "<table border=1 style=\"border: 3px dotted #00ff00\"><tr><td>e</td><td>f</td></tr>"
        "<tr><td>g</td><td style=\"border-right: 1px solid #ff0000\">h</td></tr></table>"
        "<table><tr><td style=\"border-right: 2px solid #ff0000; border-bottom: 1px dashed #0000ff\">i</td>"
        "<td>j</td><td style=\"border-left: 3px solid #00ff00\">k</td></tr><tr><td>l</td><td>m</td><td>n</td></tr>"
        "</table>"
        "<table border=1 bordercolorlight=white bordercolordark=\"#00ff00\"><tr>"
        "<td style=\"border-style: dashed\">o</td></tr></table>"
        "<table border=1 bordercolor=white bordercolorlight=\"#ff0000\" bordercolordark=\"#00ff00\"><tr>"
        "<td style=\"border-style: dashed\">p</td></tr></table></body>");
    ASSERT_TRUE(doc);
    std::vector<CTable*> tables;
    for (TCLine* l = doc->GetFirstBodyLine(); l; l = l->GetOwner()->GetNextLine(l))
        for (int i = 0; l->GetNodes() && i < l->GetCharCount(); ++i)
            if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->kind == 3)
                if (TCFrame* f = doc->FindFrameById(int32_t(n->value)))
                    tables.push_back(dynamic_cast<CTable*>(f->PeekContent()));
    ASSERT_EQ(tables.size(), 6u);
    // Returns the line by value for a table, row, cell and side. Neighbouring cells keep a line
    // each for the edge they share, so a case can ask for the same edge from either side and must
    // get the matching answer.
    const auto line = [&](int table, int row, int cell, int side) {
        TCTableRow* r = tables[size_t(table)]->GetFirstRow();
        for (int i = 0; i < row; ++i)
            r = r->GetNextRow();
        return r->GetCellAt(cell)->Line(side);
    };
    // Where a side has no line at all, kind and width are 0 and the colour is 0xFFFFFFFF, which no
    // page colour can give because those use only the low 24 bits.
    const struct {
        const char* what;
        int table, row, cell, side, kind, width;
        uint32_t colour; // as the document keeps it: red is 0x0000FF
    } cases[] = {
        {"border in pixels, black", 0, 0, 0, TCCellBorderSet::kLeft, 1, 30, 0x000000},
        {"the inner line too", 0, 0, 0, TCCellBorderSet::kRight, 1, 30, 0x000000},
        {"the light colour on the left", 1, 0, 0, TCCellBorderSet::kLeft, 3, 15, 0x0000FF},
        {"the light colour on the top", 1, 0, 0, TCCellBorderSet::kTop, 3, 15, 0x0000FF},
        {"the dark colour on the bottom", 1, 0, 0, TCCellBorderSet::kBottom, 3, 15, 0xFF0000},
        {"a side CSS says nothing of: one colour", 1, 0, 1, TCCellBorderSet::kRight, 1, 15, 0xFF0000},
        {"an edge shared with a side CSS gave takes that line", 1, 0, 1, TCCellBorderSet::kLeft, 3, 15, 0x0000FF},
        {"the table's CSS on an outer side", 2, 0, 0, TCCellBorderSet::kLeft, 2, 45, 0x00FF00},
        {"and on the top of the first row", 2, 0, 1, TCCellBorderSet::kTop, 2, 45, 0x00FF00},
        {"not on an inner side", 2, 0, 0, TCCellBorderSet::kRight, 1, 15, 0x000000},
        {"the cell's own CSS wins on the outside", 2, 1, 1, TCCellBorderSet::kRight, 1, 15, 0x0000FF},
        {"the table's CSS under the last row", 2, 1, 1, TCCellBorderSet::kBottom, 2, 45, 0x00FF00},
        {"a right line goes over to the neighbour's left", 3, 0, 1, TCCellBorderSet::kLeft, 1, 30, 0x0000FF},
        {"a bottom line to the top of the cell below", 3, 1, 0, TCCellBorderSet::kTop, 3, 15, 0xFF0000},
        {"a neighbour's left line comes back to a bare right", 3, 0, 1, TCCellBorderSet::kRight, 1, 45, 0x00FF00},
        {"sides that meet nothing given stay without a line", 3, 1, 1, TCCellBorderSet::kTop, 0, 0, 0xFFFFFFFF},
        {"a white light side takes the dark colour", 4, 0, 0, TCCellBorderSet::kLeft, 3, 15, 0x00FF00},
        {"and the dark side keeps it", 4, 0, 0, TCCellBorderSet::kBottom, 3, 15, 0x00FF00},
        {"a white border colour gives way to the light one", 5, 0, 0, TCCellBorderSet::kLeft, 3, 15, 0x0000FF},
        {"the dark one still on the dark side", 5, 0, 0, TCCellBorderSet::kRight, 3, 15, 0x00FF00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TCCellLine l = line(c.table, c.row, c.cell, c.side);
        EXPECT_EQ(l.m_kind, c.kind);
        EXPECT_EQ(l.m_width, c.width);
        EXPECT_EQ(l.m_colour, c.colour);
    }
}

// The table's colour is not kept on the table alone but put into the cells that name none. The
// second cell shows the order of rank: its own blue, stored as 0xFF0000, stays.
TEST_F(HtmlOpen, ATablesColourFillsTheCellsWithoutAColourOfTheirOwn)
{
    CZelDoc* doc = Open("<body><table width=200 bgcolor=\"#00ff00\" border=1><tr><td>a</td>"
                        "<td bgcolor=\"#0000ff\">b</td></tr></table></body>");
    ASSERT_TRUE(doc);
    CTable* table = FirstTable(doc);
    ASSERT_TRUE(table);
    // The result is wider than a colour so that -1 can mean a cell without graphic attributes.
    // Such a cell then fails the comparison with a readable value instead of a crash on null.
    const auto fill = [&](int i) -> int64_t {
        const TCGrapAtt* att = table->GetFirstRow()->GetCellAt(i)->GetFrame()->GetGrapAtt();
        return att ? int64_t(att->m_brush.m_foreColor) : -1;
    };
    EXPECT_EQ(fill(0), 0x00FF00) << "the table's colour";
    EXPECT_EQ(fill(1), 0xFF0000) << "the cell's own colour wins";
}

// Four cells meet a tag rule, a class, an id and a style attribute. The nearer source wins for
// each side on its own: the last cell takes its left line from its style attribute, its bottom
// style from its class and its top from the rule for td.
TEST_F(HtmlOpen, CellBordersComeFromTheStyleAttributeTheRulesAndTheCellDefaults)
{
    CZelDoc* doc = Open("<html><head><style>td { border-top: 1px solid #ff0000 } .thick { border: 3px dashed #00ff00 }"
                        " #none { border: none } td.c2 { border-bottom-style: dotted }</style></head><body>"
                        "<table border=1><tr><td>a</td><td class=thick>b</td><td id=none>c</td>"
                        "<td style=\"border-left: 2px dotted #0000ff\" class=c2>d</td></tr></table></body></html>");
    ASSERT_TRUE(doc);
    CTable* table = FirstTable(doc);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->GetFirstRow()->GetCellCount(), 4);
    const auto line = [&](int cell, int side) { return table->GetFirstRow()->GetCellAt(cell)->Line(side); };
    const struct {
        const char* what;
        int cell, side, kind, width;
        uint32_t colour; // as the document keeps it: red is 0x0000FF
    } cases[] = {
        {"the TD rule's top", 0, TCCellBorderSet::kTop, 1, 15, 0x0000FF},
        {"a class over the TD rule", 1, TCCellBorderSet::kTop, 3, 45, 0x00FF00},
        {"the class on every side", 1, TCCellBorderSet::kLeft, 3, 45, 0x00FF00},
        {"the style attribute first", 3, TCCellBorderSet::kLeft, 2, 30, 0xFF0000},
        {"the TD rule where the cell says nothing", 3, TCCellBorderSet::kTop, 1, 15, 0x0000FF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(line(c.cell, c.side).m_kind, c.kind);
        EXPECT_EQ(line(c.cell, c.side).m_width, c.width);
        EXPECT_EQ(line(c.cell, c.side).m_colour, c.colour);
    }
    // "none" from the id has to clear the top as well, although the tag rule gives that side a
    // line and the table has a border attribute. All four sides must come out with width 0.
    for (int side = TCCellBorderSet::kLeft; side <= TCCellBorderSet::kBottom; ++side)
        EXPECT_EQ(line(2, side).m_width, 0) << "border: none takes every side, the TD rule's top too";
    EXPECT_EQ(line(3, TCCellBorderSet::kBottom).m_kind, 2) << "td.c2's style";
}

// Pages lie in a folder of their own, one sheet below it and one beside it. The text's colour
// shows whether a sheet was applied, and the number of prompts shows whether the user was asked. A
// case with answer 0 expects no prompt at all.
TEST_F(HtmlOpen, LinkedStyleSheetsAreReadFromThePagesFolderUnlessTheUserAllowsMore)
{
    // An empty name gives the host's folder itself, so the subfolders are made below it. Open and
    // the lambda below do not create folders.
    QDir(m_host.File(QString())).mkpath(QStringLiteral("site/css"));
    const auto write = [&](const QString& name, const QByteArray& text) {
        QFile f(m_host.File(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    write(QStringLiteral("site/css/in.css"), "p { color: #0000ff }");
    write(QStringLiteral("out.css"), "p { color: #00ff00 }");
    const struct {
        const char* name;
        const char* link;
        int answer; // the scripted answer to the question, 0 when none must come
        uint32_t colour; // as the document keeps it: blue is 0xFF0000
    } cases[] = {
        {"inside the folder", "<link rel=stylesheet href=\"css/in.css\">", 0, 0xFF0000},
        {"rel in capitals", "<link rel=StyleSheet href=\"css/in.css\">", 0, 0xFF0000},
        {"not a style sheet", "<link rel=icon href=\"css/in.css\">", 0, 0},
        {"out of the folder, refused", "<link rel=stylesheet href=\"../out.css\">", fw::IDNO, 0},
        {"out of the folder, allowed", "<link rel=stylesheet href=\"../out.css\">", fw::IDYES, 0x00FF00},
        {"a web sheet no server answers", "<link rel=stylesheet href=\"http://127.0.0.1:1/x.css\">", 0, 0},
        {"missing sheet", "<link rel=stylesheet href=\"css/none.css\">", 0, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The responder is declared before the scope that installs it, so at the end of each pass
        // the scope goes first and the program is not left pointing at a responder already
        // destroyed. A new pair for each case keeps the count of prompts to that page.
        fw::ScriptedResponder answers;
        fw::ScopedPromptResponder scoped(&answers);
        if (c.answer)
            answers.Queue(c.answer);
        CZelDoc* doc = Open(QByteArray("<html><head>") + c.link + "</head><body><p>text</p></body></html>",
                            QStringLiteral("site/l%1.html").arg(n++));
        ASSERT_TRUE(doc);
        // The count is exact in both directions: one prompt for a sheet outside the folder,
        // whatever the answer, and none for sheets inside it, missing or on the web.
        EXPECT_EQ(int(answers.Shown().size()), c.answer ? 1 : 0);
        const TCTextAtt* att = AttOf(doc, QStringLiteral("text"));
        ASSERT_TRUE(att);
        EXPECT_EQ(att->GetTextColor(), c.colour);
    }
    // The answer is part of the process-wide insertion state. Had it stayed at yes, the next page
    // opened would read files outside its folder without a question.
    EXPECT_EQ(HtmlInsertion().outsideFilesAllowed, -1) << "the answer served that page only";
}

// Object, iframe and script each become a frame in the text, holding the tag and its attributes
// for writing out again. The span and the form leave only their content, so the order expected is
// a, frame, b, frame, "sf", frame, c.
TEST_F(HtmlOpen, TagsTheDocumentCannotShowAreKeptWholeInHtmlElementFrames)
{
    CZelDoc* doc = Open("<body><p>a<object classid=\"clsid:1\" width=40 height=20><param name=x value=1></object>"
                        "b<iframe src='x.html' width=50%></iframe><span>s</span><form>f</form>"
                        "<script>alert(1)</script>c</p></body>");
    ASSERT_TRUE(doc);
    // The two lists are filled together, so the same index names the kept content in one and its
    // frame in the other.
    std::vector<const TCHtmlContent*> kept;
    std::vector<TCFrame*> frames;
    QString order;
    for (TCLine* l = doc->GetFirstBodyLine(); l; l = l->GetOwner()->GetNextLine(l))
        for (int i = 0; l->GetNodes() && i < l->GetCharCount(); ++i) {
            const TCCharNode* n = l->GetCharNode(uint16_t(i));
            TCFrame* f = n->IsObject() ? doc->FindFrameById(int32_t(n->value)) : nullptr;
            // The frame's type is tested before its content is cast. Other anchored frames go to
            // the branch below, where they add nothing because their nodes are not text.
            if (f && f->m_type == TCFrame::kHtmlPlaceholder) {
                kept.push_back(dynamic_cast<const TCHtmlContent*>(f->PeekContent()));
                frames.push_back(f);
                order += QLatin1Char('#');
            } else if (n->IsText() && n->TextCode() != 10) {
                order += QChar(n->TextCode());
            }
        }
    // Span and form marks insert nothing; their content stays in the text.
    EXPECT_EQ(order.toStdString(), "a#b#sf#c");
    ASSERT_EQ(kept.size(), 3u);
    ASSERT_TRUE(kept[0] && kept[1] && kept[2]);
    // The tag is compared in capitals because the test does not fix the case in which the reader
    // keeps it.
    EXPECT_EQ(kept[0]->tagText.toUpper(), QStringLiteral("OBJECT"));
    EXPECT_EQ(frames[0]->m_rect.Width(), 40 * 15);
    EXPECT_EQ(frames[0]->m_rect.Height(), 20 * 15);
    ASSERT_FALSE(kept[0]->pairs.empty());
    // The attributes are kept as name and value pairs in the page's order, so the first attribute
    // written in the tag is the first pair.
    EXPECT_EQ(kept[0]->pairs[0], (std::pair<QString, QString>{QStringLiteral("classid"), QStringLiteral("clsid:1")}));
    EXPECT_EQ(kept[1]->tagText.toUpper(), QStringLiteral("IFRAME"));
    EXPECT_GT(frames[1]->m_rect.Width(), 0) << "a percentage of the frame that holds it";
    EXPECT_EQ(kept[2]->tagText.toUpper(), QStringLiteral("SCRIPT"));
    EXPECT_EQ(kept[2]->innerText, QStringLiteral("alert(1)")) << "kept as text, never run";
    // Saved and opened again, the frames hold the same.
    const QString saved = m_host.File(QStringLiteral("kept.mrt"));
    ASSERT_TRUE(doc->SaveToCompoundFile(saved));
    // The saved file is read into a separate document object and not through the program's open,
    // so only what the file itself carries can supply the kept text.
    CZelDoc again;
    ASSERT_TRUE(again.LoadFromCompoundFile(saved));
    int found = 0;
    // The frames are taken from the list of those anchored in the body, with no walk over the
    // text. All three must be there, and the script among them must still have its text.
    for (TCFrame* f = again.GetBodyAnchoredFrames()->GetFirst(); f; f = again.GetBodyAnchoredFrames()->GetNext(f))
        if (auto* c = dynamic_cast<const TCHtmlContent*>(f->PeekContent())) {
            ++found;
            if (c->tagText.toUpper() == QStringLiteral("SCRIPT")) {
                EXPECT_EQ(c->innerText, QStringLiteral("alert(1)"));
            }
        }
    EXPECT_EQ(found, 3);
}

// Two inputs stand in one paragraph, only the first with a class. The second is the control: it
// must not have the 400 twips, which are 20 points, and the letter between them must not be bold.
TEST_F(HtmlOpen, AnInputShowsItsTextInTheFontOfItsClass)
{
    CZelDoc* doc = Open("<html><head><style>.big { font-size: 20pt; color: #00ff00; font-weight: bold }</style></head>"
                        "<body><p>a <input class=big type=text value=\"Kim\"> b <input type=text value=\"Lee\"></p></body></html>");
    ASSERT_TRUE(doc);
    // The text boxes are form fields whose shown text takes that font.
    const TCTextAtt* styled = AttOf(doc, QStringLiteral("Kim"));
    const TCTextAtt* plain = AttOf(doc, QStringLiteral("Lee"));
    const TCTextAtt* after = AttOf(doc, QStringLiteral("b "));
    ASSERT_TRUE(styled && plain && after) << Dump(doc, doc->GetFirstBodyLine()).toStdString();
    EXPECT_EQ(styled->GetHangulSize(), 400);
    EXPECT_EQ(styled->GetTextColor(), 0x00FF00u);
    EXPECT_TRUE(styled->GetStyle() & TCTextAtt::kStyleBold);
    EXPECT_NE(plain->GetHangulSize(), 400) << "an input without the class keeps the text's font";
    EXPECT_FALSE(after->GetStyle() & TCTextAtt::kStyleBold) << "the class's font ends with the input";
}

// The rule inside the paragraph has to split it: the text before ends in a paragraph, the rule
// stands alone in the next, and the text behind it starts a third. The closing tag that is then
// left over adds no empty paragraph.
TEST_F(HtmlOpen, ARuleIsTheRuleCharacterInAParagraphOfItsOwn)
{
    CZelDoc* doc = Open("<body><p>above<hr>below</p><hr></body>");
    ASSERT_TRUE(doc);
    EXPECT_EQ(Dump(doc, doc->GetFirstBodyLine()).toStdString(), QString::fromUtf16(u"above|\x0C|below|\x0C||").toStdString());
}

// The file named does not exist. Besides the null result, the number of documents must be as
// before, so a document made for the read has been removed again, and the importing flag must be
// clear for the next page.
TEST_F(HtmlOpen, AFileThatCannotBeReadLeavesNoDocumentBehind)
{
    fw::ScriptedResponder answers;
    fw::ScopedPromptResponder scoped(&answers);
    const int before = m_host.Template().GetDocumentCount();
    EXPECT_EQ(TheApp().OpenDocumentOfType(m_host.File(QStringLiteral("missing.html")), -1, false, 0, 0), nullptr);
    EXPECT_EQ(m_host.Template().GetDocumentCount(), before);
    EXPECT_FALSE(answers.Shown().empty()); // the user is told
    EXPECT_FALSE(HtmlInsertion().importing);
}

// The style is looked up by name and shared by later insertions into the same document. Counting
// the entries with that name shows a second one that a lookup, which stops at the first, would
// hide.
TEST_F(HtmlOpen, TheDefaultStyleIsMadeOncePerDocument)
{
    CZelDoc* doc = Open("<body><p>x</p></body>");
    ASSERT_TRUE(doc);
    auto count = [&] {
        int n = 0;
        TCStyleAttArray* styles = doc->GetStyleAttArray();
        // Entries of the array may be null, so each is tested before its name is read.
        for (int i = 0; i < styles->GetSize(); ++i)
            if (styles->GetAt(i) && styles->GetAt(i)->m_name == QStringLiteral("HTML_DEFAULT_STYLE"))
                ++n;
        return n;
    };
    EXPECT_EQ(count(), 1);
    // A second tree into the same document reuses it; the same tree twice is refused.
    CHtmlDocumentElement root;
    EXPECT_TRUE(InsertHtmlTree(&root, GetFirstViewEngine(doc), false, false));
    // The same tree is refused the second time. The state is then checked after this refusal and
    // not only after a success, since an early way out must clear the flags too.
    EXPECT_FALSE(InsertHtmlTree(&root, GetFirstViewEngine(doc), false, false));
    EXPECT_EQ(count(), 1);
    EXPECT_FALSE(HtmlInsertion().importing);
    EXPECT_FALSE(HtmlInsertion().inserting);
    EXPECT_EQ(HtmlInsertion().currentTree, nullptr);
}

// None of the hundred thousand elements is closed, so each lies inside the one before. Reading,
// inserting and freeing the tree must all manage this depth; a function calling itself once per
// level would run out of stack.
TEST_F(HtmlOpen, DeeplyNestedElementsInsertWithoutExhaustingTheStack)
{
    QByteArray html = "<body>";
    for (int i = 0; i < 100000; ++i)
        html += "<font>";
    html += "deep</body>";
    CZelDoc* doc = Open(html);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(Dump(doc, doc->GetFirstBodyLine()).startsWith(QStringLiteral("deep")));
}

// The link lies inside the page's folder but leads to a file outside it. It is treated by where it
// leads, so it raises the question like a plain path upwards. The case with two pictures queues
// one answer and expects one prompt for both.
TEST_F(HtmlOpen, PicturesAreReadOnlyFromThePagesFolderUnlessTheUserAllows)
{
    QDir(m_host.File(QString())).mkpath(QStringLiteral("site/img"));
    WritePicture(m_host.File(QStringLiteral("site/img/in.png")), 40, 20, Qt::blue);
    WritePicture(m_host.File(QStringLiteral("out.png")), 10, 10, Qt::green);
    QFile::link(m_host.File(QStringLiteral("out.png")), m_host.File(QStringLiteral("site/img/link.png")));
    // The number of pictures does not say by itself that a file was read: the ftp case counts one,
    // which is the picture standing for an address not loaded, while refused and missing local
    // files leave no picture.
    struct Case {
        const char* name;
        const char* img;
        int answer; // the scripted answer to the question, 0 when none must come
        int pictures;
    } cases[] = {
        {"inside the folder", "<img src=\"img/in.png\">", 0, 1},
        {"inside, as a file address", "<img src=\"file:img/in.png\">", 0, 1},
        {"out of the folder, refused", "<img src=\"../out.png\">", fw::IDNO, 0},
        {"out of the folder, allowed", "<img src=\"../out.png\">", fw::IDYES, 1},
        {"a link out of the folder is outside", "<img src=\"img/link.png\">", fw::IDNO, 0},
        {"asked once per page", "<img src=\"../out.png\"><img src=\"../out.png\">", fw::IDYES, 2},
        {"ftp is never read: the not-loaded picture", "<img src=\"ftp://127.0.0.1/in.png\">", 0, 1},
        {"drive paths name nothing here", "<img src=\"C:\\\\x\\\\in.png\">", 0, 0},
        {"missing file", "<img src=\"img/none.png\">", 0, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fw::ScriptedResponder answers;
        fw::ScopedPromptResponder scoped(&answers);
        if (c.answer)
            answers.Queue(c.answer);
        CZelDoc* doc = Open(QByteArray("<body><p>x") + c.img + "</p></body>",
                            QStringLiteral("site/p%1.html").arg(n++));
        ASSERT_TRUE(doc);
        EXPECT_EQ(int(answers.Shown().size()), c.answer ? 1 : 0);
        EXPECT_EQ(int(Pictures(doc).size()), c.pictures);
    }
    // Pixels are 15 twips; one given side keeps the picture's proportions.
    CZelDoc* doc = Open("<body><img src=\"img/in.png\"><img src=\"img/in.png\" width=80></body>",
                        QStringLiteral("site/sized.html"));
    ASSERT_TRUE(doc);
    const std::vector<TCImgObj*> pictures = Pictures(doc);
    // The file is 40 by 20 pixels and the width asked is 80, twice its own. The height not given
    // doubles with it to 40 pixels, so the frame is 1200 by 600 twips.
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[1]->m_rect.right - pictures[1]->m_rect.left, 1200);
    EXPECT_EQ(pictures[1]->m_rect.bottom - pictures[1]->m_rect.top, 600);
}

// The download limits for one test, put back afterwards.
struct ScopedDownloadLimits {
    // The copy is made when the object is, so it must be declared before a test changes a limit.
    // The limits are one set for the whole process, and the destructor puts them back even when a
    // failed ASSERT leaves the test early.
    HtmlDownloadLimits saved = HtmlDownloadLimitsInUse();
    ~ScopedDownloadLimits() { HtmlDownloadLimitsInUse() = saved; }
};

// A local web server over a folder (python's), on a port of its own; its log tells the requests.
class PictureServer {
public:
    // Starts the server and returns once its port is known or the wait has ended without one. In
    // that case the port stays 0, which tests assert on before they use an address.
    explicit PictureServer(const QString& folder)
    {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        // Port 0 lets the system choose a free port, so runs beside each other do not clash. The
        // -u switch turns off Python's buffering, without which the line naming the port could
        // stay inside the server while this constructor waits for it.
        m_process.setArguments({QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("0"),
                                QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), folder});
        m_process.start();
        QElapsedTimer waited;
        waited.start();
        while (port == 0 && waited.elapsed() < 10000 && m_process.waitForReadyRead(500)) {
            // Output is collected over the passes and searched as a whole, because the line with
            // the port may arrive in pieces.
            m_out += m_process.readAllStandardOutput();
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("port (\\d+)")).match(QString::fromUtf8(m_out));
            if (m.hasMatch())
                port = m.captured(1).toInt();
        }
    }
    ~PictureServer()
    {
        // The server would run on until stopped, so it is killed, and the wait lets the process
        // end before the QProcess object goes.
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    QString Url(const char* file) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(port).arg(QLatin1String(file)); }
    // Counts the requests for one file since the server started, not since the last call, as the
    // log is kept in a member. The server writes its log to the error channel, and the short wait
    // gives late lines time to arrive.
    int Requests(const char* file)
    {
        m_process.waitForReadyRead(200);
        m_log += m_process.readAllStandardError();
        // The blank behind the name closes it, so a longer name that begins the same is not
        // counted for it.
        return int(m_log.count(QByteArray("GET /") + file + " "));
    }
    int port = 0;

private:
    QProcess m_process;
    QByteArray m_out, m_log;
};

// The refused picture does exist, so its case shows the folder rule at work and not a failed read.
// Both refused and missing pictures must leave a null background picture and no colour.
TEST_F(HtmlOpen, TheBodysColourAndPictureBecomeTheDocumentsBackground)
{
    QDir(m_host.File(QString())).mkpath(QStringLiteral("bg"));
    WritePicture(m_host.File(QStringLiteral("bg/tile.png")), 8, 8, Qt::green);
    WritePicture(m_host.File(QStringLiteral("outside.png")), 8, 8, Qt::red);
    const struct {
        const char* name;
        const char* body;
        bool picture;
        uint32_t colour; // as the document keeps it: yellow #ffff00 is 0x00FFFF
    } cases[] = {
        {"colour alone", "<body bgcolor=\"#ffff00\">", false, 0x00FFFF},
        {"picture and colour", "<body bgcolor=\"#ffff00\" background=\"tile.png\">", true, 0x00FFFF},
        {"white is no background", "<body bgcolor=\"#ffffff\">", false, 0xFFFFFFFF},
        {"a picture outside the folder is refused", "<body background=\"../outside.png\">", false, 0xFFFFFFFF},
        {"a missing picture", "<body background=\"none.png\">", false, 0xFFFFFFFF},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fw::ScriptedResponder answers; // nobody allows the outside file: the answer is no
        fw::ScopedPromptResponder scoped(&answers);
        // The answer is queued for each case, though only the page with the outside picture asks.
        // In the others it stays unused.
        answers.Queue(fw::IDNO);
        CZelDoc* doc = Open(QByteArray(c.body) + "<p>text</p></body>", QStringLiteral("bg/b%1.html").arg(n++));
        ASSERT_TRUE(doc);
        EXPECT_EQ(!doc->SelectBackgroundPicture().isNull(), c.picture);
        if (c.picture) {
            EXPECT_EQ(doc->SelectBackgroundPicture().pixelColor(0, 0), QColor(Qt::green));
        }
        // The value 0xFFFFFFFF means that the document has no background colour. White given in
        // the page is expected to end as the same value and not as 0xFFFFFF.
        EXPECT_EQ(doc->m_backgroundColor, c.colour);
    }
}

// The two margins are in pixels and apply to both sides of their direction: 20 gives 300 twips
// left and right, 10 gives 150 above and below. Without attributes the eight pixels make 120,
// while an explicit 0 stays 0.
TEST_F(HtmlOpen, TheBodysMarginsBecomeTheWebPagesMargins)
{
    const struct {
        const char* name;
        const char* body;
        int across, down; // twips
    } cases[] = {
        {"pixels become twips", "<body leftmargin=20 topmargin=10>", 300, 150},
        {"a body without margins has eight pixels", "<body>", 120, 120},
        {"none at all", "<body leftmargin=0 topmargin=0>", 0, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CZelDoc* doc = Open(QByteArray(c.body) + "<p>text</p></body>", QStringLiteral("m%1.html").arg(n++));
        ASSERT_TRUE(doc);
        ASSERT_TRUE(doc->m_flags & CZelDoc::kWebLayout);
        // The margins are set while the page is read and change the page layout, which must not
        // mark the document as modified.
        EXPECT_FALSE(doc->IsModified());
        TCPage* page = doc->GetWebPages()->GetAt(0);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->m_layout.m_left, c.across);
        EXPECT_EQ(page->m_layout.m_right, c.across);
        EXPECT_EQ(page->m_layout.m_top, c.down);
        EXPECT_EQ(page->m_layout.m_bottom, c.down);
        // The text stands where the margins leave it.
        TCFrame* body = doc->GetFirstBodyLine() ? doc->GetFirstBodyLine()->GetFrame() : nullptr;
        ASSERT_TRUE(body);
        EXPECT_EQ(body->m_rect.left, c.across);
        EXPECT_EQ(body->m_rect.top, c.down);
        // The right edge is measured from the paper, whose width follows the view. The test
        // therefore compares with the page's own width instead of a fixed number.
        EXPECT_EQ(body->m_rect.right, page->m_paper.m_width - c.across);
    }
}

TEST_F(HtmlOpen, WebStyleSheetsAreFetchedWithinTheDownloadLimitsAndLeaveNoFile)
{
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "no /usr/bin/python3 to serve the sheets";
    QDir(m_host.File(QString())).mkpath(QStringLiteral("sheets"));
    const auto write = [&](const QString& name, const QByteArray& text) {
        QFile f(m_host.File(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    write(QStringLiteral("sheets/small.css"), "p { color: #0000ff }");
    // The sheet starts with 6000 blanks, which mean nothing in CSS. Its rule would apply if it
    // were read, so only the limit of 4000 bytes can keep the text from turning green.
    write(QStringLiteral("sheets/big.css"), QByteArray(6000, ' ') + "p { color: #00ff00 }");
    PictureServer server(m_host.File(QStringLiteral("sheets")));
    ASSERT_GT(server.port, 0) << "the server did not start";
    // Declared before the limit is lowered, so it holds the earlier value and restores it when the
    // test ends.
    ScopedDownloadLimits limits;
    HtmlDownloadLimitsInUse().maxBytes = 4000;
    const struct {
        const char* name;
        QString href;
        uint32_t colour; // blue is 0xFF0000 as the document keeps it
    } cases[] = {
        {"fetched and applied", server.Url("small.css"), 0xFF0000},
        {"over the size limit", server.Url("big.css"), 0},
        {"ftp is never fetched", QStringLiteral("ftp://127.0.0.1:%1/small.css").arg(server.port), 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CZelDoc* doc = Open(QStringLiteral("<html><head><link rel=stylesheet href=\"%1\"></head>"
                                           "<body><p>text</p></body></html>")
                                .arg(c.href)
                                .toUtf8(),
                            QStringLiteral("w%1.html").arg(n++));
        ASSERT_TRUE(doc);
        const TCTextAtt* att = AttOf(doc, QStringLiteral("text"));
        ASSERT_TRUE(att);
        EXPECT_EQ(att->GetTextColor(), c.colour);
    }
    // The count shows that the sheet was asked for over http and not a second time for the ftp
    // address, which names the same port and would otherwise reach this server.
    EXPECT_EQ(server.Requests("small.css"), 1) << "only the http sheet was asked for";
    const QString folder = HtmlPictureCacheFolder();
    ASSERT_FALSE(folder.isEmpty());
    // Fetched sheets are kept under names that begin with "t-" while they are read. None may
    // remain, neither from the sheet applied nor from the one cut off at the limit.
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("t-*")}, QDir::Files).isEmpty()) << "the fetched sheet is gone";
}

// Command 4003 with "open the page as a document": the page comes through the bounded
// downloader into a new document whose base is the address, so its relative picture is fetched
// from the same server; a page that cannot be had shows one message and opens nothing.
TEST_F(HtmlOpen, TheWebAddressCommandOpensAServedPageAsANewDocument)
{
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "no /usr/bin/python3 to serve the page";
    QDir(m_host.File(QString())).mkpath(QStringLiteral("site"));
    WritePicture(m_host.File(QStringLiteral("site/dot.png")), 30, 10, Qt::blue);
    {
        // The inner block closes the file before the server is started, so the page served is
        // complete.
        QFile f(m_host.File(QStringLiteral("site/index.html")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("<html><body><p>served <b>page</b></p><p><img src=\"dot.png\"></p></body></html>");
    }
    PictureServer server(m_host.File(QStringLiteral("site")));
    ASSERT_GT(server.port, 0) << "the server did not start";
    InstallHyperlinkServices(); // as the start-up does: the view's link commands go to the history
    CZelDoc* from = Open("<p>mine</p>", QStringLiteral("mine.html"));
    ASSERT_TRUE(from);
    CZelView* view = nullptr;
    // A document's listeners may be of several kinds; the first that is a view is taken, as
    // commands are given to a view.
    for (fw::Document::Listener* listener : from->GetListeners())
        if (!view)
            view = dynamic_cast<CZelView*>(listener);
    ASSERT_TRUE(view);
    const QString folder = HtmlPictureCacheFolder();
    ASSERT_FALSE(folder.isEmpty());
    // The last member has a default, so only the case that turns pictures off has to name it. The
    // cases share one server, and the totals at the end of the test depend on all of them having
    // run.
    const struct {
        const char* name;
        QString typed;
        bool asDocument;
        bool opens;
        bool pictures = true;
    } cases[] = {
        {"served page", server.Url("index.html"), true, true},
        {"served page without its pictures", server.Url("index.html"), true, true, false},
        {"missing page", server.Url("none.html"), true, false},
        {"ftp is never fetched", QStringLiteral("ftp://127.0.0.1:%1/index.html").arg(server.port), true, false},
        {"without the choice the browser is asked", server.Url("index.html"), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCDocTemplate* docs = TheApp().GetDocTemplate();
        ASSERT_TRUE(docs);
        // The count taken before the command serves twice: it shows that nothing was opened in the
        // failing cases, and it is the index of the new document in the others, as documents are
        // added at the end.
        const int count = docs->GetDocumentCount();
        fw::ui::ScopedDialogScript script;
        // The scripted answer runs in place of the dialog. It first checks what the user would
        // find there, then fills in the case's choices and returns the OK button, so the command
        // goes on as if they had been typed.
        script.Answer<TCAddressDlg>(TCAddressDlg::kTemplateId, [&](TCAddressDlg& r) {
            EXPECT_FALSE(r.openAsDocument) << "the choice starts clear";
            EXPECT_TRUE(r.loadPictures);
            r.address = c.typed;
            r.openAsDocument = c.asDocument;
            r.loadPictures = c.pictures;
            return int(fw::IDOK);
        });
        fw::ScriptedResponder answers; // the browser's confirmation is declined
        fw::ScopedPromptResponder scoped(&answers);
        answers.Queue(fw::IDNO);
        // The command counts as handled in all cases, also where the page cannot be had. Success
        // is therefore read from the number of documents and the messages shown.
        EXPECT_TRUE(view->OnCommand(4003));
        EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("t-*")}, QDir::Files).isEmpty()) << "no page file is left";
        EXPECT_EQ(Dump(from, from->GetFirstBodyLine()).left(4).toStdString(), "mine");
        // Where nothing opens, a page asked for as a document must have shown exactly one message,
        // compared with the program's own text. Where the browser was asked for, the prompt is its
        // confirmation, whose wording is not checked here.
        if (!c.opens) {
            EXPECT_EQ(docs->GetDocumentCount(), count);
            if (c.asDocument) {
                ASSERT_EQ(answers.Shown().size(), 1u);
                EXPECT_EQ(answers.Shown()[0].text, fw::LoadResourceString(9708));
            }
            continue;
        }
        EXPECT_TRUE(answers.Shown().empty());
        ASSERT_EQ(docs->GetDocumentCount(), count + 1);
        CZelDoc* doc = docs->GetDocument(count);
        ASSERT_TRUE(doc);
        ASSERT_NE(doc, from);
        EXPECT_TRUE(doc->m_flags & CZelDoc::kWebLayout);
        EXPECT_EQ(Dump(doc, doc->GetFirstBodyLine()).left(11).toStdString(), "served page");
        EXPECT_TRUE(doc->GetPathName().isEmpty()) << "the temporary file is not the document's name";
        QString base;
        int kind = 0;
        doc->GetBaseLocation(base, kind);
        // The base is the address up to and including its last slash, so a relative name in the
        // page can simply be put behind it to give the picture's address.
        EXPECT_EQ(base, c.typed.left(c.typed.lastIndexOf(QLatin1Char('/')) + 1)) << "the page's folder on the web";
        const std::vector<TCImgObj*> pictures = Pictures(doc);
        ASSERT_EQ(pictures.size(), 1u);
        // The width tells the two results apart: the served picture is 30 pixels or 450 twips
        // wide, the one standing for a picture not loaded 28 pixels or 420.
        EXPECT_EQ(pictures[0]->m_rect.right - pictures[0]->m_rect.left, c.pictures ? 450 : 28 * 15)
            << "the served 30-pixel picture, or the not-loaded one";
        EXPECT_EQ(HtmlReaderState().loadPictures, 1) << "the download switch is on again";
    }
    // Two of the five cases fetch the page: the two that open it. The missing page has another
    // name, and the browser's case is declined. Of the two reads only the first fetches the
    // picture.
    EXPECT_EQ(server.Requests("index.html"), 2);
    EXPECT_EQ(server.Requests("dot.png"), 1) << "only the read that wanted pictures fetched one";
}

TEST_F(HtmlOpen, WebPicturesAreFetchedOnceWithinTheirLimitsAndOthersShowAsNotLoaded)
{
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "no /usr/bin/python3 to serve the pictures";
    QDir(m_host.File(QString())).mkpath(QStringLiteral("served"));
    WritePicture(m_host.File(QStringLiteral("served/a.png")), 40, 20, Qt::blue);
    // The colours change from pixel to pixel so that PNG cannot pack them well. A plain picture of
    // this size could fit under the limit of 4000 bytes, which is why the file's size is asserted
    // below before the test relies on it.
    QImage noise(120, 120, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x + 3 * y) % 256));
    ASSERT_TRUE(noise.save(m_host.File(QStringLiteral("served/big.png")), "PNG"));
    ASSERT_GT(QFileInfo(m_host.File(QStringLiteral("served/big.png"))).size(), 4000);
    PictureServer server(m_host.File(QStringLiteral("served")));
    ASSERT_GT(server.port, 0) << "the server did not start";
    ScopedDownloadLimits limits;
    HtmlDownloadLimitsInUse().maxBytes = 4000;
    const QString a = server.Url("a.png");
    // The first address and the large picture's are put in by one call with two arguments, and the
    // port by a later one. The small picture's address is used four times, twice in the text and
    // twice in cells, to show that it is fetched once.
    CZelDoc* doc = Open(QStringLiteral("<body><p><img src=\"%1\"><img src=\"%1\"><img src=\"%2\">"
                                       "<img src=\"ftp://127.0.0.1:%3/a.png\"></p>"
                                       "<table><tr><td background=\"%1\">w</td><td background=\"%2\">x</td>"
                                       "<td style=\"background-image: url('%1')\">y</td></tr>"
                                       "</table></body>")
                            .arg(a, server.Url("big.png"))
                            .arg(server.port)
                            .toUtf8());
    ASSERT_TRUE(doc);
    const std::vector<TCImgObj*> pictures = Pictures(doc);
    // Four pictures stand in the text, the two that could not be had among them. The cells'
    // pictures are not in this list, as only anchors in body lines are searched.
    ASSERT_EQ(pictures.size(), 4u);
    EXPECT_EQ(pictures[0]->m_rect.Width(), 40 * 15) << "the fetched picture at its pixel size";
    EXPECT_EQ(pictures[1]->m_rect.Width(), 40 * 15);
    EXPECT_EQ(server.Requests("a.png"), 1) << "one address, one download";
    // The picture over the limit and the one with an ftp address end the same way, as a frame of
    // 28 by 30 pixels, 420 by 450 twips, which differs from the fetched picture in both
    // directions.
    for (size_t i : {size_t(2), size_t(3)}) {
        SCOPED_TRACE(i == 2 ? "over the size limit" : "ftp is never fetched");
        EXPECT_EQ(pictures[i]->m_rect.Width(), 28 * 15);
        EXPECT_EQ(pictures[i]->m_rect.Height(), 30 * 15);
    }
    // A cell's picture comes from the same fetched copy; one over the limit leaves the cell plain.
    ASSERT_EQ(Tables(doc).size(), 1u);
    CTable* table = Tables(doc).front();
    TCFrame* fetched = table->GetFirstRow()->GetCellAt(0)->GetFrame();
    TCFrame* refused = table->GetFirstRow()->GetCellAt(1)->GetFrame();
    // A filled cell has a picture frame in place of a plain one and carries the picture flag as
    // well; both are checked. The cell whose picture was over the limit keeps its plain frame and
    // shows no mark for a picture not loaded.
    EXPECT_TRUE(dynamic_cast<TCImgObj*>(fetched) && (fetched->m_flags & TCFrame::kFlagPicture));
    EXPECT_FALSE(dynamic_cast<TCImgObj*>(refused));
    TCFrame* styled = table->GetFirstRow()->GetCellAt(2)->GetFrame();
    EXPECT_TRUE(dynamic_cast<TCImgObj*>(styled) && (styled->m_flags & TCFrame::kFlagPicture))
        << "a picture CSS names on the web comes from the same fetched copy";
    // The cache folder keeps nothing of the page.
    const QString folder = HtmlPictureCacheFolder();
    ASSERT_FALSE(folder.isEmpty());
    // Neither the group nor others may read the folder, nor may others write to it, as fetched
    // files say which pages the user has opened.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
    // The cache names a file by the SHA-1 of its address in hexadecimal digits. The pattern leaves
    // the rest of the name open, so any ending the file was given is caught too.
    const QString hashed = QString::fromLatin1(QCryptographicHash::hash(a.toUtf8(), QCryptographicHash::Sha1).toHex());
    EXPECT_TRUE(QDir(folder).entryList({hashed + QStringLiteral("*")}, QDir::Files).isEmpty());

    // A server that takes the connection and never answers: the page's time ends the wait.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // The limit for one transfer is set well above the limit for the whole page. An open that ends
    // in under 4 seconds was therefore stopped by the page's 1 second and not by the transfer's 5.
    HtmlDownloadLimitsInUse().transferMs = 5000;
    HtmlDownloadLimitsInUse().pageMs = 1000;
    QElapsedTimer timer;
    timer.start();
    doc = Open(QStringLiteral("<body><img src=\"http://127.0.0.1:%1/x.png\"></body>").arg(silent.serverPort()).toUtf8(),
               QStringLiteral("silent.html"));
    ASSERT_TRUE(doc);
    EXPECT_LT(timer.elapsed(), 4000);
    ASSERT_EQ(Pictures(doc).size(), 1u);
    EXPECT_EQ(Pictures(doc)[0]->m_rect.Width(), 28 * 15);
}

// Serves a folder's files from this process, one answer a connection. beforeAnswer runs while a
// request waits for its answer, so a test can act in the middle of a page's downloads.
class WaitingServer {
public:
    // Listens on a port the system chooses. Requests are served by signals in this same thread, so
    // answers are given only while an event loop runs, as one does while a page waits for its
    // pictures.
    explicit WaitingServer(const QString& folder) : m_folder(folder)
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // One signal may stand for several connections, so the loop takes them until none is
            // pending. The sockets belong to the server and delete themselves after they close.
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                Serve(socket);
        });
    }
    QString Url(const char* file) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(QLatin1String(file));
    }
    std::function<void(const QString& path)> beforeAnswer;
    // Counted by the path of the request with its leading slash, which is how a test has to name a
    // file when it looks one up.
    std::map<QString, int> requests;

private:
    void Serve(QTcpSocket* socket)
    {
        // The text received so far is shared with the handler below, so it lives as long as the
        // connection does. Requests served one inside the other each have their own.
        auto request = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            // Once the headers are complete the request is answered, and later data is ignored.
            // Without this a second signal, even one arriving while beforeAnswer runs its own
            // event loop, would answer the connection twice.
            if (request->contains("\r\n\r\n"))
                return;
            *request += socket->readAll();
            // A request may come in parts, and the blank line ends its headers. Until that has
            // arrived the handler returns and waits for the next part.
            if (!request->contains("\r\n\r\n"))
                return;
            const QString path = QString::fromLatin1(request->split(' ').value(1));
            // The request is counted before the callback runs, so the count is right even if the
            // callback causes further requests.
            ++requests[path];
            if (beforeAnswer)
                beforeAnswer(path);
            QFile file(m_folder + path);
            // A file that is missing or empty gives an empty body, which is answered as not found.
            // Test files must therefore have content.
            const QByteArray body = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            socket->write((body.isEmpty() ? "HTTP/1.0 404 Not Found\r\n" : "HTTP/1.0 200 OK\r\n")
                          + QByteArray("Content-Type: image/png\r\nContent-Length: ") + QByteArray::number(body.size())
                          + "\r\n\r\n" + body);
            // Qt sends what is still waiting to be written before it closes the connection, so the
            // answer is not cut short.
            socket->disconnectFromHost();
        });
    }
    QString m_folder;
    QTcpServer m_server;
};

// Two imports overlap: while the first page waits for its picture, a clip with another picture is
// pasted into a second document. Each must end with its own picture at its own size, 40 by 20 and
// 30 by 10 pixels, which mixed lists would not give.
TEST_F(HtmlOpen, APasteIntoAnotherDocumentWhileAPageFetchesItsPicturesLeavesEachItsOwnPictureList)
{
    const QString folder = m_host.File(QStringLiteral("served"));
    QDir().mkpath(folder);
    WritePicture(folder + QStringLiteral("/a.png"), 40, 20, Qt::blue);
    WritePicture(folder + QStringLiteral("/b.png"), 30, 10, Qt::green);
    WaitingServer server(folder);
    CZelDoc* other = Open("<body><p>other</p></body>", QStringLiteral("other.html"));
    ASSERT_TRUE(other);
    CZelView* otherView = nullptr;
    for (fw::Document::Listener* listener : other->GetListeners())
        if (auto* v = dynamic_cast<CZelView*>(listener))
            otherView = v;
    ASSERT_TRUE(otherView);
    // While the page's picture is on its way, a clip with a picture of its own goes into the other
    // document through its view's paste command.
    bool pasted = false;
    // The callback acts on the first request for the page's picture only. The request the paste
    // makes comes through the same server and must be answered without pasting again.
    server.beforeAnswer = [&](const QString& path) {
        if (path != QLatin1String("/a.png") || pasted)
            return;
        // Set before the paste and not after it, because the paste runs an event loop in which the
        // callback is entered again.
        pasted = true;
        // The clipboard takes ownership of the data, so it is not deleted here. Plain text is
        // offered beside the HTML, and the picture expected later shows that the HTML was used.
        auto* data = new QMimeData;
        data->setData(QStringLiteral("text/html"), QStringLiteral("<img src=\"%1\">").arg(server.Url("b.png")).toUtf8());
        data->setText(QStringLiteral("plain"));
        QGuiApplication::clipboard()->setMimeData(data);
        otherView->OnCommand(57637);
    };
    CZelDoc* doc = Open(QStringLiteral("<body><p><img src=\"%1\"></p></body>").arg(server.Url("a.png")).toUtf8());
    // The clip is removed at once, before the assertions, so that it does not reach later tests
    // even when this one fails.
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(doc);
    ASSERT_TRUE(pasted) << "the paste did not run during the page's download";
    EXPECT_EQ(server.requests[QStringLiteral("/a.png")], 1);
    EXPECT_EQ(server.requests[QStringLiteral("/b.png")], 1);
    const struct {
        const char* name;
        CZelDoc* doc;
        int width, height;
    } cases[] = {{"the page", doc, 40, 20}, {"the pasted-into document", other, 30, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TCImgObj*> pictures = Pictures(c.doc);
        ASSERT_EQ(pictures.size(), 1u);
        EXPECT_EQ(pictures[0]->m_rect.Width(), c.width * 15) << "the fetched picture, not the not-loaded mark";
        EXPECT_EQ(pictures[0]->m_rect.Height(), c.height * 15);
        ASSERT_TRUE(HtmlImageListOf(c.doc));
        // The list object stays with its document after the import, but empty. Ending one import
        // must not have emptied the list the other was still working from, which the two sizes
        // above have shown.
        EXPECT_EQ(HtmlImageListOf(c.doc)->GetCount(), 0) << "each import empties its own list when it ends";
    }
    // Neither import leaves a fetched file behind.
    for (const char* file : {"a.png", "b.png"}) {
        const QString hashed = QString::fromLatin1(
            QCryptographicHash::hash(server.Url(file).toUtf8(), QCryptographicHash::Sha1).toHex());
        EXPECT_TRUE(QDir(HtmlPictureCacheFolder()).entryList({hashed + QStringLiteral("*")}, QDir::Files).isEmpty());
    }
}

// The test follows one layer from the model to the drawn page, through the document's own file and
// back, and then tries layers inside layers. The second div has no left or top, and the span and
// the relative div are there to show what does not float.
TEST_F(HtmlOpen, ADivPlacedAtALeftAndTopBecomesAFloatingTextFrameThere)
{
    CZelDoc* doc = Open("<body><p>before</p>"
                        "<div style=\"position:absolute; left:100px; top:50px; width:200px; height:40px; padding:3px;"
                        " background-color:#00ff00; border:2px solid #ff0000\">IN LAYER</div>"
                        "<div style=\"position:absolute; width:100px\">flows</div>"
                        "<span style=\"position:absolute; left:10px; top:10px\">span</span>"
                        "<div style=\"position:relative; left:5px; top:5px\">rel</div>"
                        "<p>after</p></body>");
    ASSERT_TRUE(doc);
    // "[?]" is the anchor of a frame that holds no table; the span and the relative div stay in
    // the flow.
    EXPECT_EQ(Dump(doc, doc->GetFirstBodyLine()).toStdString(), "before|[?][?]span|rel|after||");
    // The text boxes anchored in the body, with the lines that hold their anchors.
    const auto textBoxes = [](CZelDoc* d) {
        std::vector<std::pair<TCFrame*, TCLine*>> out;
        for (TCLine* l = d->GetFirstBodyLine(); l; l = l->GetOwner()->GetNext(l)) {
            for (int i = 0; l->GetNodes() && i < l->GetCharCount(); ++i)
                if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->kind == 3)
                    if (TCFrame* f = d->FindFrameById(int32_t(n->value)); f && f->m_type == TCFrame::kTextBox)
                        out.emplace_back(f, l);
            if (l == l->GetOwner()->GetLast())
                break;
        }
        return out;
    };
    const auto boxes = textBoxes(doc);
    ASSERT_EQ(boxes.size(), 2u) << "only the absolutely placed divs are taken out of the flow";
    TCFrame* box = boxes.front().first;
    EXPECT_TRUE(box->IsFloating());
    // Measured from the page's corner, the web page's margin outside the body text.
    EXPECT_EQ(boxes.front().second->GetFrame()->m_rect.left, 120);
    // The box stands at 100 pixels or 1500 twips from the page's corner. Had it been measured from
    // the body text, the margin of 120 would have been added and made it 1620.
    EXPECT_EQ(box->m_rect.left, 100 * 15);
    EXPECT_EQ(box->m_rect.top, 50 * 15);
    EXPECT_EQ(box->m_rect.Width(), 200 * 15);
    EXPECT_EQ(box->m_rect.Height(), 40 * 15);
    EXPECT_EQ(box->m_insets.left, 45);
    EXPECT_EQ(box->m_insets.top, 45);
    EXPECT_EQ(Dump(doc, box->GetFirstLine()).toStdString(), "IN LAYER|");
    // Without a left and a top, at the page's corner.
    TCFrame* cornered = boxes.back().first;
    EXPECT_TRUE(cornered->IsFloating());
    EXPECT_EQ(cornered->m_rect.left, 0);
    EXPECT_EQ(cornered->m_rect.top, 0);
    EXPECT_EQ(cornered->m_rect.Width(), 100 * 15);
    EXPECT_EQ(Dump(doc, cornered->GetFirstLine()).toStdString(), "flows|");
    const TCGrapAtt* look = box->GetGrapAtt();
    ASSERT_TRUE(look);
    EXPECT_EQ(look->GetFillForeColor(), 0x00FF00u);
    EXPECT_EQ(look->m_pen.m_style, 1);
    EXPECT_EQ(look->m_pen.m_color, 0x0000FFu);
    EXPECT_EQ(look->m_pen.m_width, 30);

    // Drawn where it was placed, its own size, over the text that flows under it.
    const QImage page = RenderFirstPage(doc);
    ASSERT_FALSE(page.isNull());
    if (const QByteArray shot = qgetenv("MIR_HTML_SHOT"); !shot.isEmpty())
        page.save(QString::fromLocal8Bit(shot));
    // Twips become dots at 150 per inch: the box of 200 pixels is 3000 twips, and 3000 × 150 /
    // 1440 gives 312 dots. The border of 30 twips is about 3 dots a side, and the tolerance of 6
    // leaves room for it over the fill's edge.
    const auto dots = [](int twips) { return twips * 150 / 1440; };
    const QRect green = ColourBounds(page, qRgb(0, 255, 0));
    ASSERT_FALSE(green.isEmpty());
    EXPECT_NEAR(green.width(), dots(200 * 15), 6);
    EXPECT_NEAR(green.height(), dots(40 * 15), 6);
    const QRect red = ColourBounds(page, qRgb(255, 0, 0));
    EXPECT_TRUE(red.contains(green)) << "the border round the fill";

    // Saved and opened again, the box keeps its place, size, look and text.
    const QString saved = m_host.File(QStringLiteral("layer.mrt"));
    ASSERT_TRUE(doc->OnSaveDocument(saved));
    CZelDoc* again = TheApp().OpenDocumentOfType(saved, -1, false, 0, 0);
    ASSERT_TRUE(again);
    const auto reread = textBoxes(again);
    ASSERT_EQ(reread.size(), 2u);
    TCFrame* box2 = reread.front().first;
    EXPECT_TRUE(box2->IsFloating());
    // The whole rectangle is compared exactly, as the document's own file keeps twips. A page
    // written as HTML goes through pixels and is compared with a tolerance instead.
    EXPECT_EQ(box2->m_rect, box->m_rect);
    EXPECT_EQ(Dump(again, box2->GetFirstLine()).toStdString(), "IN LAYER|");
    ASSERT_TRUE(box2->GetGrapAtt());
    EXPECT_EQ(box2->GetGrapAtt()->GetFillForeColor(), 0x00FF00u);
    EXPECT_EQ(box2->GetGrapAtt()->m_pen.m_color, 0x0000FFu);

    // Layers inside layers: frames inside frames down to a depth, then the text flows.
    QByteArray nested;
    // Forty layers are opened and not closed, so each is the content of the one before.
    for (int i = 0; i < 40; ++i)
        nested += "<div style=\"position:absolute;left:1px;top:1px\">";
    nested += "deep";
    CZelDoc* deep = Open("<body>" + nested + "</body>", QStringLiteral("deep.html"));
    ASSERT_TRUE(deep);
    int depth = 0;
    TCLine* at = deep->GetFirstBodyLine();
    // Follows the first anchor of the first line down from frame to frame and counts the steps.
    // The bound of 100 ends the walk if frames should ever lead round in a circle.
    while (at && depth < 100) {
        TCFrame* inner = nullptr;
        for (int i = 0; at->GetNodes() && i < at->GetCharCount() && !inner; ++i)
            if (const TCCharNode* n = at->GetCharNode(uint16_t(i)); n->kind == 3)
                inner = deep->FindFrameById(int32_t(n->value));
        if (!inner)
            break;
        ++depth;
        at = inner->GetFirstLine();
    }
    // Sixteen frames are made and the remaining 24 divs place their content in the flow of the
    // innermost one, so the text is still there at the bottom and nothing is lost.
    EXPECT_EQ(depth, 16);
    ASSERT_TRUE(at);
    EXPECT_EQ(Dump(deep, at).toStdString(), "deep|");
}

// A div ends the paragraph in front of it and starts its own, at its end as well as at its start,
// so "three" and "six" stand alone. The last text runs up to the end of the page, and the dump
// ends with one mark, that of the document's own last paragraph.
TEST_F(HtmlOpen, ADivInTheFlowIsABlockOfItsOwnIndentedByItsMargins)
{
    // Static, relative and unpositioned divs break the text around them; a span does not.
    CZelDoc* doc = Open("<body>one<div style=\"margin-left:20px; margin-top:10px\">two</div>three"
                        "<div style=\"position:relative\">four<div style=\"margin-left:4px\">five</div>six</div>"
                        "<span style=\"position:relative\">seven</span> eight</body>");
    ASSERT_TRUE(doc);
    EXPECT_EQ(Dump(doc, doc->GetFirstBodyLine()).toStdString(), "one|two|three|four|five|six|seven eight|");
    // Each paragraph's left indent and space before, in twips: the div's own, then back to none.
    const std::vector<std::pair<int, int>> expected = {{0, 0}, {300, 150}, {0, 0}, {0, 0}, {60, 0}, {0, 0}, {0, 0}};
    std::vector<std::pair<int, int>> got;
    // One entry is taken for each line, which equals one for each paragraph only because these
    // texts are too short to wrap. The size test ends the walk once there are as many as expected.
    for (TCLine* l = doc->GetFirstBodyLine(); l && got.size() < expected.size(); l = l->GetOwner()->GetNext(l)) {
        const TCParaAtt& att = doc->GetParaAttArray()->GetAt(l->GetParaAttIndex());
        got.emplace_back(att.GetLeftIndent(), att.GetSpaceBefore());
        if (l == l->GetOwner()->GetLast())
            break;
    }
    EXPECT_EQ(got, expected);
}

// A coarse check that text, cell fill, picture and placeholder all reach the drawn page. Each has
// a colour of its own, and the numbers are lower bounds, since glyph shapes and edges differ
// between machines.
TEST_F(HtmlOpen, AnOpenedPageDrawsItsTextTableAndPicture)
{
    WritePicture(m_host.File(QStringLiteral("pic.png")), 60, 30, QColor(0, 0, 255));
    CZelDoc* doc = Open("<body><h1>Heading</h1><p><font color=red size=7>RED</font></p>"
                        "<table border=1><tr><td bgcolor=\"#ff8000\">orange cell</td><td>plain</td></tr></table>"
                        "<p><img src=\"pic.png\"></p><p><iframe src=\"x.html\" width=100 height=50></iframe></p></body>");
    ASSERT_TRUE(doc);
    const QImage page = RenderFirstPage(doc);
    ASSERT_FALSE(page.isNull());
    if (const QByteArray shot = qgetenv("MIR_HTML_SHOT"); !shot.isEmpty())
        page.save(QString::fromLocal8Bit(shot));
    // Only exact colours are counted. The placeholder's 100 by 50 pixels make about 156 by 78
    // dots, some 12000, of which 8000 must be left beside its label. The picture's 94 by 47 are
    // about 4400, against the 3000 asked for.
    int red = 0, orange = 0, blue = 0, box = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb p = page.pixel(x, y);
            red += p == qRgb(255, 0, 0);
            orange += p == qRgb(255, 128, 0);
            blue += p == qRgb(0, 0, 255);
            box += p == qRgb(224, 224, 224);
        }
    // The iframe's placeholder box: 100 × 50 pixels drawn at 150 per inch, less its label.
    EXPECT_GT(box, 8000);
    EXPECT_GT(red, 50);
    EXPECT_GT(orange, 500);
    // 60 × 30 pixels at 96 per inch drawn at 150: about 94 × 47.
    EXPECT_GT(blue, 3000);
}

// A picture for a table or cell fills the frame instead of standing in the text. The test has
// cells with a picture, without one, with a refused one and with a missing one, then checks the
// model, the drawn page and the saved file.
TEST_F(HtmlOpen, CellAndTablePicturesFillTheirFramesAndDrawUnderTheirText)
{
    QDir(m_host.File(QString())).mkpath(QStringLiteral("fills"));
    WritePicture(m_host.File(QStringLiteral("fills/green.png")), 8, 8, QColor(0, 255, 0));
    WritePicture(m_host.File(QStringLiteral("fills/blue.png")), 8, 8, QColor(0, 0, 255));
    WritePicture(m_host.File(QStringLiteral("outside.png")), 8, 8, QColor(255, 0, 255));
    fw::ScriptedResponder answers; // nobody allows the file outside the folder
    fw::ScopedPromptResponder scoped(&answers);
    answers.Queue(fw::IDNO);
    CZelDoc* doc = Open("<body><table background=\"blue.png\" bgcolor=\"#ffff00\"><tr>"
                        "<td background=\"green.png\" width=120 height=80><font color=red>GREEN</font></td>"
                        "<td width=120 height=80><font color=red>TABLE</font></td>"
                        "<td background=\"../outside.png\" width=60>out</td>"
                        "<td background=\"none.png\" width=60>gone</td>"
                        "</tr></table>"
                        "<table bgcolor=\"#ffff00\" background=\"none.png\"><tr><td>yellow</td></tr></table></body>",
                        QStringLiteral("fills/page.html"));
    ASSERT_TRUE(doc);
    EXPECT_EQ(Dump(doc, doc->GetFirstBodyLine()).toStdString(), "[GREEN/TABLE/out/gone]||[yellow]||");
    // Gives the name of the file that fills a frame, or "-" when the frame is no picture or lacks
    // the flag, so that the expected values can be written as plain names.
    const auto pictureName = [](TCFrame* f) {
        auto* picture = dynamic_cast<TCImgObj*>(f);
        return picture && (f->m_flags & TCFrame::kFlagPicture) ? QFileInfo(picture->m_path).fileName().toStdString()
                                                                 : std::string("-");
    };
    CTable* table = FirstTable(doc);
    ASSERT_TRUE(table);
    TCFrame* tableFrame = table->GetFrame();
    ASSERT_TRUE(tableFrame);
    EXPECT_EQ(pictureName(tableFrame), "blue.png");
    EXPECT_EQ(tableFrame->m_type, TCFrame::kTable);
    // A frame of a different class now stands for the table. The id must lead to that one, because
    // the anchor in the text and the document's lookups know the frame by its id only.
    EXPECT_EQ(doc->FindFrameById(tableFrame->m_id), tableFrame) << "the filled frame took the table frame's place";
    TCTableRow* row = table->GetFirstRow();
    ASSERT_EQ(row->GetCellCount(), 4);
    const struct {
        const char* name;
        std::string picture;
    } cells[] = {
        {"the cell's own picture", "green.png"},
        {"no picture: the table's shows through", "-"},
        {"outside the page's folder, refused", "-"},
        {"a missing picture leaves the cell plain", "-"},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(cells[i].name);
        TCFrame* f = row->GetCellAt(i)->GetFrame();
        ASSERT_TRUE(f);
        EXPECT_EQ(f->m_type, TCFrame::kCellText);
        EXPECT_EQ(pictureName(f), cells[i].picture);
        // The cell must be found from its new frame too. A frame exchanged without this link would
        // leave text in a cell that the table no longer knows.
        EXPECT_EQ(CellOfFrame(f), row->GetCellAt(i));
        // The table's colour stays off its cells while its picture shows.
        EXPECT_FALSE(f->GetGrapAtt() && f->GetGrapAtt()->m_brush.m_fillKind == 1);
    }
    // A table whose picture cannot be had keeps its colour.
    ASSERT_EQ(Tables(doc).size(), 2u);
    CTable* yellow = Tables(doc).back();
    ASSERT_TRUE(yellow);
    EXPECT_EQ(pictureName(yellow->GetFrame()), "-");
    const TCGrapAtt* fill = yellow->GetFirstCell()->GetFrame()->GetGrapAtt();
    ASSERT_TRUE(fill);
    EXPECT_EQ(fill->GetFillForeColor(), 0x00FFFFu);

    const QImage page = RenderFirstPage(doc);
    ASSERT_FALSE(page.isNull());
    if (const QByteArray shot = qgetenv("MIR_HTML_SHOT"); !shot.isEmpty())
        page.save(QString::fromLocal8Bit(shot));
    // Twips at 150 dots per inch.
    const auto dots = [](int twips) { return twips * 150 / 1440; };
    const TRect& cellBox = row->GetCellAt(0)->GetFrame()->m_rect;
    const QRect greenCell = ColourBounds(page, qRgb(0, 255, 0));
    // The blue box is what the table's picture shows of itself. The first cell's green covers its
    // left part, which is why the width below is measured from the green's left edge to the blue's
    // right.
    const QRect blue = ColourBounds(page, qRgb(0, 0, 255));
    EXPECT_NEAR(greenCell.width(), dots(cellBox.Width()), 3) << "the picture fills the whole cell";
    EXPECT_NEAR(greenCell.height(), dots(cellBox.Height()), 3);
    EXPECT_NEAR(blue.right() - greenCell.left(), dots(tableFrame->m_rect.Width()), 3)
        << "the table's picture across the table";
    EXPECT_NEAR(blue.height(), dots(tableFrame->m_rect.Height()), 3);
    // A point just right of the green cell lies in the next cell, which has no picture. Blue there
    // shows that the table's picture runs on behind it and that the yellow of the table was not
    // drawn over it.
    EXPECT_EQ(page.pixel(greenCell.right() + 3, greenCell.center().y()), qRgb(0, 0, 255))
        << "the table's picture behind the next cell";
    // Each picture cell's text is drawn over its picture.
    EXPECT_FALSE(ColourBounds(page, qRgb(255, 0, 0), greenCell).isEmpty());
    EXPECT_FALSE(ColourBounds(page, qRgb(255, 0, 0), blue).isEmpty());
    EXPECT_TRUE(ColourBounds(page, qRgb(255, 0, 255)).isEmpty()) << "the refused picture is not drawn";

    // Saved and opened again, the table and its first cell keep their pictures and their text.
    const QString saved = m_host.File(QStringLiteral("fills/saved.mrt"));
    ASSERT_TRUE(doc->OnSaveDocument(saved));
    CZelDoc* again = TheApp().OpenDocumentOfType(saved, -1, false, 0, 0);
    ASSERT_TRUE(again);
    EXPECT_EQ(Dump(again, again->GetFirstBodyLine()).toStdString(), "[GREEN/TABLE/out/gone]||[yellow]||");
    CTable* reread = FirstTable(again);
    ASSERT_TRUE(reread);
    const auto hasPicture = [](TCFrame* f) {
        auto* picture = dynamic_cast<TCImgObj*>(f);
        // After reopening, the picture is tested by its key and not by a file name, since the
        // saved document need not point to the files the page used.
        return picture && (f->m_flags & TCFrame::kFlagPicture) && picture->m_imageKey != 0;
    };
    EXPECT_TRUE(hasPicture(reread->GetFrame()));
    EXPECT_TRUE(hasPicture(reread->GetFirstRow()->GetCellAt(0)->GetFrame()));
    EXPECT_FALSE(hasPicture(reread->GetFirstRow()->GetCellAt(1)->GetFrame()));
}

// Pictures come from the style attribute, from a rule and from the old background attribute, in
// quoted and unquoted forms with and without blanks. File names with capitals show that the
// address is not turned into small letters with the rest of the style.
TEST_F(HtmlOpen, CssBackgroundPicturesFillTablesCellsAndThePageUnderTheSameRules)
{
    QDir(m_host.File(QString())).mkpath(QStringLiteral("css"));
    WritePicture(m_host.File(QStringLiteral("css/Blue.png")), 8, 8, QColor(0, 0, 255));
    WritePicture(m_host.File(QStringLiteral("css/green.png")), 8, 8, QColor(0, 255, 0));
    WritePicture(m_host.File(QStringLiteral("css/Yellow.png")), 8, 8, QColor(255, 255, 0));
    WritePicture(m_host.File(QStringLiteral("css/Page.png")), 8, 8, QColor(0, 255, 255));
    WritePicture(m_host.File(QStringLiteral("outside.png")), 8, 8, QColor(255, 0, 255));
    fw::ScriptedResponder answers; // nobody allows the file outside the folder
    fw::ScopedPromptResponder scoped(&answers);
    answers.Queue(fw::IDNO);
    CZelDoc* doc = Open("<head><style>td.rule { background-image: url(\"green.png\") }</style></head>"
                        "<body background=\"green.png\" style=\"background: url(Page.png)\">"
                        "<table style=\"background-image: url('Blue.png')\"><tr>"
                        "<td style=\"background: url(green.png) #ff0000\">a</td>"
                        "<td background=\"green.png\" style=\"background-image:url( Yellow.png )\">b</td>"
                        "<td class=\"rule\">c</td>"
                        "<td class=\"rule\" style=\"background-image:url(Yellow.png)\">d</td>"
                        "<td style=\"background-image:url(../outside.png)\">e</td>"
                        "<td bgcolor=\"#ff0000\" style=\"background:url(none.png)\">f</td>"
                        "<td style=\"background-image:none\">g</td>"
                        "</tr></table></body>",
                        QStringLiteral("css/page.html"));
    ASSERT_TRUE(doc);
    const auto pictureName = [](TCFrame* f) {
        auto* picture = dynamic_cast<TCImgObj*>(f);
        return picture && (f->m_flags & TCFrame::kFlagPicture) ? QFileInfo(picture->m_path).fileName().toStdString()
                                                                 : std::string("-");
    };
    ASSERT_EQ(Tables(doc).size(), 1u);
    CTable* table = Tables(doc).front();
    EXPECT_EQ(pictureName(table->GetFrame()), "Blue.png") << "the address keeps its case";
    TCTableRow* row = table->GetFirstRow();
    ASSERT_EQ(row->GetCellCount(), 7);
    const struct {
        const char* name;
        std::string picture;
    } cells[] = {
        {"the shorthand's url", "green.png"},
        {"the style wins over the attribute", "Yellow.png"},
        {"a style sheet rule", "green.png"},
        {"the style wins over the rule", "Yellow.png"},
        {"outside the page's folder, refused", "-"},
        {"a missing picture", "-"},
        {"none", "-"},
    };
    // The style attribute wins over both the rule and the background attribute. Refused, missing
    // and "none" all leave the frame without a picture, and in each case the cell must still be
    // found from its frame.
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(cells[i].name);
        TCFrame* f = row->GetCellAt(i)->GetFrame();
        ASSERT_TRUE(f);
        EXPECT_EQ(pictureName(f), cells[i].picture);
        EXPECT_EQ(CellOfFrame(f), row->GetCellAt(i));
    }
    // The url in the shorthand does not wipe the colour the attribute gave.
    const TCGrapAtt* fill = row->GetCellAt(5)->GetFrame()->GetGrapAtt();
    ASSERT_TRUE(fill);
    EXPECT_EQ(fill->GetFillForeColor(), 0x0000FFu);
    // The body's style wins over its attribute.
    ASSERT_FALSE(doc->SelectBackgroundPicture().isNull());
    // The body names one picture in its attribute and another in its style. The pixel is the cyan
    // of the style's picture, not the green of the attribute's.
    EXPECT_EQ(doc->SelectBackgroundPicture().pixelColor(0, 0), QColor(0, 255, 255));
}

// Benchmark (MIR_BENCH=1): a 2 MB page whose 500-row table and paragraphs are read and inserted
// through the program's open.
TEST_F(HtmlOpen, BenchmarkATwoMegabytePageWithA500RowTable)
{
    if (qgetenv("MIR_BENCH") != "1")
        GTEST_SKIP() << "MIR_BENCH=1 runs the benchmark";
    QByteArray page = "<html><body><table border=1>";
    for (int r = 0; r < 500; ++r)
        page += QStringLiteral("<tr><td>row %1</td><td><b>\uAC00\uB098</b></td><td>cell</td><td>%2</td></tr>")
                    .arg(r).arg(r * 7).toUtf8();
    page += "</table>";
    const QByteArray paragraph = "<p>Some text with <i>slanted</i> and <b>bold</b> words, "
                                 "\xed\x95\x9c\xea\xb8\x80 text, and more words to fill a line of it.</p>\n";
    // Paragraphs are added until the page reaches two megabytes, so the size does not depend on
    // the length of the table in front of them.
    while (page.size() < 2 * 1024 * 1024)
        page += paragraph;
    page += "</body></html>";
    QElapsedTimer timer;
    timer.start();
    // The time covers writing the file as well as reading and inserting it. It is printed and not
    // compared, so the benchmark fails only when the page is not opened or its table lacks rows.
    CZelDoc* doc = Open(page);
    const double seconds = double(timer.elapsed()) / 1000.0;
    ASSERT_TRUE(doc);
    ASSERT_TRUE(FirstTable(doc));
    EXPECT_EQ(FirstTable(doc)->GetRowCount(), 500);
    std::printf("2 MB page with a 500-row table opened in %.2f s\n", seconds);
}

} // namespace

// The page the program writes must be readable by its own import. The written HTML is kept as a
// string so that each failed comparison can show the markup that caused it.
TEST_F(HtmlOpen, AFloatingTextBoxSavedAsAPageReopensFloatingAtItsPlace)
{
    CZelDoc* doc = Open("<body><p>before</p>"
                        "<div style=\"position:absolute; left:100px; top:50px; width:200px; height:40px\">BOXED</div>"
                        "<p>after</p></body>");
    ASSERT_TRUE(doc);
    // Finds the first floating frame anchored in the body and passes over those in the flow. The
    // page has one box, so the first is the right one, and null means that the box came back as
    // ordinary text.
    const auto floatingBox = [](CZelDoc* d) -> TCFrame* {
        for (TCLine* l = d->GetFirstBodyLine(); l; l = l->GetOwner()->GetNext(l)) {
            for (int i = 0; l->GetNodes() && i < l->GetCharCount(); ++i)
                if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->kind == 3)
                    if (TCFrame* f = d->FindFrameById(int32_t(n->value)); f && f->IsFloating())
                        return f;
            if (l == l->GetOwner()->GetLast())
                break;
        }
        return nullptr;
    };
    TCFrame* box = floatingBox(doc);
    ASSERT_TRUE(box);
    const QString saved = m_host.File(QStringLiteral("boxed.html"));
    ASSERT_EQ(doc->SaveInFormat(saved, 11, false), 1);
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray html = f.readAll();
    CZelDoc* again = TheApp().OpenDocumentOfType(saved, -1, false, 0, 0);
    ASSERT_TRUE(again);
    TCFrame* box2 = floatingBox(again);
    ASSERT_TRUE(box2) << html.toStdString() << "\n" << Dump(again, again->GetFirstBodyLine()).toStdString();
    // The tolerance of 15 twips is one pixel, the unit in which the page gives places and sizes,
    // so rounding on the way out and back stays within it.
    EXPECT_NEAR(box2->m_rect.left, box->m_rect.left, 15) << html.toStdString();
    EXPECT_NEAR(box2->m_rect.top, box->m_rect.top, 15) << html.toStdString();
    // In its own size, holding its text and nothing more.
    EXPECT_NEAR(box2->m_rect.Width(), box->m_rect.Width(), 15) << html.toStdString();
    EXPECT_NEAR(box2->m_rect.Height(), box->m_rect.Height(), 15) << html.toStdString();
    // Comparing the two dumps also finds an extra empty paragraph, either in the box or in the
    // body around it, which the sizes alone would not show.
    EXPECT_EQ(Dump(again, box2->GetFirstLine()).toStdString(), Dump(doc, box->GetFirstLine()).toStdString()) << html.toStdString();
    EXPECT_EQ(Dump(again, again->GetFirstBodyLine()).toStdString(), Dump(doc, doc->GetFirstBodyLine()).toStdString()) << html.toStdString();
}

namespace {

// The first line of the body's first paragraph whose text (numbering included) holds the text.
TCLine* BodyLineWith(CZelDoc* doc, const QString& text)
{
    // Text is gathered over the lines of a paragraph, so a word is found even where a narrow
    // window broke the line. The result is still the paragraph's first line, because that is the
    // one whose number and bullet the callers ask for.
    QString s;
    TCLine* first = nullptr;
    for (TCLine* l = doc->GetFirstBodyLine(); l; l = l->GetOwner()->GetNext(l)) {
        if (!first)
            first = l;
        for (int i = 0; l->GetNodes() && i < l->GetCharCount(); ++i)
            if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->IsText())
                s.append(QChar(n->TextCode()));
        if (s.contains(text))
            return first;
        // Code 10 ends the paragraph, and both records start again with the next line. A text that
        // runs over a paragraph end is therefore not found.
        if (s.endsWith(QChar(10))) {
            s.clear();
            first = nullptr;
        }
        if (l == l->GetOwner()->GetLast())
            break;
    }
    return nullptr;
}

// The fields of the document of one kind, in the array's order.
template <typename T>
std::vector<T*> FieldsOf(CZelDoc* doc)
{
    // An array that does not exist gives an empty list, the same as an array without fields of
    // this kind. The pointers remain the document's and hold only as long as the document does.
    std::vector<T*> out;
    for (int i = 0; doc->GetFieldArray() && i < doc->GetFieldArray()->GetSize(); ++i)
        if (auto* f = dynamic_cast<T*>(doc->GetFieldArray()->GetAt(i)))
            out.push_back(f);
    return out;
}

// The text after a bookmark's start mark up to the end of its line; empty when the mark is not in
// the body.
QString TextAfterBookmark(CZelDoc* doc, const QString& name)
{
    const TCBookmark* b = doc->GetTypesetInfo()->GetBookmarks().FindByName(name);
    if (!b)
        return QStringLiteral("<none>");
    for (TCLine* l = doc->GetFirstBodyLine(); l; l = l->GetOwner()->GetNext(l)) {
        // The start mark is a node of kind 1 with flag 1, and its value is the bookmark's id. The
        // name is stored only with the bookmark, so the id has to be looked up first.
        for (int i = 0; l->GetNodes() && i < l->GetCharCount(); ++i)
            if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->kind == 1 && n->flags == 1 && n->value == b->m_id) {
                // The mark's text runs to its paragraph's end, over the lines a narrow window breaks it into.
                QString s;
                for (TCLine* p = l; p; p = p->GetOwner()->GetNext(p)) {
                    // On the mark's own line reading starts behind the mark; on the lines after
                    // it, at their beginning.
                    for (int k = p == l ? i + 1 : 0; k < p->GetCharCount(); ++k)
                        if (const TCCharNode* t = p->GetCharNode(uint16_t(k)); t->IsText())
                            s.append(QChar(t->TextCode()));
                    if (p->IsParagraphLast() || p == p->GetOwner()->GetLast())
                        break;
                }
                return s;
            }
        if (l == l->GetOwner()->GetLast())
            break;
    }
    return QString();
}

} // namespace

// Page → document, then document → our own page → document again.
class HtmlRoundTrip : public HtmlOpen {
protected:
    // Writes the document as a page, opens that page as a further document and leaves the first
    // one open, so that both can be compared. The written HTML is handed back only when asked for.
    // A null result means that the page could not be opened, which the tests assert on.
    CZelDoc* SaveAndReopen(CZelDoc* doc, const QString& name, QByteArray* html = nullptr)
    {
        const QString saved = m_host.File(name);
        EXPECT_EQ(doc->SaveInFormat(saved, 11, false), 1);
        QFile f(saved);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        if (html)
            *html = f.readAll();
        return TheApp().OpenDocumentOfType(saved, -1, false, 0, 0);
    }
};

// The lists cover a given start, a value in the middle, a list inside a list, and start 0, which
// counts from 1. After the item set to 7 the inner list shows "7.1." and the outer one goes on
// with 8.
TEST_F(HtmlRoundTrip, NumberedListsStartWhereThePageSaysAndKeepTheirNumberingValues)
{
    CZelDoc* doc = Open("<body><ol start=\"3\"><li>three<li>four</ol><p>between</p>"
                        "<ol><li>one<li value=\"7\">seven<ol><li>inner</ol><li>eight</ol><ol start=\"0\"><li>zero</ol>"
                        "<p b:oo=\"5\" b:bi=\"900\" b:bd=\"2\">foreign</p></body>");
    ASSERT_TRUE(doc);
    EXPECT_EQ(Dump(doc, doc->GetFirstBodyLine()).toStdString(),
              "{3.}three|{4.}four|between|{1.}one|{7.}seven|{7.1.}inner|{8.}eight|{1.}zero|foreign||");
    // Our own page carries each paragraph's number, bullet entry and level, and they come back.
    struct Numbering {
        int value, bullet, level;
    };
    // Takes the values from the paragraph's first line, and gives -1 for each when the text is not
    // there, so that a missing paragraph cannot pass for one without numbering.
    const auto numbering = [](CZelDoc* d, const char* text) {
        TCLine* l = BodyLineWith(d, QString::fromLatin1(text));
        return l ? Numbering{l->GetNumberingValue(), l->GetBulletNumber(), l->GetOutlineLevel()} : Numbering{-1, -1, -1};
    };
    // An entry the document's bullet table does not hold names no bullet.
    EXPECT_EQ(numbering(doc, "foreign").value, 5);
    EXPECT_EQ(numbering(doc, "foreign").level, 2);
    EXPECT_EQ(numbering(doc, "foreign").bullet, 0);
    QByteArray html;
    CZelDoc* again = SaveAndReopen(doc, QStringLiteral("numbers.html"), &html);
    ASSERT_TRUE(again);
    EXPECT_TRUE(html.contains("b:oo=7")) << html.toStdString();
    for (const char* text : {"three", "four", "seven", "inner", "eight"}) {
        SCOPED_TRACE(text);
        const Numbering before = numbering(doc, text), after = numbering(again, text);
        // Numbers above 0 are asked for first. Otherwise two documents that had both lost their
        // numbering would agree with each other and pass.
        EXPECT_GT(before.value, 0);
        EXPECT_EQ(after.value, before.value);
        EXPECT_EQ(after.level, before.level);
        // The entry is one of the writing document's table, which the page does not carry: it
        // comes back where the reading document's table holds it.
        const TCBulletArray* bullets = again->GetBulletArray();
        // The bullet entry must be the same, or 0 where the reading document has no table or one
        // too short for it. Any other number would name the wrong bullet.
        EXPECT_TRUE(after.bullet == before.bullet || (after.bullet == 0 && (!bullets || before.bullet > bullets->GetSize())));
    }
    EXPECT_EQ(numbering(again, "inner").level, 1);
}

// Four anchors lead to one bookmark: the page's top is passed over, the repeated name keeps its
// first place before "two", and the anchor that has an address becomes a link although it also has
// a name.
TEST_F(HtmlRoundTrip, NamedAnchorsBecomeBookmarksAndComeBackFromOurOwnPage)
{
    CZelDoc* doc = Open("<body><p>one <a name=\"here\"></a>two <a name=\"_top\"></a>"
                        "<a name=\"here\"></a>three <a name=\"there\" href=\"#here\">link</a></p></body>");
    ASSERT_TRUE(doc);
    const TCBkMkArray& marks = doc->GetTypesetInfo()->GetBookmarks();
    // The page's top is no bookmark, a name already given keeps its first place, and an anchor
    // with an address is a link.
    ASSERT_EQ(marks.GetSize(), 1);
    EXPECT_EQ(marks.GetAt(0)->m_name.toStdString(), "here");
    EXPECT_EQ(TextAfterBookmark(doc, QStringLiteral("here")).left(3).toStdString(), "two");
    EXPECT_EQ(Dump(doc, doc->GetFirstBodyLine()).toStdString(), "one two three link||");
    ASSERT_EQ(FieldsOf<TCField_Hyper>(doc).size(), 1u);

    QByteArray html;
    CZelDoc* again = SaveAndReopen(doc, QStringLiteral("marks.html"), &html);
    ASSERT_TRUE(again);
    EXPECT_TRUE(html.contains("<a name=\"here\">")) << html.toStdString();
    EXPECT_EQ(TextAfterBookmark(again, QStringLiteral("here")).left(3).toStdString(), "two") << html.toStdString();
    ASSERT_EQ(FieldsOf<TCField_Hyper>(again).size(), 1u);
    // A link into the page goes to its bookmark, with no file to open.
    EXPECT_EQ(FieldsOf<TCField_Hyper>(again)[0]->m_target.toStdString(), "here");
    EXPECT_EQ(FieldsOf<TCField_Hyper>(again)[0]->m_address.toStdString(), "");
}

// Each control type is read back by the class of its field. The counts show as much as the
// contents: one text field means that the hidden input made none, and two checks mean that the
// radio button did not become one.
TEST_F(HtmlOpen, FormControlsBecomeFormFieldsAndTheOthersTheTextTheyShow)
{
    CZelDoc* doc = Open("<body><p>name <input type=text value=\"Kim\"> <input type=checkbox checked> "
                        "<input type=checkbox> <input type=submit value=Send> <input type=hidden value=secret> "
                        "<input type=radio checked> <select><option>one<option selected>two<option>three</select> "
                        "<select></select> <textarea>\r</textarea><textarea>a\r\nb</textarea></p></body>");
    ASSERT_TRUE(doc);
    const auto checks = FieldsOf<TCField_Check>(doc);
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[0]->GetStatusOfCheck(), 1);
    EXPECT_EQ(checks[1]->GetStatusOfCheck(), 0);
    const auto texts = FieldsOf<TCField_String>(doc);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->GetResultText().toStdString(), "Kim");
    const auto buttons = FieldsOf<TCField_Button>(doc);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->m_caption.toStdString(), "Send");
    const auto lists = FieldsOf<TCField_List>(doc);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0]->m_items, (std::vector<QString>{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
    // The index counts from 0, so the second option, marked as selected, gives 1.
    EXPECT_EQ(lists[0]->GetIndexOfList(), 1);
    EXPECT_EQ(lists[1]->m_items, std::vector<QString>{QStringLiteral("  ")}) << "a list without options offers blanks";
    // The fields stand in the text in the page's order, their shown text with them; a radio
    // button and a text area have no field and show as text, a hidden input as nothing.
    const QString shown = Dump(doc, doc->GetFirstBodyLine());
    EXPECT_TRUE(shown.startsWith(QStringLiteral("name Kim"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral(" Send "))) << shown.toStdString();
    // The checked radio button shows as a character, then comes a blank, then the chosen option
    // with two blanks of padding. The text area shows in square brackets, with its line break as a
    // paragraph end.
    EXPECT_TRUE(shown.contains(QStringLiteral("\u25C9 two  "))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("[a|b]||"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("secret")));
}

// Blanks in a row count as one in HTML, but a blank behind a control must not be dropped as if it
// followed another blank. For the list, "one" is padded by two, and the word gap makes the three
// blanks expected before "now".
TEST_F(HtmlOpen, TheBlankAfterAControlOrPictureStaysAWordGap)
{
    QDir(m_host.File(QString())).mkpath(QStringLiteral("gap"));
    const struct {
        const char* name;
        const char* body;
        const char* shown;
    } cases[] = {
        {"after a text input", "name <input type=text value=\"Kim\"> agree", "name Kim agree"},
        {"after a list (shown padded)", "pick <select><option>one</select> now", "pick one   now"},
        {"after a radio button", "<input type=radio checked> b", "\u25C9 b"},
        {"after a text area", "note <textarea>x</textarea> end", "note [x] end"},
        {"a hidden input leaves one blank", "a <input type=hidden value=s> b", "a b"},
        {"two blanks after a control stay one", "<input type=text value=\"K\">  c", "K c"},
        {"after bold text, as before", "a <b>b</b> c", "a b c"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CZelDoc* doc = Open(QByteArray("<body><p>") + c.body + "</p></body>",
                            QStringLiteral("gap/p%1.html").arg(n++));
        ASSERT_TRUE(doc);
        const QString shown = Dump(doc, doc->GetFirstBodyLine());
        // Only the beginning is compared, as the paragraph marks at the end have no part in what
        // is checked here.
        EXPECT_TRUE(shown.startsWith(QString::fromUtf8(c.shown))) << shown.toStdString();
    }
}

// All three rules match the last page that has both class and id, and each names a picture of a
// different colour. One pixel of the background therefore tells which rule won: tag, then class,
// then id, with the body's own style above them.
TEST_F(HtmlOpen, TheBodysClassAndIdRulesGiveThePagesPicture)
{
    QDir(m_host.File(QString())).mkpath(QStringLiteral("rules"));
    WritePicture(m_host.File(QStringLiteral("rules/tag.png")), 8, 8, QColor(255, 0, 0));
    WritePicture(m_host.File(QStringLiteral("rules/class.png")), 8, 8, QColor(0, 255, 0));
    WritePicture(m_host.File(QStringLiteral("rules/id.png")), 8, 8, QColor(0, 0, 255));
    const QByteArray sheet = "<head><style>body { background-image: url(tag.png) } .paper { background: url(class.png) }"
                             " #main { background-image: url('id.png') }</style></head>";
    const struct {
        const char* name;
        const char* body;
        QColor colour;
    } cases[] = {
        {"the tag's rule", "<body>", QColor(255, 0, 0)},
        {"the class's rule over the tag's", "<body class=\"paper\">", QColor(0, 255, 0)},
        {"the id's rule over the class's", "<body class=\"paper\" id=\"main\">", QColor(0, 0, 255)},
        {"the body's own style over the rules", "<body id=\"main\" style=\"background-image:url(tag.png)\">",
         QColor(255, 0, 0)},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CZelDoc* doc = Open(sheet + c.body + "<p>text</p></body>", QStringLiteral("rules/r%1.html").arg(n++));
        ASSERT_TRUE(doc);
        ASSERT_FALSE(doc->SelectBackgroundPicture().isNull());
        EXPECT_EQ(doc->SelectBackgroundPicture().pixelColor(0, 0), c.colour);
    }
}

// The saved page has to carry the pictures of the table and of the cell in a form its own import
// reads back, each to the frame it came from. The second cell has none and must stay so.
TEST_F(HtmlRoundTrip, TableAndCellPicturesComeBackFromOurOwnPage)
{
    QDir(m_host.File(QString())).mkpath(QStringLiteral("pics"));
    WritePicture(m_host.File(QStringLiteral("pics/table.png")), 8, 8, QColor(0, 0, 255));
    WritePicture(m_host.File(QStringLiteral("pics/cell.png")), 8, 8, QColor(0, 255, 0));
    CZelDoc* doc = Open("<body><table background=\"table.png\" border=1><tr><td background=\"cell.png\">a</td>"
                        "<td>b</td></tr></table></body>",
                        QStringLiteral("pics/page.html"));
    ASSERT_TRUE(doc);
    // The picture a frame is filled with, as its first pixel's colour; invalid when none.
    const auto fillColour = [](TCFrame* f) {
        auto* picture = dynamic_cast<TCImgObj*>(f);
        if (!picture || !(f->m_flags & TCFrame::kFlagPicture))
            return QColor();
        const QImage image(picture->m_path);
        // A picture whose file cannot be read gives black and not an invalid colour. The result
        // then differs both from "no picture" and from the colours expected.
        return image.isNull() ? QColor(Qt::black) : image.pixelColor(0, 0);
    };
    ASSERT_EQ(Tables(doc).size(), 1u);
    ASSERT_EQ(fillColour(Tables(doc)[0]->GetFrame()), QColor(0, 0, 255));
    QByteArray html;
    CZelDoc* again = SaveAndReopen(doc, QStringLiteral("pics/saved.html"), &html);
    ASSERT_TRUE(again);
    ASSERT_EQ(Tables(again).size(), 1u) << html.toStdString();
    CTable* table = Tables(again)[0];
    EXPECT_EQ(fillColour(table->GetFrame()), QColor(0, 0, 255)) << html.toStdString();
    TCTableRow* row = table->GetFirstRow();
    ASSERT_EQ(row->GetCellCount(), 2);
    EXPECT_EQ(fillColour(row->GetCellAt(0)->GetFrame()), QColor(0, 255, 0)) << html.toStdString();
    EXPECT_FALSE(fillColour(row->GetCellAt(1)->GetFrame()).isValid());
    EXPECT_EQ(DumpTable(again, table->GetFrame()).toStdString(), "[a/b]");
}

// The div names a shape by its id and so does not make a frame of its own. The shape must have
// been read before it. The second div names something that does not exist and is treated as
// ordinary content.
TEST_F(HtmlOpen, ALayerNamingAShapePutsItsTextIntoThatShape)
{
    CZelDoc* doc = Open("<body><p>before</p>"
                        "<v:rect id=\"box1\" style=\"position:absolute;left:20px;top:20px;width:100px;height:60px\" "
                        "fillcolor=\"#ffff00\"></v:rect>"
                        "<div v:shape=\"box1\" style=\"padding:4px\">inside</div>"
                        "<div v:shape=\"nothing\">flow</div><p>after</p></body>");
    ASSERT_TRUE(doc);
    // The named shape holds the layer's text with the layer's paddings as its inner margins; a
    // name that names no shape leaves the div in the flow.
    const QString body = Dump(doc, doc->GetFirstBodyLine());
    EXPECT_FALSE(body.contains(QStringLiteral("inside"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("flow|after"))) << body.toStdString();
    TCFrame* shape = nullptr;
    // The state of the last insertion still lists the ids of the shapes it read together with
    // their frames' ids. The frame is looked up by id in the document and may be null, which is
    // asserted below.
    for (const auto& [id, frameId] : HtmlInsertion().vmlFrameIds)
        if (id == QStringLiteral("box1"))
            shape = doc->FindFrameById(frameId);
    ASSERT_TRUE(shape);
    ASSERT_TRUE(shape->GetFirstLine());
    EXPECT_TRUE(Dump(doc, shape->GetFirstLine()).contains(QStringLiteral("inside")));
    // The layer's padding of 4 pixels becomes an inner margin of 60 twips in the shape.
    EXPECT_EQ(shape->m_insets.left, 60);
    EXPECT_EQ(shape->m_insets.top, 60);
}

// Notes are placed on the page the document shows, which for an opened HTML file is the web page.
// The test types text into a footnote and an endnote and looks for it both in the model and in the
// page written out.
TEST_F(HtmlRoundTrip, AFootnoteInsertedIntoAnOpenedPageIsFoundAndWrittenWithItsText)
{
    CZelDoc* doc = Open("<body><p>noted here</p><p>after</p></body>");
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->m_flags & CZelDoc::kWebLayout);
    TCZelOp* op = GetFirstViewEngine(doc);
    ASSERT_TRUE(op);
    // Offset 5 is behind "noted", so the note's mark goes between that word and the blank after
    // it.
    op->GetCaret()->SetPosition(BodyLineWith(doc, QStringLiteral("noted")), 5, TCCaret::kText);
    ASSERT_NE(InsertFootnote(*op), 0);
    const QString text = QStringLiteral("NOTE TEXT");
    // The text is inserted right after the note, without setting the caret again: inserting a note
    // leaves the caret in the note's own text. The search below would not find the words there if
    // they had gone into the body.
    ASSERT_EQ(op->InsertString(reinterpret_cast<const char16_t*>(text.utf16()), int(text.size()), 1, 1, 0, 4, 0, nullptr), 1);
    TCLine* note = FindNoteText(doc, kNoteKindFootnote, 1);
    ASSERT_TRUE(note) << "the note's text is on the web page the document shows";
    EXPECT_TRUE(Dump(doc, note).contains(text));
    // The body line is looked up again by its text and not kept from before, since inserting the
    // footnote may have laid the lines out anew.
    op->GetCaret()->SetPosition(BodyLineWith(doc, QStringLiteral("after")), 2, TCCaret::kText);
    ASSERT_NE(InsertEndnote(*op), 0);
    const QString end = QStringLiteral("END TEXT");
    ASSERT_EQ(op->InsertString(reinterpret_cast<const char16_t*>(end.utf16()), int(end.size()), 1, 1, 0, 4, 0, nullptr), 1);
    TCLine* endnote = FindNoteText(doc, kNoteKindEndnote, 1);
    ASSERT_TRUE(endnote);
    EXPECT_TRUE(Dump(doc, endnote).contains(end));
    QByteArray html;
    CZelDoc* again = SaveAndReopen(doc, QStringLiteral("noted.html"), &html);
    ASSERT_TRUE(again);
    EXPECT_TRUE(html.contains("NOTE TEXT")) << html.toStdString();
    EXPECT_TRUE(html.contains("END TEXT")) << html.toStdString();
    // In the page read back, the texts of both notes are part of the body, so they are looked for
    // in the body's dump.
    EXPECT_TRUE(Dump(again, again->GetFirstBodyLine()).contains(text)) << html.toStdString();
    EXPECT_TRUE(Dump(again, again->GetFirstBodyLine()).contains(end)) << html.toStdString();
}

// The two layers differ in what they ask: the first wants to lie behind the text with alignment 3,
// the second gives an alignment of 9, which is outside the range and leaves the value at 0.
TEST_F(HtmlOpen, APlacedLayersBaseLineFlagAndVerticalAlignmentGoIntoItsFrame)
{
    CZelDoc* doc = Open("<body><div style=\"position:absolute;left:0;top:0;width:50px;underbasic:on;valign:3\">a</div>"
                        "<div style=\"position:absolute;left:0;top:0;width:50px;valign:9\">b</div></body>");
    ASSERT_TRUE(doc);
    std::vector<TCFrame*> boxes;
    for (TCLine* l = doc->GetFirstBodyLine(); l; l = l->GetOwner()->GetNextLine(l))
        for (int i = 0; l->GetNodes() && i < l->GetCharCount(); ++i)
            if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->kind == 3)
                boxes.push_back(doc->FindFrameById(int32_t(n->value)));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0]->m_flags & TCFrame::kFlagBehindText);
    // The vertical alignment takes two bits of the frame's flags, bits 2 and 3. Shifting by two
    // and masking with 3 gives a value from 0 to 3.
    EXPECT_EQ((boxes[0]->m_flags >> 2) & 3, 3u);
    // No base-line flag, and an alignment out of range changes nothing.
    EXPECT_FALSE(boxes[1]->m_flags & TCFrame::kFlagBehindText);
    EXPECT_EQ((boxes[1]->m_flags >> 2) & 3, 0u);
}

// A z-index below 0 puts the box behind the text, a positive one leaves it in front. The writer
// has to express the flag so that reading the page gives the same answer for both boxes.
TEST_F(HtmlRoundTrip, ATextBoxBehindTheTextStaysBehindIt)
{
    CZelDoc* doc = Open("<body><p>text</p>"
                        "<div style=\"position:absolute;left:10px;top:10px;width:100px;height:40px;z-index:-1\">UNDER</div>"
                        "<div style=\"position:absolute;left:10px;top:80px;width:100px;height:40px;z-index:2\">OVER</div>"
                        "</body>");
    ASSERT_TRUE(doc);
    // The floating frames holding the two texts, behind the text or not.
    const auto behind = [](CZelDoc* d) {
        // The boxes are keyed by their text, so the comparison does not depend on the order in
        // which the written page lists them. Frames without lines of their own are passed over, as
        // they have no text to serve as a key.
        std::map<std::string, bool> out;
        for (TCLine* l = d->GetFirstBodyLine(); l; l = l->GetOwner()->GetNextLine(l))
            for (int i = 0; l->GetNodes() && i < l->GetCharCount(); ++i)
                if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->kind == 3)
                    if (TCFrame* f = d->FindFrameById(int32_t(n->value)); f && f->IsFloating() && f->GetFirstLine())
                        out[Dump(d, f->GetFirstLine()).remove(QLatin1Char('|')).toStdString()] =
                            (f->m_flags & TCFrame::kFlagBehindText) != 0;
        return out;
    };
    const std::map<std::string, bool> expected{{"UNDER", true}, {"OVER", false}};
    EXPECT_EQ(behind(doc), expected);
    QByteArray html;
    CZelDoc* again = SaveAndReopen(doc, QStringLiteral("behind.html"), &html);
    ASSERT_TRUE(again);
    EXPECT_EQ(behind(again), expected) << html.toStdString();
}

// A layer that holds nothing but a table comes in as the table itself, which then has to take the
// layer's fill and outline. Each of the five layers combines them differently, the last with
// neither.
TEST_F(HtmlRoundTrip, ALayersBackgroundAndBorderStayWithTheTableItHolds)
{
    // Builds a placed layer with one table of one cell. The distance from the top is an argument,
    // which keeps the five layers from lying over one another.
    const auto layer = [](int top, const char* box, const char* text) {
        return QByteArray("<div style=\"position:absolute;left:10px;top:") + QByteArray::number(top)
               + "px;width:100px;height:30px;" + box + "\"><table><tr><td>" + text + "</td></tr></table></div>";
    };
    CZelDoc* doc = Open("<body><p>text</p>" + layer(10, "background-color:#00ff00;border:2px solid #ff0000", "SOLID")
                        + layer(60, "border:3px dashed #0000ff", "DASHED")
                        + layer(110, "background-color:#123456;border:1px dotted #000000", "DOTTED")
                        + layer(160, "background-color:#abcdef;border:none", "FILLED") + layer(210, "", "PLAIN")
                        + "</body>");
    ASSERT_TRUE(doc);
    // Per table, by its cell's text: fill colour (-1 none), pen style, pen width and pen colour.
    using Box = std::tuple<int64_t, int, int, uint32_t>;
    const auto boxes = [](CZelDoc* d) {
        std::map<std::string, Box> out;
        for (TCLine* l = d->GetFirstBodyLine(); l; l = l->GetOwner()->GetNextLine(l))
            for (int i = 0; l->GetNodes() && i < l->GetCharCount(); ++i)
                if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->kind == 3)
                    if (TCFrame* f = d->FindFrameById(int32_t(n->value)); f && f->m_type == TCFrame::kTable) {
                        const QString cells = DumpTable(d, f);
                        const TCGrapAtt* a = f->GetGrapAtt();
                        // A fill counts only when it has both a kind and a pattern, so a colour
                        // left in a brush that draws nothing is not reported.
                        const bool filled = a && a->m_brush.m_fillKind != 0 && a->m_brush.m_pattern != 0;
                        std::string key;
                        for (const char* name : {"SOLID", "DASHED", "DOTTED", "FILLED", "PLAIN"})
                            if (cells.contains(QLatin1String(name)))
                                key = name;
                        // Where the pen draws no line, its width and colour are given as 0. They
                        // have no effect then, and reporting what happens to be stored could make
                        // two equal looks compare as different.
                        out[key] = a ? Box{filled ? int64_t(a->m_brush.m_foreColor & 0xFFFFFF) : -1, a->m_pen.m_style,
                                           a->m_pen.m_style ? a->m_pen.m_width : 0,
                                           a->m_pen.m_style ? a->m_pen.m_color & 0xFFFFFF : 0}
                                     : Box{-1, 0, 0, 0};
                    }
        return out;
    };
    const std::map<std::string, Box> first = boxes(doc);
    ASSERT_EQ(first.size(), 5u);
    EXPECT_EQ(first.at("SOLID"), (Box{0x00FF00, 1, 30, 0x0000FF}));
    EXPECT_EQ(std::get<1>(first.at("DASHED")), 3);
    EXPECT_EQ(std::get<1>(first.at("DOTTED")), 2);
    EXPECT_EQ(std::get<0>(first.at("FILLED")), 0xEFCDAB);
    EXPECT_EQ(first.at("PLAIN"), (Box{-1, 0, 0, 0}));
    QByteArray html;
    CZelDoc* again = SaveAndReopen(doc, QStringLiteral("boxes.html"), &html);
    ASSERT_TRUE(again);
    EXPECT_EQ(boxes(again), first) << html.toStdString();
    EXPECT_TRUE(html.contains("border: 3px dashed #0000ff")) << html.toStdString();
    EXPECT_TRUE(html.contains("border: 1px dotted #000000")) << html.toStdString();
    EXPECT_TRUE(html.contains("background-color: #00ff00; layer-background-color: #00ff00")) << html.toStdString();
    // A box with neither fill nor outline writes neither.
    const qsizetype plain = html.indexOf("PLAIN");
    // The div that holds the last table is the nearest one in front of its text. Only the part up
    // to the closing bracket is examined, so the borders of other layers and of the table's own
    // markup do not count.
    const qsizetype start = html.lastIndexOf("<div", plain);
    ASSERT_GE(start, 0);
    const QByteArray tag = html.mid(start, html.indexOf('>', start) - start);
    EXPECT_FALSE(tag.contains("border")) << tag.toStdString();
    EXPECT_FALSE(tag.contains("background")) << tag.toStdString();
}

// The alignment is read from bits 2 and 3 of the first floating frame, with -1 when there is none.
// It is checked in the first document, in the written style and in the document read back, so a
// failure shows which half lost it.
TEST_F(HtmlRoundTrip, ATextBoxKeepsTheVerticalAlignmentOfItsText)
{
    CZelDoc* doc = Open("<body><p>text</p>"
                        "<div style=\"position:absolute;left:10px;top:10px;width:100px;height:80px;valign:2\">MIDDLE</div>"
                        "</body>");
    ASSERT_TRUE(doc);
    const auto alignment = [](CZelDoc* d) {
        for (TCLine* l = d->GetFirstBodyLine(); l; l = l->GetOwner()->GetNextLine(l))
            for (int i = 0; l->GetNodes() && i < l->GetCharCount(); ++i)
                if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->kind == 3)
                    if (TCFrame* f = d->FindFrameById(int32_t(n->value)); f && f->IsFloating())
                        return int((f->m_flags >> 2) & 3);
        return -1;
    };
    ASSERT_EQ(alignment(doc), 2);
    QByteArray html;
    CZelDoc* again = SaveAndReopen(doc, QStringLiteral("middle.html"), &html);
    ASSERT_TRUE(again);
    EXPECT_TRUE(html.contains("valign:2")) << html.toStdString();
    EXPECT_EQ(alignment(again), 2) << html.toStdString();
}

// A layer with a single picture or shape is replaced by its content, at the content's own size and
// with the layer's outline and fill. A 40-pixel picture in a layer of 100 stays 40 wide. What the
// shape sets for itself ranks above the layer.
TEST_F(HtmlRoundTrip, ALayersBoxStaysWithThePictureOrShapeItGivesWayTo)
{
    QDir(m_host.File(QString())).mkpath(QStringLiteral("boxed"));
    WritePicture(m_host.File(QStringLiteral("boxed/blue.png")), 40, 20, QColor(0, 0, 255));
    WritePicture(m_host.File(QStringLiteral("boxed/navy.png")), 40, 20, QColor(0, 0, 128));
    const auto layer = [](int top, const char* box, const char* content) {
        return QByteArray("<div style=\"position:absolute;left:20px;top:") + QByteArray::number(top)
               + "px;width:100px;height:50px;" + box + "\">" + content + "</div>";
    };
    CZelDoc* doc = Open("<body><p>text</p>"
                        + layer(10, "background-color:#00ff00;border:2px solid #ff0000", "<img src=\"navy.png\">")
                        + layer(80, "border:3px dashed #ff0000", "<img src=\"blue.png\" width=60 height=30>")
                        + layer(150, "", "<img src=\"blue.png\" width=80 height=40>")
                        // A shape drawing neither line nor fill takes both from the layer; one
                        // with its own fill keeps it and takes only the line.
                        + layer(220, "background-color:#00ff00;border:2px solid #ff0000",
                                "<v:rect style=\"width:50px;height:30px\" stroked=\"f\" filled=\"f\"></v:rect>")
                        + layer(290, "background-color:#00ff00;border:1px dotted #ff0000",
                                "<v:rect style=\"width:70px;height:30px\" stroked=\"f\" fillcolor=\"#ffff00\"></v:rect>")
                        + "</body>",
                        QStringLiteral("boxed/page.html"));
    ASSERT_TRUE(doc);
    // Per floating frame, by its width in pixels: the frame's kind, fill colour (-1 none), pen
    // style, width and colour (0 when it draws no line).
    using Look = std::tuple<int, int64_t, int, int, uint32_t>;
    const auto looks = [](CZelDoc* d) {
        // Frames are told apart by their width in pixels, so each of the five contents must have a
        // different width: 40, 60, 80, 50 and 70. A sixth one needs a width not used yet, or it
        // would overwrite an entry.
        std::map<int, Look> out;
        for (TCLine* l = d->GetFirstBodyLine(); l; l = l->GetOwner()->GetNextLine(l))
            for (int i = 0; l->GetNodes() && i < l->GetCharCount(); ++i)
                if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->kind == 3)
                    if (TCFrame* f = d->FindFrameById(int32_t(n->value)); f && f->IsFloating()) {
                        // The graphic attributes may hang on the frame or be its content, so the
                        // second place is tried when the first is empty. Only if both fail is the
                        // look given as having no fill and no line.
                        const TCGrapAtt* a = f->GetGrapAtt() ? f->GetGrapAtt() : dynamic_cast<const TCGrapAtt*>(f->PeekContent());
                        const int kind = dynamic_cast<TCImgObj*>(f) ? 1 : a ? 2 : 0;
                        const bool filled = a && a->m_brush.m_fillKind == 1 && a->m_brush.m_pattern != 0;
                        out[f->m_rect.Width() / 15] =
                            a ? Look{kind, filled ? int64_t(a->GetFillForeColor() & 0xFFFFFF) : -1, a->m_pen.m_style,
                                     a->m_pen.m_style ? a->m_pen.m_width : 0, a->m_pen.m_style ? a->m_pen.m_color & 0xFFFFFF : 0}
                              : Look{kind, -1, 0, 0, 0};
                    }
        return out;
    };
    const std::map<int, Look> first = looks(doc);
    const std::map<int, Look> expected{
        {40, Look{1, 0x00FF00, 1, 30, 0x0000FF}}, // the picture in its own size, in the layer's box
        {60, Look{1, -1, 3, 45, 0x0000FF}},       // dashed is pen 3
        {80, Look{1, -1, 0, 0, 0}},               // a layer without a box gives none
        {50, Look{2, 0x00FF00, 1, 30, 0x0000FF}},
        {70, Look{2, 0x00FFFF, 2, 15, 0x0000FF}}, // the shape's own yellow stays; dotted is pen 2
    };
    EXPECT_EQ(first, expected);

    // The border is drawn round the picture.
    const QImage page = RenderFirstPage(doc);
    ASSERT_FALSE(page.isNull());
    const QRect navy = ColourBounds(page, qRgb(0, 0, 128));
    ASSERT_FALSE(navy.isEmpty());
    // Other layers on the page have red borders as well, so red is searched for only within 8 dots
    // around the picture. The border of 2 pixels is about 3 dots wide and fits in there.
    const QRect red = ColourBounds(page, qRgb(255, 0, 0), navy.adjusted(-8, -8, 8, 8));
    EXPECT_TRUE(red.contains(navy)) << "red " << red.x() << "," << red.y() << " " << red.width() << "x" << red.height()
                                    << " picture " << navy.x() << "," << navy.y() << " " << navy.width() << "x" << navy.height();

    // The document's own file keeps every look.
    const QString native = m_host.File(QStringLiteral("boxed/saved.mrt"));
    ASSERT_TRUE(doc->OnSaveDocument(native));
    CZelDoc* stored = TheApp().OpenDocumentOfType(native, -1, false, 0, 0);
    ASSERT_TRUE(stored);
    EXPECT_EQ(looks(stored), expected);

    // Our own page writes a picture with a look as a shape filled with it, so the colour under
    // the picture does not come back; its line does, and so does everything else.
    QByteArray html;
    CZelDoc* again = SaveAndReopen(doc, QStringLiteral("boxed/saved.html"), &html);
    ASSERT_TRUE(again);
    std::map<int, Look> reread = looks(again);
    // Reading a missing key from the map would add an empty entry, so the picture is checked to be
    // there first. Its fill is then set to the expected value, which takes just this one
    // difference out of the comparison.
    ASSERT_EQ(reread.count(40), 1u) << html.toStdString();
    std::get<1>(reread[40]) = std::get<1>(expected.at(40));
    EXPECT_EQ(reread, expected) << html.toStdString();
}

// The div's alignment reaches the paragraphs in it, loose text, tables and the text of a placed
// layer. The paragraph with its own alignment keeps that, and the ones after the div are back at
// the left.
TEST_F(HtmlRoundTrip, ADivsAlignmentStandsItsParagraphsAndTablesThere)
{
    CZelDoc* doc = Open("<body><div align=center><p>centred</p>loose<table border=1><tr><td>middle</td></tr></table>"
                        "<p align=left>own</p></div><p>after</p>"
                        "<div align=right><table border=1><tr><td>side</td></tr></table></div>"
                        "<div style=\"position:absolute;left:10px;top:200px;width:200px\" align=center>boxed</div>"
                        "<p>plain</p></body>");
    ASSERT_TRUE(doc);
    // The alignment of the paragraph holding a text, or the anchor of the table whose cell holds it.
    const auto alignment = [](CZelDoc* d, const char* text) -> int {
        const QString wanted = QString::fromLatin1(text);
        for (TCLine* l = d->GetFirstBodyLine(); l; l = l->GetOwner()->GetNextLine(l))
            for (int i = 0; l->GetNodes() && i < l->GetCharCount(); ++i)
                if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->kind == 3)
                    if (TCFrame* f = d->FindFrameById(int32_t(n->value)); f && (f->GetFirstLine() || f->m_type == TCFrame::kTable)) {
                        TCLine* inner = f->m_type == TCFrame::kTable ? nullptr : f->GetFirstLine();
                        const QString shown = f->m_type == TCFrame::kTable ? DumpTable(d, f) : Dump(d, inner);
                        if (shown.contains(wanted))
                            return d->GetParaAttArray()->GetAt((inner ? inner : l)->GetParaAttIndex()).GetAlignment();
                    }
        TCLine* line = BodyLineWith(d, wanted);
        return line ? d->GetParaAttArray()->GetAt(line->GetParaAttIndex()).GetAlignment() : -1;
    };
    const std::vector<std::pair<const char*, int>> expected{
        {"centred", 2}, {"loose", 2}, {"middle", 2}, {"own", 0}, {"after", 0}, {"side", 1}, {"boxed", 2}, {"plain", 0}};
    for (const auto& [text, align] : expected) {
        SCOPED_TRACE(text);
        EXPECT_EQ(alignment(doc, text), align);
    }
    QByteArray html;
    CZelDoc* again = SaveAndReopen(doc, QStringLiteral("aligned.html"), &html);
    ASSERT_TRUE(again);
    for (const auto& [text, align] : expected) {
        SCOPED_TRACE(text);
        EXPECT_EQ(alignment(again, text), align) << html.toStdString();
    }
}

// The bookmark stands at the very start of each paragraph, in front of the place where the bullet
// goes. Both must be kept, and the last paragraph, with neither, must not gain a bullet from its
// neighbours.
TEST_F(HtmlRoundTrip, ListItemsAndParagraphsThatBeginWithABookmarkKeepBothBulletAndMark)
{
    CZelDoc* doc = Open("<body><ul><li><a name=\"first\"></a>one<li><a name=\"second\"></a>two</ul>"
                        "<ol><li><a name=\"third\"></a>three</ol>"
                        "<p><a name=\"fourth\"></a>plain</p><p>last</p></body>");
    ASSERT_TRUE(doc);
    // A paragraph's leading marks stand before its bullet text; they make no bullet of their own.
    const auto bulleted = [](CZelDoc* d, const char* text) {
        TCLine* l = BodyLineWith(d, QString::fromLatin1(text));
        return l && GetLineBullet(d, l, false) != nullptr;
    };
    const std::vector<std::tuple<const char*, const char*, bool>> items{
        {"first", "one", true}, {"second", "two", true}, {"third", "three", true}, {"fourth", "plain", false}};
    for (const auto& [mark, text, bullet] : items) {
        SCOPED_TRACE(text);
        EXPECT_EQ(TextAfterBookmark(doc, QString::fromLatin1(mark)).trimmed().toStdString(), text);
        EXPECT_EQ(bulleted(doc, text), bullet);
    }
    EXPECT_FALSE(bulleted(doc, "last"));
    TCLine* plain = BodyLineWith(doc, QStringLiteral("plain"));
    ASSERT_TRUE(plain);
    // The two nodes in front of the text are the start and the end of the bookmark. They count as
    // part of the prefix although the paragraph has no bullet.
    EXPECT_EQ(CountBulletPrefixNodes(plain), 2);

    // A bullet given to the paragraph later stands after its marks, which keep their text.
    TCZelOp* op = GetFirstViewEngine(doc);
    ASSERT_TRUE(op);
    // The bullet applies to the paragraph the caret is in, so the caret goes into the text behind
    // the marks before the command is given.
    op->GetCaret()->SetPosition(plain, 4, TCCaret::kText);
    op->ApplyDefaultBullet(1, 0);
    EXPECT_TRUE(bulleted(doc, "plain"));
    EXPECT_EQ(plain->GetCharNode(0)->kind, 1);
    // Nodes 0 and 1 are the bookmark's, so the first node of the bullet text is at index 2. The
    // bookmark still leads to its paragraph, whose text now ends with the word instead of
    // consisting of it.
    EXPECT_TRUE(IsNumberingNode(plain->GetCharNode(2)));
    EXPECT_TRUE(TextAfterBookmark(doc, QStringLiteral("fourth")).endsWith(QLatin1String("plain\n")));

    // Our own page writes each mark where it stood and the bullet text as text: the marks come
    // back in front of their texts, and the paragraph that had none gains no bullet.
    QByteArray html;
    CZelDoc* again = SaveAndReopen(doc, QStringLiteral("marked.html"), &html);
    ASSERT_TRUE(again);
    for (const auto& [mark, text, bullet] : items) {
        SCOPED_TRACE(text);
        // Only the end of the text is compared, as the bullet may have come back as characters
        // between the mark and the word.
        EXPECT_TRUE(TextAfterBookmark(again, QString::fromLatin1(mark)).trimmed().endsWith(QLatin1String(text))) << html.toStdString();
    }
    EXPECT_FALSE(bulleted(again, "last"));
}

// The shapes have widths of 50 to 80 pixels to tell them apart. One comes from a layer, one stands
// in the text, one has a text, and one has a text box with just a no-break space, which must be
// read as no text.
TEST_F(HtmlRoundTrip, AShapeWithoutTextGoesOutWithoutATextBoxAndComesBackWithoutText)
{
    CZelDoc* doc = Open("<body><p>text</p><div style=\"position:absolute;left:20px;top:40px;width:100px;height:50px\">"
                        "<v:rect style=\"width:50px;height:30px\" fillcolor=\"#ffff00\"></v:rect></div>"
                        "<p><v:rect style=\"width:60px;height:30px\" fillcolor=\"#ff00ff\"></v:rect>flowing</p>"
                        "<p><v:rect style=\"width:70px;height:30px\"><v:textbox><p>inside</p></v:textbox></v:rect></p>"
                        // Our earlier pages wrote a shape's empty paragraph as a text box of one blank.
                        "<p><v:rect style=\"width:80px;height:30px\"><v:textbox>\r\n<p align=\"center\"><font>&nbsp;</font></p>"
                        "</v:textbox></v:rect></p></body>");
    ASSERT_TRUE(doc);
    // Each shape's text by the shape's width in pixels: a shape has the one empty paragraph every
    // new shape is made with, or the text its text box brought.
    const auto texts = [](CZelDoc* d) {
        std::map<int, std::string> out;
        for (TCLine* l = d->GetFirstBodyLine(); l; l = l->GetOwner()->GetNextLine(l))
            for (int i = 0; l->GetNodes() && i < l->GetCharCount(); ++i)
                if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->kind == 3)
                    if (TCFrame* f = d->FindFrameById(int32_t(n->value)); f && dynamic_cast<TCTemplate*>(f->GetGrapAtt()))
                        out[f->m_rect.Width() / 15] = f->GetFirstLine() ? Dump(d, f->GetFirstLine()).toStdString() : "(none)";
        return out;
    };
    const std::map<int, std::string> expected{{50, "|"}, {60, "|"}, {70, "inside|"}, {80, "|"}};
    EXPECT_EQ(texts(doc), expected);

    // Only the shape with text is written with a text box, and twice round every shape comes back
    // as it went, the empty ones without a no-break space.
    QByteArray html;
    CZelDoc* again = SaveAndReopen(doc, QStringLiteral("shapes.html"), &html);
    ASSERT_TRUE(again);
    // One text box in the written page, for the one shape with text, shows that the empty
    // paragraph of the others is not written out.
    EXPECT_EQ(html.count("<v:textbox"), 1) << html.toStdString();
    EXPECT_EQ(texts(again), expected) << html.toStdString();
    // A second round starts from what was read back and not from the original. A blank or
    // paragraph added on each pass would show here even if the first pass seemed right.
    CZelDoc* third = SaveAndReopen(again, QStringLiteral("shapes2.html"), &html);
    ASSERT_TRUE(third);
    EXPECT_EQ(texts(third), expected) << html.toStdString();
}

// Items that are not closed, loose text after a list and a list inside an indented div each give a
// different way for a list to end. The paragraph that follows must look like the one before the
// list, in indents, number and bullet alike.
TEST_F(HtmlRoundTrip, TheTextAfterAListLosesTheItemsIndentsAndNumber)
{
    CZelDoc* doc = Open("<body><p>before</p><ul><li>apple<li>pear</ul><p>after</p><ol><li>first<li>second</ol>loose"
                        "<p>last</p><div style=\"margin-left:30px\">head<ul><li>inner</ul>tail</div><p>end</p></body>");
    ASSERT_TRUE(doc);
    struct Look {
        int left, first, value, bullet;
        bool operator==(const Look& o) const
        {
            return left == o.left && first == o.first && value == o.value && bullet == o.bullet;
        }
    };
    const auto look = [](CZelDoc* d, const char* text) {
        TCLine* l = BodyLineWith(d, QString::fromLatin1(text));
        // A paragraph that is missing gives -1 throughout. It then differs from the real one it is
        // compared with and does not pass as plain.
        if (!l)
            return Look{-1, -1, -1, -1};
        const TCParaAtt& a = d->GetParaAttArray()->GetAt(l->GetParaAttIndex());
        return Look{a.GetLeftIndent(), a.GetFirstIndent(), l->GetNumberingValue(), GetLineBullet(d, l, false) ? 1 : 0};
    };
    // Run on both documents, so the page read back is held to the same conditions as the first.
    // The expected look is taken from the paragraph before the lists and not from fixed numbers.
    // The items must differ from it, or the comparison would prove nothing.
    const auto check = [&](CZelDoc* d) {
        const Look plain = look(d, "before");
        EXPECT_EQ(plain.bullet, 0);
        EXPECT_GT(look(d, "apple").left, plain.left);
        EXPECT_EQ(look(d, "second").value, 2);
        for (const char* text : {"after", "loose", "last", "end"}) {
            SCOPED_TRACE(text);
            EXPECT_TRUE(look(d, text) == plain) << look(d, text).left << " " << look(d, text).first << " " << look(d, text).value << " " << look(d, text).bullet;
        }
        // A list in an indented block gives the text after it back the block's indent.
        const Look head = look(d, "head"), tail = look(d, "tail");
        // Inside the indented div the text after the list has to return to the div's indent and
        // not to the page's edge, so it is compared with the text before that list.
        EXPECT_GT(head.left, plain.left);
        EXPECT_TRUE(tail == head) << tail.left << " " << tail.first << " " << tail.value;
    };
    check(doc);
    QByteArray html;
    CZelDoc* again = SaveAndReopen(doc, QStringLiteral("lists.html"), &html);
    ASSERT_TRUE(again);
    // The number of the second item must be in the markup, so the search below for paragraphs
    // without one is not passed just because the writer leaves numbers out altogether.
    EXPECT_TRUE(html.contains("b:oo=2")) << html.toStdString();
    // The plain paragraphs are written with no number and no indent.
    for (const char* text : {"after", "last", "end"})
        EXPECT_FALSE(QRegularExpression(QStringLiteral("<p[^>]*(b:oo|margin-left)[^>]*>[^\\n]*%1").arg(QLatin1String(text)))
                         .match(QString::fromUtf8(html)).hasMatch()) << text << html.toStdString();
    check(again);
}
