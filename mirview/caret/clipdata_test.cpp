/*
 * Checks that a clip copied from a document, or assembled by hand, renders the right text and
 * pictures, survives a write and read of its private format, and takes over another clip's parts.
 * The fixture tests put text in a document, select a range with the caret and copy it; the others
 * set m_clipKind and fill the parts that kind uses. Frames and bookmark marks sit in a line as
 * nodes whose value is an id, so offsets and indexes count nodes rather than visible characters.
 * The format tests compare bytes as well as text, because a second write shows losses that the
 * text would hide.
 */
#include "caret/clipdata.h"

#include <QByteArray>

#include "app/satellite_testing.h"
#include "caret/caretedit_testdoc.h"
#include "caret/clip_testing.h"
#include "caret/clipboardclip.h"
#include "caret/selectionset.h"
#include "fields/bookmark.h"
#include "framework/exceptions.h"
#include "framework/strings.h"
#include "layout/framecopies.h"
#include "model/framelist.h"
#include "model/pagearray.h"
#include "model/style.h"
#include "model/typeset.h"
#include "pictures/imgobj.h"
#include "pictures/imgstack.h"
#include "pictures/pageimages_testdoc.h"
#include "framework/records.h"
#include "table/table_testing.h"

namespace {

// The clip's text as the renderings give it, with CR, LF and TAB spelled out.
std::string Spelled(const QString& text)
{
    // Each UTF-16 unit is converted on its own, so a surrogate pair would not survive; the texts
    // compared through this helper are plain ASCII.
    std::string out;
    for (QChar c : text) {
        if (c == QChar(13))
            out += "<CR>";
        else if (c == QChar(10))
            out += "<LF>";
        else if (c == QChar(9))
            out += "<TAB>";
        else
            out += QString(c).toStdString();
    }
    return out;
}

// One line of nodes for a hand-made clip, ended by a paragraph end.
TCLine* NodeLine(std::initializer_list<TCCharNode> nodes)
{
    // The caller gets a bare pointer and has to pass it on to a line list; the tests here give it
    // straight to AddTail.
    auto* line = new TCLine;
    TCCharNodeArray* array = line->EnsureNodes();
    for (const TCCharNode& n : nodes)
        array->Add(n);
    // The paragraph end is an ordinary kind 0 node with value 10. The renderings turn it into CR
    // LF, so a line made here ends a row of text without the caller asking for it.
    array->Add(MakeCharNode(10, 0, 0));
    line->SetLineFlag(1, 1);
    line->SetLineFlag(6, 3);
    return line;
}

// MakeCharNode takes the value, the attribute index, the kind and, where given, the flags. Kind 0
// is what the clip rules count as text.
TCCharNode Char(char16_t c) { return MakeCharNode(c, 0, 0); }

} // namespace

// Offsets given to CopyRange count a paragraph end as one position, and the end offset is
// exclusive: for "first", 0 to 5 leaves the paragraph end out and 0 to 6 would take it in.
class ClipCopyTest : public CaretEditTest {
protected:
    // Selects from one text offset to another and copies the block into a new clip.
    std::unique_ptr<TCClipData> CopyRange(int from, int to)
    {
        // There is one caret, and the second PlaceAt moves it, so the anchor's line and index have
        // to be saved in between.
        PlaceAt(from);
        TCLine* anchor = Caret().m_line;
        const int anchorIndex = Caret().m_index;
        PlaceAt(to);
        Caret().SetSelection(anchor, anchorIndex, Caret().m_line, Caret().m_index);
        auto clip = std::make_unique<TCClipData>();
        // An ASSERT cannot be used in a function that returns a value, so a failed copy is
        // recorded here and the clip is still returned to the test.
        EXPECT_TRUE(clip->CopyTextSelection(Caret()));
        return clip;
    }
};

TEST_F(ClipCopyTest, LineBreakAndParagraphEndRenderAsCrLf)
{
    // Character 11 is the line break. The positions are a 0, b 1, break 2, c 3 and paragraph end
    // 4, so the range 0 to 5 takes the paragraph end too and the text closes with a second CR LF.
    SetText(QStringLiteral("ab") + QChar(11) + QStringLiteral("c"));
    std::unique_ptr<TCClipData> clip = CopyRange(0, 5);
    EXPECT_EQ(clip->m_clipKind, TCClipData::kText);
    EXPECT_EQ(Spelled(clip->RenderUnicodeText()), "ab<CR><LF>c<CR><LF>");
    // The code-page rendering ends with its 0 byte.
    EXPECT_EQ(clip->RenderAnsiText(), QByteArray("ab\r\nc\r\n", 8));
    // The serial ties the clip to the document it was copied from; appending a clip from another
    // document replaces it with -1.
    EXPECT_EQ(clip->m_sourceSerial, doc->GetSerial());
    // Nothing else was referred to: no parts for them.
    EXPECT_FALSE(clip->m_anchoredFrames);
    EXPECT_FALSE(clip->m_fields);
    EXPECT_FALSE(clip->m_bookmarks);
    EXPECT_FALSE(clip->m_footnoteLines);
    ASSERT_TRUE(clip->m_paraAtts && clip->m_textAtts && clip->m_styles && clip->m_fonts);
    // The text attribute table is copied whole, not cut down to the entries the range uses.
    EXPECT_EQ(clip->m_textAtts->GetCount(), doc->GetTextAttArray()->GetCount());
}

TEST_F(ClipCopyTest, HangulTextGoesToTheKoreanCodePage)
{
    SetText(QStringLiteral("한글"));
    std::unique_ptr<TCClipData> clip = CopyRange(0, 3);
    // Two bytes for each syllable, CR LF and the closing 0 byte make 4 + 2 + 1 = 7. The length is
    // given so that the literal's own terminator is compared as that last byte.
    EXPECT_EQ(clip->RenderAnsiText(), QByteArray("\xC7\xD1\xB1\xDB\r\n", 7));
    EXPECT_EQ(clip->RenderUnicodeText(), QStringLiteral("한글\r\n"));
}

TEST_F(ClipCopyTest, BookmarkTravelsOnlyWithBothMarks)
{
    SetText(QStringLiteral("abcdef"));
    TCBkMkArray& marks = doc->GetTypesetInfo()->GetBookmarks();
    TCBookmark* whole = marks.AddBookmark(QStringLiteral("whole"));
    TCBookmark* open = marks.AddBookmark(QStringLiteral("open"));
    TCCharNodeArray* nodes = Body()->GetFirstLine()->GetNodes();
    // a [whole b whole] c [open d e f ¶ open]
    nodes->InsertAt(1, MakeCharNode(whole->m_id, m_att, 1, 1));
    // Each index counts the marks inserted before it. The nodes end up as a 0, start 1, b 2, end
    // 3, c 4, start 5, d 6, e 7, f 8, and the end mark of "open" at 9.
    nodes->InsertAt(3, MakeCharNode(whole->m_id, m_att, 1, 2));
    nodes->InsertAt(5, MakeCharNode(open->m_id, m_att, 1, 1));
    nodes->InsertAt(9, MakeCharNode(open->m_id, m_att, 1, 2));
    Body()->GetFirstLine()->SetLineFlag(1, 1);
    // Offsets 0 to 8 take nodes 0 to 7: both marks of "whole", but only the start of "open", whose
    // end mark at node 9 stays outside.
    std::unique_ptr<TCClipData> clip = CopyRange(0, 8);
    ASSERT_TRUE(clip->m_bookmarks);
    ASSERT_EQ(clip->m_bookmarks->GetSize(), 1);
    EXPECT_EQ(clip->m_bookmarks->GetAt(0)->m_name, QStringLiteral("whole"));
    // The open start mark stays in the copied text (a paste drops it).
    int starts = 0;
    for (TCLine* l = clip->m_text->GetFirst(); l; l = clip->m_text->GetNext(l))
        for (int i = 0; i < l->GetCharCount(); ++i)
            starts += l->GetCharNode(uint16_t(i))->kind == 1 && l->GetCharNode(uint16_t(i))->flags == 1;
    // Both start marks are in the copied nodes, though only one bookmark is in the clip's table.
    // Code that walks the text must therefore expect a mark whose id the table does not know.
    EXPECT_EQ(starts, 2);
    // Marks are not text.
    EXPECT_EQ(Spelled(clip->RenderUnicodeText()), "abcde");
}

TEST(ClipRender, MarksFramesAndTablesInText)
{
    // No fixture prepares the document here, so the services are installed before the first
    // CZelDoc is made.
    InstallDocumentServices();
    CZelDoc doc;
    TCClipData clip;
    clip.m_clipKind = TCClipData::kText;
    clip.m_anchoredFrames = std::make_unique<TCFrameList>();
    auto* picture = new TCFrame;
    picture->m_type = TCFrame::kRectangle;
    // A kind 3 node finds its frame by this id. The text below refers to 40 and 41, which are in
    // the list, and to 99, which is not.
    picture->m_id = 40;
    clip.m_anchoredFrames->AddFrame(picture, 0);
    std::unique_ptr<TCFrame> table = tabletest::MakeTableFrame(doc, nullptr, 2, 2, 0, 0, 1000, 500,
                                                               {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    table->m_id = 41;
    clip.m_anchoredFrames->AddFrame(table.release(), 1);
    clip.m_text = std::make_unique<TCLineList>();
    // x, field (start, result "r", end), footnote reference, a picture, an unknown frame, y.
    clip.m_text->AddTail(NodeLine({Char(u'x'), MakeCharNode(7, 0, 4, 1), MakeCharNode(u'r', 0, 4, 4), MakeCharNode(7, 0, 4, 2),
                                   MakeCharNode(0x00010001, 0, 2, 1), MakeCharNode(40, 0, 3), MakeCharNode(99, 0, 3), Char(u'y')}));
    // A table alone in its paragraph: its row end stands for the paragraph's.
    clip.m_text->AddTail(NodeLine({MakeCharNode(41, 0, 3)}));
    // The field's start and end marks give nothing, while its result "r" has kind 4 with flag 4
    // and counts as text. The footnote reference, the picture and the unknown frame together leave
    // a single space.
    EXPECT_EQ(Spelled(clip.RenderUnicodeText()), "xr y<CR><LF>a<TAB>b<CR><LF>c<TAB>d<CR><LF>");

    // The same table as a table-cells clip.
    TCClipData cells;
    // A table-cells clip keeps its table in m_objects and has no lines, so the table rendering
    // starts from the frame and not from a node in the text.
    cells.m_clipKind = TCClipData::kTableCells;
    cells.m_objects = std::make_unique<TCFrameList>();
    cells.m_objects->AddFrame(tabletest::MakeTableFrame(doc, nullptr, 2, 2, 0, 0, 1000, 500,
                                                         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")})
                                  .release(),
                              0);
    EXPECT_EQ(Spelled(cells.RenderTableUnicodeText()), "a<TAB>b<CR><LF>c<TAB>d<CR><LF>");
    // Each row is 5 bytes, two cells, a TAB and CR LF, so two rows and the closing 0 byte make 11.
    EXPECT_EQ(cells.RenderTableAnsiText(), QByteArray("a\tb\r\nc\td\r\n", 11));
    // Text renderings ask for their own kinds.
    EXPECT_TRUE(cells.RenderUnicodeText().isEmpty());
    EXPECT_TRUE(clip.RenderTableUnicodeText().isEmpty());
    // Only four letters of text, yet large: holding objects is enough, whatever the text length.
    EXPECT_TRUE(cells.IsLarge());
}

// The limit itself is still small: 100,000 characters are not large, one more is.
TEST(ClipData, LargeFromOneHundredThousandAndOneCharacters)
{
    for (const auto& [count, large] : {std::pair {100000, false}, std::pair {100001, true}}) {
        SCOPED_TRACE(count);
        TCClipData clip;
        clip.m_clipKind = TCClipData::kText;
        clip.m_text = std::make_unique<TCLineList>();
        int left = count;
        while (left > 0) {
            auto* line = new TCLine;
            // The text is spread over lines of at most 1000 characters, so the length has to be
            // summed along the chain: 100001 makes 100 full lines and one of a single character.
            // The lines get no paragraph end, which keeps the total exactly at count.
            const int n = std::min(left, 1000);
            line->EnsureNodes()->InsertText(QString(n, QLatin1Char('x')), 0, 0);
            clip.m_text->AddTail(line);
            left -= n;
        }
        EXPECT_EQ(clip.TextLength(), count);
        EXPECT_EQ(clip.IsLarge(), large);
    }
}

// A suite name of its own for the format tests, with CopyRange and the document setup inherited
// unchanged.
class ClipFormatTest : public ClipCopyTest {};

TEST_F(ClipFormatTest, PrivateFormatRoundTripsToTheSameBytes)
{
    // The range 2 to 20 starts and ends inside a paragraph: it takes "rst", the whole second
    // paragraph and "th", so the archive holds partial paragraphs as well as a complete one.
    SetText(QStringLiteral("first\nsecond line\nthird"));
    std::unique_ptr<TCClipData> clip = CopyRange(2, 20);
    const QByteArray bytes = WriteClipBytes(*clip);
    // Kind, then the first part names its class in full.
    ASSERT_GT(bytes.size(), 24);
    EXPECT_EQ(uint8_t(bytes[0]), TCClipData::kText);
    // The class name fills bytes 9 to 22, within the size asserted above. These offsets are part
    // of the format, and a change that shifts them makes clips from other running copies of the
    // program unreadable.
    EXPECT_EQ(bytes.mid(1, 2), QByteArray("\xFF\xFF", 2));
    EXPECT_EQ(bytes.mid(9, 14), QByteArray("TCParaAttArray"));
    QString error;
    std::unique_ptr<TCClipData> read = ReadClipBytes(bytes, doc.get(), &error);
    ASSERT_TRUE(read) << error.toStdString();
    EXPECT_EQ(read->m_clipKind, TCClipData::kText);
    EXPECT_EQ(read->RenderUnicodeText(), clip->RenderUnicodeText());
    // Writing the clip just read must give identical bytes, so a value that the reader drops or
    // changes fails here even when the rendered text is the same.
    EXPECT_EQ(WriteClipBytes(*read), bytes);
}

TEST_F(ClipFormatTest, DamagedClipsFailWithTheArchiveMessage)
{
    // The expected message is compared in English, so these strings have to stay in force until
    // the last case has been read.
    ScopedEnglishStrings strings;
    SetText(QStringLiteral("some text"));
    std::unique_ptr<TCClipData> clip = CopyRange(0, 9);
    const QByteArray bytes = WriteClipBytes(*clip);
    QByteArray wrongClass = bytes;
    wrongClass[9 + 2] = 'X'; // "TCParaAttArray" becomes "TCXaraAttArray"
    QByteArray unknownKindTail = bytes;
    unknownKindTail[0] = char(7); // a kind without lines leaves the lines unread
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"kind only", bytes.left(1)},
        {"cut in a part", bytes.left(bytes.size() / 2)},
        {"cut before the option words", bytes.left(bytes.size() - 4)},
        {"wrong class", wrongClass},
        {"trailing bytes", bytes + QByteArray("x")},
        {"parts the kind does not have", unknownKindTail},
    };
    // Input that is too short and input that is too long fail alike, with no clip returned. The
    // last two cases show that the reader must use up the archive: one extra byte fails, and so do
    // the lines left unread once the kind byte says 7.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(ReadClipBytes(c.bytes, doc.get(), &error));
        EXPECT_EQ(error, QStringLiteral("Unexpected file format."));
    }
}

TEST_F(ClipCopyTest, SelectedObjectsRenderAsPicturesOfThemselves)
{
    SetText(QStringLiteral("x"));
    TCImgStack& store = *doc->GetImgStack();
    // The picture data goes into the document's store first, and the object refers to it by the
    // key that AddImageData returns. The value 0x0000FF comes out as red below, so SolidDib takes
    // red in the low byte.
    auto* picture = new TCImgObj(QString(), &store, store.AddImageData(QString(), pagetest::SolidDib(8, 8, 0x0000FF), true), true);
    picture->m_id = doc->NewFrameId();
    // The sides are 2880 - 1440 = 1440 units, one inch, which is 96 pixels. With the margins the
    // bitmap is 96 + 4 = 100 wide and 96 + 5 = 101 high.
    picture->SetFrameRect({1440, 1440, 2880, 2880}, true);
    picture->SetPage(doc->GetBodyPages()->GetAt(0), 0);
    doc->GetAnchoredFrameList()->AddFrame(picture, TCFrame::kNoZOrder);
    doc->m_selection->AddTail(picture);
    TCClipData clip;
    ASSERT_TRUE(clip.CopyObjectSelection(*doc));
    // The selection is emptied before anything is rendered, so the pictures below can only come
    // from the copies the clip holds.
    doc->m_selection->RemoveAll(false);
    EXPECT_EQ(clip.m_clipKind, TCClipData::kObjects);
    EXPECT_TRUE(clip.IsLarge());
    EXPECT_TRUE(clip.RenderUnicodeText().isEmpty());
    // One inch at 96 dots per inch, grown by 2 + 2 across and 3 + 2 down; the picture's red
    // fills its middle, the margin stays white.
    const QImage bitmap = clip.RenderBitmap(*doc);
    ASSERT_EQ(bitmap.size(), QSize(100, 101));
    EXPECT_EQ(bitmap.pixelColor(50, 50), QColor(255, 0, 0));
    EXPECT_EQ(bitmap.pixelColor(0, 0), QColor(255, 255, 255));
    const QByteArray bmp = clip.RenderDib(*doc);
    // A BMP file starts with a 14-byte file header and a 40-byte info header; more than 54 bytes
    // means there is pixel data behind them.
    ASSERT_GT(bmp.size(), 54);
    EXPECT_EQ(bmp.left(2), QByteArray("BM"));
    // The file header stores the size of the whole file at byte 2, and it has to match the array
    // handed out.
    EXPECT_EQ(fw::GetU32(reinterpret_cast<const uint8_t*>(bmp.constData()) + 2), uint32_t(bmp.size()));
    const QImage read = QImage::fromData(bmp, "BMP");
    ASSERT_EQ(read.size(), QSize(100, 101));
    EXPECT_EQ(read.pixelColor(50, 50), QColor(255, 0, 0));
    const QByteArray emf = clip.RenderEnhMetafile(*doc);
    ASSERT_GT(emf.size(), 100);
    // The enhanced metafile header carries its signature at byte 40.
    EXPECT_EQ(fw::GetU32(reinterpret_cast<const uint8_t*>(emf.constData()) + 40), 0x464D4520u);
    // The picture lives in the clip's own store.
    EXPECT_EQ(clip.m_imageStore->GetSize(), 1);
}

TEST_F(ClipCopyTest, ATableInTheCopiedTextRendersRowByRow)
{
    SetText(QStringLiteral("x\ny"));
    std::unique_ptr<TCFrame> table = tabletest::MakeTableFrame(*doc, doc->GetBodyPages()->GetAt(0), 2, 2, 1440, 1440, 1000, 500,
                                                               {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    TCFrame* frame = table.release();
    doc->GetAnchoredFrameList()->AddFrame(frame, TCFrame::kNoZOrder);
    // x, the table alone in its own paragraph, y.
    TCLine* second = Next(Body()->GetFirstLine());
    ASSERT_TRUE(second);
    second->GetNodes()->InsertAt(0, MakeCharNode(uint32_t(frame->m_id), m_att, 3));
    // With its own paragraph end behind it the table stands alone in a paragraph, and "y" begins
    // the next one, although all of them are nodes of the same line object.
    second->GetNodes()->InsertAt(1, MakeCharNode(10, m_att, 0));
    second->SetLineFlag(1, 1);
    PlaceAt(0);
    TCLine* anchor = Caret().m_line;
    TCLine* last = second;
    // The second line now holds the table, a paragraph end, y and a paragraph end. Stopping at the
    // last index, 3, leaves out the final paragraph end, so the expected text stops at "y" without
    // CR LF.
    Caret().SetSelection(anchor, 0, last, last->GetCharCount() - 1);
    TCClipData clip;
    ASSERT_TRUE(clip.CopyTextSelection(Caret()));
    ASSERT_TRUE(clip.m_anchoredFrames);
    ASSERT_EQ(clip.m_anchoredFrames->GetCount(), 1);
    EXPECT_EQ(clip.m_anchoredFrames->GetFirst()->m_type, TCFrame::kTable);
    EXPECT_EQ(Spelled(clip.RenderUnicodeText()), "x<CR><LF>a<TAB>b<CR><LF>c<TAB>d<CR><LF>y");
}

TEST_F(ClipFormatTest, FramesTablesAndPicturesRoundTripAndOtherKindsReadTheirParts)
{
    SetText(QStringLiteral("x\ny"));
    std::unique_ptr<TCFrame> table = tabletest::MakeTableFrame(*doc, doc->GetBodyPages()->GetAt(0), 1, 2, 1440, 1440, 1000, 500,
                                                               {QStringLiteral("a"), QStringLiteral("b")});
    TCFrame* frame = table.release();
    doc->GetAnchoredFrameList()->AddFrame(frame, TCFrame::kNoZOrder);
    TCImgStack& store = *doc->GetImgStack();
    auto* picture = new TCImgObj(QString(), &store, store.AddImageData(QString(), pagetest::SolidDib(4, 4, 0x00FF00), true), true);
    picture->m_id = doc->NewFrameId();
    picture->SetFrameRect({0, 0, 720, 720}, true);
    doc->GetAnchoredFrameList()->AddFrame(picture, TCFrame::kNoZOrder);
    TCLine* second = Next(Body()->GetFirstLine());
    second->GetNodes()->InsertAt(0, MakeCharNode(uint32_t(frame->m_id), m_att, 3));
    second->GetNodes()->InsertAt(1, MakeCharNode(uint32_t(picture->m_id), m_att, 3));
    second->SetLineFlag(1, 1);
    // x is at 0, its paragraph end at 1, the table at 2, the picture at 3 and y at 4, so both
    // frames lie inside the range.
    std::unique_ptr<TCClipData> clip = CopyRange(0, 5);
    ASSERT_TRUE(clip->m_anchoredFrames);
    ASSERT_EQ(clip->m_anchoredFrames->GetCount(), 2);
    const QByteArray bytes = WriteClipBytes(*clip);
    QString error;
    std::unique_ptr<TCClipData> read = ReadClipBytes(bytes, doc.get(), &error);
    ASSERT_TRUE(read) << error.toStdString();
    // The dump compares the parts of the two clips, which the rendered text alone would not cover.
    EXPECT_EQ(cliptest::Dump(*read), cliptest::Dump(*clip));
    EXPECT_EQ(read->RenderUnicodeText(), clip->RenderUnicodeText());
    EXPECT_EQ(WriteClipBytes(*read), bytes);
    // The picture's data travels inside the archive and lands in the store of the clip that was
    // read.
    ASSERT_EQ(read->m_imageStore->GetSize(), 1);

    // A pages clip from another program reads its pages; a dragged frame's text clip reads no
    // part of its own kind.
    TCClipData pages;
    pages.m_clipKind = TCClipData::kPages;
    pages.m_pages = std::make_unique<TCPageArray>(doc.get());
    // The new array is emptied first, so the copied page is its only one and the count read back
    // is 1.
    pages.m_pages->DeleteAllPages();
    pages.m_pages->InsertPage(0, CopyPageForClip(doc.get(), doc->GetBodyPages()->GetAt(0), &pages, 1));
    const QByteArray pageBytes = WriteClipBytes(pages);
    std::unique_ptr<TCClipData> readPages = ReadClipBytes(pageBytes, doc.get(), &error);
    ASSERT_TRUE(readPages) << error.toStdString();
    ASSERT_TRUE(readPages->m_pages);
    EXPECT_EQ(readPages->m_pageCount, 1);
    // A page points back to the array that holds it. After reading, that must be the new clip's
    // array, not the document's or the written clip's.
    EXPECT_EQ(readPages->m_pages->GetAt(0)->GetOwner(), readPages->m_pages.get());
    TCClipData dragged;
    dragged.m_clipKind = TCClipData::kDraggedFrameText;
    // The list is set on purpose. Unread lines would make reading fail, as the damaged clips show,
    // so a successful read means that the writer leaves them out for this kind as well.
    dragged.m_text = std::make_unique<TCLineList>();
    std::unique_ptr<TCClipData> readDragged = ReadClipBytes(WriteClipBytes(dragged), doc.get(), &error);
    ASSERT_TRUE(readDragged);
    EXPECT_FALSE(readDragged->m_text);
}

TEST_F(ClipCopyTest, AppendingAClipOfAnotherDocumentCarriesItsStylesByName)
{
    SetText(QStringLiteral("first"));
    std::unique_ptr<TCClipData> clip = CopyRange(0, 5);
    // A clip of another document whose line has a style this one lacks.
    CZelDoc other;
    ASSERT_TRUE(other.OnNewDocument());
    TCStyleAtt quote;
    quote.m_name = QStringLiteral("Appended quote");
    // This id counts in the other document's style table. The same number may mean another style,
    // or none, in the clip appended to, which is why styles are matched by name.
    const uint16_t quoteId = other.GetStyleAttArray()->AddStyle(quote);
    ASSERT_NE(quoteId, 0);
    TCClipData more;
    more.m_clipKind = TCClipData::kText;
    // The appended clip needs its own copies of the tables: its lines hold only ids and indexes,
    // and AppendClip has to look up what they mean.
    more.CopyDocumentAttributes(other);
    more.m_sourceSerial = other.GetSerial();
    more.m_text = std::make_unique<TCLineList>();
    auto* line = new TCLine;
    line->EnsureNodes()->InsertText(QStringLiteral("more"), 0, 0);
    line->SetStyleNumber(quoteId);
    more.m_text->AddTail(line);
    ASSERT_TRUE(clip->AppendClip(more));
    const TCStyleAtt* carried = clip->m_styles->FindByName(QStringLiteral("Appended quote"));
    ASSERT_TRUE(carried);
    // The line must carry the id the style has in this clip's table, not the number it came with.
    EXPECT_EQ(clip->m_text->GetLast()->GetStyleNumber(), carried->m_id);
    // Neither piece holds a paragraph end, so the appended text continues the same line of output.
    EXPECT_EQ(Spelled(clip->RenderUnicodeText()), "firstmore");
    // Two sources: the clip no longer stands for one document.
    EXPECT_EQ(clip->m_sourceSerial, -1);
}

TEST_F(ClipCopyTest, AppendedFramesTakeThisClipsAttributesAndPictureStore)
{
    SetText(QStringLiteral("first"));
    std::unique_ptr<TCClipData> clip = CopyRange(0, 5);
    // A clip of another document: a text box whose text has a face of its own, and a picture in
    // that clip's store.
    CZelDoc other;
    ASSERT_TRUE(other.OnNewDocument());
    TCFontEntry entry;
    TCLogFont lf;
    lf.SetFaceName(QStringLiteral("Appended Face"));
    entry.SetLogFont(lf);
    TCTextAtt att = *other.GetDefaultTextAtt();
    // The face is an index into the other document's fonts and otherAtt an index into its text
    // attributes, so the box's text can be carried over only by translating both.
    att.SetLatinFace(uint16_t(other.GetFontArray()->FindOrAddFont(entry)));
    const uint16_t otherAtt = other.GetTextAttArray()->FindOrAdd(att);
    TCClipData more;
    more.m_clipKind = TCClipData::kText;
    more.CopyDocumentAttributes(other);
    more.m_sourceSerial = other.GetSerial();
    more.m_text = std::make_unique<TCLineList>();
    more.m_text->AddTail(NodeLine({Char(u'm')}));
    more.m_imageStore = std::make_unique<TCImgStack>();
    more.m_anchoredFrames = std::make_unique<TCFrameList>();
    auto* box = new TCFrame;
    box->m_type = TCFrame::kTextBox;
    box->m_id = 7;
    box->EnsureLineList();
    box->GetLineList()->AddTail(NodeLine({MakeCharNode(u'b', otherAtt, 0)}));
    more.m_anchoredFrames->AddFrame(box, TCFrame::kNoZOrder);
    const int32_t key = more.m_imageStore->AddImageData(QString(), pagetest::SolidDib(2, 2, 0x00FF00), true);
    auto* picture = new TCImgObj(QString(), more.m_imageStore.get(), key, true);
    picture->m_id = 8;
    more.m_anchoredFrames->AddFrame(picture, TCFrame::kNoZOrder);

    // The argument is not const because appending takes picture references out of the other clip's
    // store, as the checks below show.
    ASSERT_TRUE(clip->AppendClip(more));
    ASSERT_TRUE(clip->m_anchoredFrames);
    // The frames can be looked up under their old ids 7 and 8, since this clip was copied from
    // plain text and had no frames to clash with.
    TCFrame* carriedBox = clip->m_anchoredFrames->FindFrameById(7);
    ASSERT_TRUE(carriedBox);
    // Follows the whole chain in this clip's tables: the node's attribute index gives the text
    // attribute, its Latin face gives the font entry, and that gives the name. An index left
    // untranslated would end at a different face.
    const TCTextAtt& carried = clip->m_textAtts->GetAtOrDefault(carriedBox->GetFirstLine()->GetCharNode(0)->attr);
    EXPECT_EQ(clip->m_fonts->GetAt(carried.GetLatinFace())->GetFaceName(), QStringLiteral("Appended Face"));
    auto* carriedPicture = dynamic_cast<TCImgObj*>(clip->m_anchoredFrames->FindFrameById(8));
    ASSERT_TRUE(carriedPicture);
    // The picture keeps a plain pointer to its store. If it still named the appended clip's store,
    // the reset below would leave it dangling.
    EXPECT_EQ(carriedPicture->GetImageStack(), clip->m_imageStore.get());
    ASSERT_TRUE(clip->m_imageStore->FindItem(carriedPicture->m_imageKey));
    // The reference went with the frame: one user here, none left in the appended clip's store.
    EXPECT_EQ(clip->m_imageStore->FindItem(carriedPicture->m_imageKey)->m_refs, 1);
    EXPECT_EQ(more.m_imageStore->GetSize(), 0);
    // The appended clip goes; the picture still reads from this clip's store.
    more.m_imageStore.reset();
    EXPECT_EQ(clip->m_imageStore->GetSize(), 1);
}
