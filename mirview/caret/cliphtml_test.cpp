#include "caret/cliphtml.h"

#include <QFile>
#include <QFileInfo>

#include "caret/caretedit_testdoc.h"
#include "caret/clipboardclip.h"
#include "caret/clipdata.h"
#include "model/framelist.h"
#include "model/modelhooks.h"
#include "table/table_testing.h"

TEST(ClipHtmlBlock, OffsetsPointAtTheHtmlAndTheFragment)
{
    const QByteArray file = QByteArray("\xEF\xBB\xBF", 3) + "<html><body class=\"x\">\r\n<p>a</p></body></html>";
    const QByteArray path(40, 'p');
    const QByteArray block = BuildHtmlClipboardBlock(file, path);
    ASSERT_FALSE(block.isEmpty());
    const auto value = [&](const char* name) { return block.mid(block.indexOf(name) + qsizetype(strlen(name)), 9).toLongLong(); };
    // The header is 169 bytes, then the path and CR LF: a 40-byte path puts the HTML at 211.
    EXPECT_EQ(block.indexOf("file:///") + 8, 169);
    EXPECT_EQ(value("StartHTML:"), 211);
    EXPECT_EQ(block.mid(211, 2), QByteArray("\r\n"));
    EXPECT_EQ(value("EndHTML:"), block.size() - 1);
    EXPECT_EQ(block.back(), '\0');
    const qsizetype from = value("StartFragment:"), to = value("EndFragment:");
    // The fragment starts after the body tag and the CR LF behind it, and ends at </body>.
    EXPECT_EQ(block.mid(from, to - from), QByteArray("<p>a</p>"));
    EXPECT_EQ(value("StartSelection:"), from);
    EXPECT_EQ(value("EndSelection:"), to);
    EXPECT_EQ(HtmlOfBlock(block), QByteArray("\r\n") + file.mid(3));
    // Short files and files without a body give nothing.
    EXPECT_TRUE(BuildHtmlClipboardBlock(QByteArray("\xEF\xBB\xBF", 3), path).isEmpty());
    EXPECT_TRUE(BuildHtmlClipboardBlock(QByteArray("\xEF\xBB\xBF<p>no body</p>", 17), path).isEmpty());
    EXPECT_TRUE(BuildHtmlClipboardBlock(QByteArray("\xEF\xBB\xBF<body>open", 14), path).isEmpty());
}

class ClipHtmlTest : public CaretEditTest {};

TEST_F(ClipHtmlTest, TheWriterWritesIntoAPrivateFolderThatGoesAfterwards)
{
    SetText(QStringLiteral("ab"));
    Caret().SetSelection(Body()->GetFirstLine(), 0, Body()->GetFirstLine(), 2);
    TCClipData clip;
    ASSERT_TRUE(clip.CopyTextSelection(Caret()));
    // No writer: no HTML.
    const auto keep = ClipServices().exportHtml;
    ClipServices().exportHtml = nullptr;
    EXPECT_TRUE(RenderHtmlFormat(clip, doc->GetZelOp()).isEmpty());
    QString written;
    bool registered = false;
    ClipServices().exportHtml = [&](TCClipData& c, TCZelOp&, const QString& path) {
        written = path;
        // While it writes, the clip is the one being written and the model's walks know it.
        registered = HtmlClip() == &c && ModelHooks().htmlClipWriting && ModelHooks().htmlClipWriting();
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(QByteArray("\xEF\xBB\xBF<html><body>") + c.RenderUnicodeText().toUtf8() + "</body></html>");
        return true;
    };
    const QByteArray block = RenderHtmlFormat(clip, doc->GetZelOp());
    ClipServices().exportHtml = keep;
    EXPECT_TRUE(registered);
    EXPECT_FALSE(HtmlClip());
    EXPECT_TRUE(block.contains("<body>ab</body>")) << block.toStdString();
    EXPECT_TRUE(QFileInfo(written).fileName() == QStringLiteral("zeltemp.htm"));
    EXPECT_TRUE(QFileInfo(written).dir().dirName().startsWith(QStringLiteral("mirview-clip-")));
    // The folder was the rendering's own and went with it.
    EXPECT_FALSE(QFileInfo::exists(written));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(written).path()));
}

// The pieces of a continued table are found by their anchors in the clip's text, not by the
// order of the clip's frames; a mark whose frame the clip lacks goes on the way.
TEST(ClipTablePieces, NeighboursAreTheTablesAnchoredBeside)
{
    InstallDocumentServices();
    CZelDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    TCClipData clip;
    clip.m_clipKind = TCClipData::kText;
    clip.m_anchoredFrames = std::make_unique<TCFrameList>();
    std::vector<CTable*> pieces;
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<TCFrame> frame = tabletest::MakeTableFrame(doc, nullptr, 1, 1, 0, 0, 1000, 400);
        frame->m_id = 11 + i;
        pieces.push_back(TableOfFrame(frame.get()));
        pieces.back()->m_tableId = 5;
        // Listed last piece first.
        clip.m_anchoredFrames->AddFrame(frame.release(), TCFrame::kNoZOrder);
    }
    const auto mark = [](int32_t id) { return MakeCharNode(uint32_t(id), 0, 3); };
    clip.m_text = std::make_unique<TCLineList>();
    auto* first = new TCLine;
    // [11][stray 99]  /  [12] ¶  /  x [13] ¶
    first->EnsureNodes()->Add(mark(11));
    first->GetNodes()->Add(mark(99));
    auto* second = new TCLine;
    second->EnsureNodes()->Add(mark(12));
    second->GetNodes()->Add(MakeCharNode(10, 0, 0));
    auto* third = new TCLine;
    third->EnsureNodes()->InsertText(QStringLiteral("x"), 0, 0);
    third->GetNodes()->Add(mark(13));
    third->GetNodes()->Add(MakeCharNode(10, 0, 0));
    clip.m_text->AddTail(first);
    clip.m_text->AddTail(second);
    clip.m_text->AddTail(third);

    // Finding the second piece's anchor passes the stray mark, which goes.
    EXPECT_EQ(TCClipDataTablePiece(clip, pieces[1], false), pieces[0]);
    EXPECT_EQ(first->GetCharCount(), 1) << "the stray mark goes";
    EXPECT_EQ(TCClipDataTablePiece(clip, pieces[0], true), pieces[1]);
    EXPECT_EQ(TCClipDataTablePiece(clip, pieces[0], false), nullptr);
    // Text stands between the second and the third table: they are not one table's pieces.
    EXPECT_EQ(TCClipDataTablePiece(clip, pieces[1], true), nullptr);
    EXPECT_EQ(TCClipDataTablePiece(clip, pieces[2], false), nullptr);
    // Another table id beside it is not a piece either.
    pieces[1]->m_tableId = 6;
    EXPECT_EQ(TCClipDataTablePiece(clip, pieces[0], true), nullptr);
}

// A table inside a split cell continues in the cell's next piece: the walk goes on from the end
// of the first piece's text into the text of the next piece of that cell.
TEST(ClipTablePieces, TheWalkCrossesIntoTheNextPieceOfASplitCell)
{
    InstallDocumentServices();
    CZelDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    TCClipData clip;
    clip.m_clipKind = TCClipData::kText;
    clip.m_anchoredFrames = std::make_unique<TCFrameList>();
    const auto add = [&](int32_t id, int32_t tableId) {
        std::unique_ptr<TCFrame> frame = tabletest::MakeTableFrame(doc, nullptr, 1, 1, 0, 0, 1000, 400);
        frame->m_id = id;
        CTable* table = TableOfFrame(frame.get());
        table->m_tableId = tableId;
        clip.m_anchoredFrames->AddFrame(frame.release(), TCFrame::kNoZOrder);
        return table;
    };
    const auto mark = [](int32_t id) { return MakeCharNode(uint32_t(id), 0, 3); };
    // The outer table's two pieces stand side by side in the text.
    CTable* outerFirst = add(21, 7);
    CTable* outerLast = add(22, 7);
    clip.m_text = std::make_unique<TCLineList>();
    auto* line = new TCLine;
    line->EnsureNodes()->Add(mark(21));
    line->GetNodes()->Add(mark(22));
    clip.m_text->AddTail(line);
    // Their cell is cut: the first piece's text ends with an inner table's first piece, the last
    // piece's text starts with its second.
    TCTableCell* cut = outerFirst->GetFirstCell();
    TCTableCell* rest = outerLast->GetFirstCell();
    cut->SetPieceState(TCTableCell::kFirstPiece);
    rest->SetPieceState(TCTableCell::kLastPiece);
    cut->GetFrame()->m_ownerFrameId = rest->GetFrame()->m_ownerFrameId = cut->GetFrame()->m_id;
    CTable* innerFirst = add(31, 9);
    CTable* innerLast = add(32, 9);
    TCLine* cutText = cut->GetFrame()->GetFirstLine();
    cutText->GetNodes()->RemoveAt(cutText->GetCharCount() - 1); // the paragraph goes on
    cutText->GetNodes()->Add(mark(31));
    rest->GetFrame()->GetFirstLine()->GetNodes()->InsertAt(0, mark(32));

    EXPECT_EQ(ClipCellPiece(clip, cut, true), rest);
    EXPECT_EQ(ClipCellPiece(clip, rest, false), cut);
    EXPECT_EQ(GetNextLineAcrossPieces(clip, cutText), rest->GetFrame()->GetFirstLine());
    EXPECT_EQ(TCClipDataTablePiece(clip, innerFirst, true), innerLast);
    EXPECT_EQ(TCClipDataTablePiece(clip, innerLast, false), innerFirst);
}
