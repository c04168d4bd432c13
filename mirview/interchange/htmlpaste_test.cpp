// HTML on the clipboard pasted through the view's paste command of the started program: bare
// HTML and the "HTML Format" form with its offsets go in at the caret, a fragment read inside a
// one-cell table goes in as text, a whole table as one table, and one undo gives the document's
// saved streams back.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include "automation/apphost_testing.h"
#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/zelop.h"
#include "fields/bookmark.h"
#include "caret/position.h"
#include "model/typeset.h"
#include "framework/clipboard.h"
#include "framework/prompt.h"
#include "interchange/htmlinsert.h"
#include "layout/reflow.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/style.h"
#include "model/textatt.h"
#include "table/cellline.h"
#include "table/table.h"
#include "model/frame.h"
#include "pictures/imgobj.h"
#include "undo/undo_testdoc.h"
#include "undo/undomanager.h"
#include "view/viewclip.h"
#include "view/zelview.h"
#include "tableedit/tablemanager.h"

using automationtest::AppHost;

namespace {

// The body's text: paragraph ends as '|', a table anchor as 'T'.
QString BodyText(CZelDoc* doc)
{
    QString s;
    for (TCLine* l = doc->GetFirstBodyLine(); l; l = l->GetOwner()->GetNextLine(l))
        for (int i = 0; l->GetNodes() && i < l->GetCharCount(); ++i) {
            // Every node of kind 3 counts as an anchor, so the placed layers and pictures in the
            // cases below also show as 'T'.
            const TCCharNode* n = l->GetCharNode(uint16_t(i));
            if (n->kind == 3)
                s += QLatin1Char('T');
            else if (n->IsText())
                s += n->TextCode() == 10 ? QChar('|') : QChar(n->TextCode());
        }
    return s;
}

// The "HTML Format" text: a header whose byte offsets name the page and the fragment in it.
QByteArray HtmlFormat(const QByteArray& before, const QByteArray& fragment, const QByteArray& after)
{
    // Each offset is padded to ten digits, which gives the header the same length whatever the
    // numbers are.
    const QByteArray pattern = "Version:0.9\r\nStartHTML:%1\r\nEndHTML:%2\r\nStartFragment:%3\r\nEndFragment:%4\r\n";
    const auto header = [&](qsizetype a, qsizetype b, qsizetype c, qsizetype d) {
        return QString::fromLatin1(pattern)
            .arg(a, 10, 10, QChar('0'))
            .arg(b, 10, 10, QChar('0'))
            .arg(c, 10, 10, QChar('0'))
            .arg(d, 10, 10, QChar('0'))
            .toLatin1();
    };
    // Formatted once with zeros just to measure it. Offsets count from the start of the clip, so
    // this length is part of each of them.
    const qsizetype h = header(0, 0, 0, 0).size();
    const QByteArray start = before + "<!--StartFragment-->";
    // For the first HTML Format case below, the header is 105 bytes, the text before the fragment
    // 15 and the marker 20, so the fragment starts at 140. Its 12 bytes end at 152, and 18 more
    // bytes put the end of the HTML at 170.
    return header(h, h + start.size() + fragment.size() + after.size(), h + start.size(), h + start.size() + fragment.size())
           + start + fragment + after;
}

// Gives each test a new document with two known lines, its view, and a saved copy of its streams.
// A test pastes through PasteAt and compares the body text; the undo helper then checks that a
// single undo leads back to the saved copy. That comparison relies on an empty undo history and on
// the frame counter noted at the start.
class HtmlPaste : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc = TheApp().NewDocument();
        ASSERT_NE(doc, nullptr);
        // The document hands out no view directly, so it is looked up among the listeners.
        for (fw::Document::Listener* listener : doc->GetListeners())
            if (auto* v = dynamic_cast<CZelView*>(listener))
                view = v;
        ASSERT_NE(view, nullptr);
        TCZelOp* op = view->GetZelOp();
        TCCaret* caret = op->GetCaret();
        caret->SetPosition(doc->GetFirstBodyLine(), 0, TCCaret::kText);
        const std::u16string text = u"Hello world\nSecond line";
        op->InsertImportedString(text.data(), int(text.size()), 0, 1, 0);
        // A whole relayout gives every page its (empty) wrap records: that is the state to come
        // back to, as a paste lays out the whole document again.
        doc->RelayoutAllPages(false);
        // Drops the steps of the typing above, so that the undo count in a test covers its pastes
        // alone.
        doc->m_undoManager->Clear();
        ASSERT_EQ(BodyText(doc), QStringLiteral("Hello world|Second line|"));
        // Noted after the set-up text is in, because Save has to run with this same counter value
        // after an undo.
        idsAtStart = doc->m_nextFrameId;
        saved = Save();
    }
    // The clipboard outlives the fixture, so a clip left there could reach the next test.
    void TearDown() override { QGuiApplication::clipboard()->clear(); }

    // Each save gets its own file name from the counter. The "Attribute" stream is taken out, so
    // the comparisons say nothing about it.
    undotest::Streams Save()
    {
        undotest::Streams s = undotest::SaveStreams(*doc, m_host.File(QStringLiteral("s%1.mrt").arg(++saves)));
        s.erase(QStringLiteral("Attribute"));
        return s;
    }
    // Pastes the clip with the caret after the first n characters of the body.
    void PasteAt(int n, const QByteArray& html, const QString& plain = QStringLiteral("plain"))
    {
        // The index counts within the first body line only, so n must not go past its end.
        view->GetCaret()->SetPosition(doc->GetFirstBodyLine(), n, TCCaret::kText);
        auto* data = new QMimeData;
        // Both formats are offered together; finding the plain text in the body afterwards shows
        // that the HTML was refused. The clipboard takes ownership of the data object.
        data->setData(QStringLiteral("text/html"), html);
        data->setText(plain);
        QGuiApplication::clipboard()->setMimeData(data);
        // Goes through the view's command instead of calling PasteHtmlClip, so the choice between
        // the clipboard formats is tested as well.
        view->OnCommand(57637);
    }
    void ExpectOneUndoGivesTheSavedDocument()
    {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(doc->m_undoManager->GetUndoCount(), 1);
        const int32_t ids = doc->m_nextFrameId;
        view->OnCommand(undo::kEditUndo);
        // The frame counter stays past the ids that undone frames keep for their redo.
        const int32_t counter = doc->m_nextFrameId;
        // The counter goes back to its starting value just for the save, so its growth cannot show
        // up as a difference between the streams.
        doc->m_nextFrameId = idsAtStart;
        const undotest::Streams undone = Save();
        doc->m_nextFrameId = counter;
        // Undo must not lower the counter, or new frames could get ids that a redo still needs.
        EXPECT_GE(counter, ids);
        EXPECT_TRUE(undone == saved) << undotest::Differences(saved, undone).toStdString() << BodyText(doc).toStdString();
        EXPECT_EQ(BodyText(doc), QStringLiteral("Hello world|Second line|"));
    }

    // Declared first, so it is built before the other members and destroyed after them.
    AppHost m_host;
    CZelDoc* doc = nullptr;
    CZelView* view = nullptr;
    undotest::Streams saved;
    int32_t idsAtStart = 0;
    int saves = 0;
};

// Runs each clip form against the same document and takes it back with one undo before the next,
// so a case that leaves something behind also disturbs those after it.
TEST_F(HtmlPaste, ClipsGoInAtTheCaretAndOneUndoRestoresTheDocument)
{
    // The length is passed explicitly for the mark; each character then follows with its low byte
    // first, which is the order FF FE announces.
    QByteArray utf16("\xFF\xFE", 2);
    for (QChar c : QStringLiteral("<b>rich</b>-"))
        utf16 += char(c.unicode() & 0xFF), utf16 += char(c.unicode() >> 8);
    // The caret stands after the six characters of "Hello ", so each clip lands before "world".
    // Two pasted paragraphs bring two '|' with them, and a table in the text flow is followed by
    // one. A floating table, a layer or a picture is anchored inside the line and adds only its
    // 'T'.
    const struct {
        const char* name;
        QByteArray clip;
        const char* expect;
        bool tableSelected = false;
        bool floatsRight = false;
    } rows[] = {
        {"bare HTML", "<b>rich</b>-", "Hello rich-world|Second line|"},
        {"HTML Format", HtmlFormat("<html><body><p>", "<b>rich</b>-", "</p></body></html>"), "Hello rich-world|Second line|"},
        {"UTF-16", utf16, "Hello rich-world|Second line|"},
        {"paragraphs", "<p>one</p><p>two</p>", "Hello one|two|world|Second line|"},
        {"one-cell table context", HtmlFormat("<table><tr><td>", "in cell", "</td></tr></table>"),
         "Hello in cellworld|Second line|"},
        {"whole table", "<table><tr><td>a</td><td>b</td></tr></table>", "Hello T|world|Second line|", true},
        {"a table and text", "<table><tr><td>a</td></tr></table>x", "Hello T|xworld|Second line|"},
        {"a placed layer and text", "<div style=\"position:absolute;left:10px;top:10px;width:50px\">box</div>x",
         "Hello Txworld|Second line|"},
        {"a layer the fragment was cut from", HtmlFormat("<div style=\"margin-left:40px;position:absolute\">", "in div", "</div>"),
         "Hello in divworld|Second line|"},
        {"a bookmark and form fields", "m<a name=\"mark\"></a>n<input type=checkbox><select><option>s</select>",
         "Hello mn\u00A8s  world|Second line|"},
        {"a table at the right and text", "<table align=right width=40><tr><td>a</td></tr></table>x",
         "Hello Txworld|Second line|", false, true},
        {"a picture at the right and text", "<img src=\"http://127.0.0.1:1/none.png\" align=right>x",
         "Hello Txworld|Second line|", false, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        PasteAt(6, r.clip);
        EXPECT_EQ(BodyText(doc).toStdString(), std::string(r.expect));
        TCSelectionSet* selection = view->GetZelOp()->GetSelection();
        ASSERT_TRUE(selection);
        // Only a clip that was a single table leaves something selected; a table with text after
        // it leaves the selection empty.
        if (r.tableSelected) {
            ASSERT_EQ(selection->GetCount(), 1);
            EXPECT_TRUE(dynamic_cast<CTable*>(selection->GetFirstFrame()->PeekContent())) << "the pasted table is selected";
        } else {
            EXPECT_EQ(selection->GetCount(), 0);
        }
        if (r.floatsRight) {
            // Where the text it went into puts it: floating at the right edge from its line's top.
            TCLine* line = doc->GetFirstBodyLine();
            // The value of the first anchor node in the line is the id of its frame.
            TCFrame* table = nullptr;
            for (int i = 0; !table && i < line->GetCharCount(); ++i)
                if (line->GetCharNode(uint16_t(i))->kind == 3)
                    table = doc->FindFrameById(int32_t(line->GetCharNode(uint16_t(i))->value));
            ASSERT_TRUE(table);
            EXPECT_TRUE(table->IsFloating());
            EXPECT_EQ(table->m_rect.right, line->GetFrame()->m_rect.right);
            // The line's Y minus its height gives its top. The tolerance of 30 is two pixels at
            // the 15 units per pixel that the layer width test uses.
            EXPECT_NEAR(table->m_rect.top, line->GetFrame()->m_rect.top + line->GetY() - line->GetHeight(), 30);
        }
        ExpectOneUndoGivesTheSavedDocument();
        // Also drops the redo step, so the next row again expects a count of exactly one.
        doc->m_undoManager->Clear();
    }
}

// Pastes twice into one document to check that character attributes stay with their own characters
// and that the second paste reuses the style the first one added.
TEST_F(HtmlPaste, PastedCharactersKeepTheirAttributesAndTheDefaultStyleIsMadeOnce)
{
    const int styles = doc->GetStyleAttArray()->GetSize();
    PasteAt(6, "<b>rich</b>-");
    // The five characters of "lean " go in front of the first paste, so its "rich" moves from 6 to
    // 11 and its hyphen from 10 to 15. The indices checked below are the moved ones.
    PasteAt(0, "<i>lean</i> ");
    EXPECT_EQ(BodyText(doc), QStringLiteral("lean Hello rich-world|Second line|"));
    // Two pastes, but only one style more than before.
    EXPECT_EQ(doc->GetStyleAttArray()->GetSize(), styles + 1);
    // A character node holds only an index; the attribute itself comes from the document's array.
    const auto attOf = [&](int index) {
        return doc->GetTextAttArray()->GetAtOrDefault(doc->GetFirstBodyLine()->GetCharNode(uint16_t(index))->attr);
    };
    EXPECT_TRUE(attOf(11).GetStyle() & TCTextAtt::kStyleBold);
    EXPECT_FALSE(attOf(15).GetStyle() & TCTextAtt::kStyleBold) << "the bold ends with its element";
    EXPECT_TRUE(attOf(0).GetStyle() & TCTextAtt::kStyleItalic);
    // Each paste is a step of its own; the second is not merged into the first.
    EXPECT_EQ(doc->m_undoManager->GetUndoCount(), 2);
}

// PasteHtmlClip returns 0 for such a clip, and the paste command then goes on to the plain text on
// the same clipboard.
TEST_F(HtmlPaste, AClipTheReaderRefusesFallsBackToTheText)
{
    // Offsets that name nothing inside the data: the HTML goes by, the plain text goes in.
    PasteAt(6, "Version:0.9\r\nStartHTML:0000099999\r\nEndHTML:0000100000\r\n<b>x</b>", QStringLiteral("plain"));
    EXPECT_EQ(BodyText(doc), QStringLiteral("Hello plainworld|Second line|"));
}

// The setter's name speaks of no-break spaces; what is checked here is its effect on border
// colours. Only the light side changes with the option, while the dark side keeps its colour in
// both rows.
TEST_F(HtmlPaste, TheImportOptionTurnsASilverLightBorderBlack)
{
    const QByteArray clip = "<table border=1 bordercolorlight=\"#c0c0c0\" bordercolordark=\"#0000ff\"><tr>"
                            "<td style=\"border-style: dashed\">a</td></tr></table>";
    const struct {
        const char* name;
        bool option;
        uint32_t left;
    } rows[] = {
        {"without the option silver stays", false, 0xC0C0C0},
        {"with it the light side is black", true, 0x000000},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Set before the paste, because the import applies it while the table is being built.
        doc->SetImportNoBreakSpaceAsBlank(r.option);
        PasteAt(6, clip);
        TCSelectionSet* selection = view->GetZelOp()->GetSelection();
        ASSERT_TRUE(selection);
        ASSERT_EQ(selection->GetCount(), 1);
        auto* table = dynamic_cast<CTable*>(selection->GetFirstFrame()->PeekContent());
        ASSERT_TRUE(table);
        // Colours hold red in the lowest byte, so the blue #0000ff of the clip is expected as
        // 0xFF0000. Silver reads the same in either order.
        EXPECT_EQ(table->GetFirstCell()->Line(TCCellBorderSet::kLeft).m_colour, r.left);
        EXPECT_EQ(table->GetFirstCell()->Line(TCCellBorderSet::kRight).m_colour, 0xFF0000u) << "the dark side stays blue";
        view->OnCommand(undo::kEditUndo);
        EXPECT_EQ(BodyText(doc), QStringLiteral("Hello world|Second line|"));
    }
}

// Checks both answers to the question about a local file: the table goes in either way, and only
// the cell's picture depends on the answer.
TEST_F(HtmlPaste, APastedTableKeepsItsCellPictureAndOneUndoTakesItAway)
{
    // A real file on disk, since the clip names its picture by a file URL.
    const QString file = m_host.File(QStringLiteral("cell.png"));
    QImage green(8, 8, QImage::Format_RGB32);
    green.fill(QColor(0, 255, 0));
    ASSERT_TRUE(green.save(file, "PNG"));
    const struct {
        const char* name;
        int answer;
        bool picture;
    } rows[] = {
        {"the user allows the file", fw::IDYES, true},
        {"the user refuses it", fw::IDNO, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fw::ScriptedResponder answers; // a file a paste names is read only when the user says so
        // Declared after the responder it points to, so it is removed first when the row ends.
        fw::ScopedPromptResponder scoped(&answers);
        // Queued before the paste, because the question comes up while the paste command runs.
        answers.Queue(r.answer);
        PasteAt(6, QStringLiteral("<table><tr><td background=\"%1\">a</td><td>b</td></tr></table>")
                       .arg(QUrl::fromLocalFile(file).toString())
                       .toUtf8());
        EXPECT_EQ(BodyText(doc), QStringLiteral("Hello T|world|Second line|"));
        TCSelectionSet* selection = view->GetZelOp()->GetSelection();
        ASSERT_TRUE(selection);
        ASSERT_EQ(selection->GetCount(), 1);
        auto* table = dynamic_cast<CTable*>(selection->GetFirstFrame()->PeekContent());
        ASSERT_TRUE(table);
        TCFrame* cell = table->GetFirstCell()->GetFrame();
        ASSERT_TRUE(cell);
        // With a picture, the cell's frame is itself the image object, so the flag and the class
        // must agree; after a refusal both are absent.
        EXPECT_EQ(bool(cell->m_flags & TCFrame::kFlagPicture), r.picture);
        EXPECT_EQ(dynamic_cast<TCImgObj*>(cell) != nullptr, r.picture);
        ASSERT_EQ(doc->m_undoManager->GetUndoCount(), 1);
        view->OnCommand(undo::kEditUndo);
        EXPECT_EQ(BodyText(doc), QStringLiteral("Hello world|Second line|"));
        // The document is the one saved before the paste. Its picture store is left out: a
        // pasted picture stays stored after its undo, an IMG's as much as a cell's (reported).
        const int32_t counter = doc->m_nextFrameId;
        // The same counter exchange as in the fixture's undo helper, written out here because the
        // comparison leaves out one more stream.
        doc->m_nextFrameId = idsAtStart;
        undotest::Streams undone = Save();
        doc->m_nextFrameId = counter;
        // A copy, so that erasing the picture stream leaves the fixture's reference complete for
        // the next row.
        undotest::Streams before = saved;
        undone.erase(QStringLiteral("Image Stack"));
        before.erase(QStringLiteral("Image Stack"));
        EXPECT_TRUE(undone == before) << undotest::Differences(before, undone).toStdString();
        doc->m_undoManager->Clear();
    }
}

} // namespace

// A pasted layer without a width follows its text from the frame that holds it, never wider
// than twice the page's first column.
TEST_F(HtmlPaste, ALayerWithoutAWidthIsNeverWiderThanTwiceThePagesColumn)
{
    // 400 words of five characters make 2000 characters, enough for the text to want more than one
    // column.
    QByteArray words;
    for (int i = 0; i < 400; ++i)
        words += "word ";
    // The outer layer is made extremely wide so that it cannot be what limits the inner one, which
    // has no width of its own.
    PasteAt(6, "<div style=\"position:absolute;left:0;top:0;width:20000px;height:100px\">"
               "<div style=\"position:absolute;left:0;top:0\">" + words + "</div>outer</div>");
    TCFrame* outer = nullptr;
    TCFrame* inner = nullptr;
    // Returns the frame of the first anchor at or after the given line, or null when the lines run
    // out.
    const auto firstAnchored = [this](TCLine* from) -> TCFrame* {
        for (TCLine* l = from; l; l = l->GetOwner()->GetNextLine(l))
            for (int i = 0; l->GetNodes() && i < l->GetCharCount(); ++i)
                if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->kind == 3)
                    return doc->FindFrameById(int32_t(n->value));
        return nullptr;
    };
    outer = firstAnchored(doc->GetFirstBodyLine());
    ASSERT_TRUE(outer);
    // Searching from the outer layer's own first line finds the layer nested in it.
    inner = firstAnchored(outer->GetFirstLine());
    ASSERT_TRUE(inner);
    // One pixel is 15 document units, so 20000 pixels give 300000.
    EXPECT_EQ(outer->m_rect.Width(), 20000 * 15);
    const TCFrame* column = doc->GetFirstBodyLine()->GetFrame();
    EXPECT_GT(inner->m_rect.Width(), column->m_rect.Width()) << "the text fills more than one column";
    // The lower bound above shows that the text really widened the layer; without it, a layer that
    // never grew would pass this limit too.
    EXPECT_LE(inner->m_rect.Width(), 2 * column->m_rect.Width());
}

// A named anchor pasted into the text stays a bookmark where the paste put it.
TEST_F(HtmlPaste, APastedNamedAnchorIsABookmarkAtTheCaret)
{
    // The anchor element is empty, so only the x adds to the body text.
    PasteAt(6, "<a name=\"mark\"></a>x");
    EXPECT_EQ(BodyText(doc), QStringLiteral("Hello xworld|Second line|"));
    const TCBookmark* b = doc->GetTypesetInfo()->GetBookmarks().FindByName(QStringLiteral("mark"));
    ASSERT_TRUE(b);
    TCRange range;
    ASSERT_TRUE(FindBookmarkRange(doc, b->m_id, range));
    EXPECT_EQ(range.m_start.GetLine(), doc->GetFirstBodyLine());
    // The bookmark starts at the caret's index, in front of the pasted x.
    EXPECT_EQ(range.m_start.GetIndex(), 6);
}

namespace {

// A cell frame's text, paragraph ends left out.
QString CellText(const TCFrame* frame)
{
    // Leaves out codes 10 and 13, so a cell with one paragraph gives just its visible characters.
    QString s;
    for (TCLine* l = frame->GetFirstLine(); l; l = l->GetOwner()->GetNext(l)) {
        for (int i = 0; l->GetNodes() && i < l->GetCharCount(); ++i)
            if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->IsText() && n->TextCode() != 10 && n->TextCode() != 13)
                s += QChar(n->TextCode());
        // Stops at the last line of the owner, so the walk stays inside this cell.
        if (l == l->GetOwner()->GetLast())
            break;
    }
    return s;
}

} // namespace

// Builds a 4 x 4 table by pasting it, then pastes a 2 x 2 table onto blocks of its cells. The clip
// is repeated from the block's upper left corner until the block is full, cells outside it keep
// their text, and one undo brings the numbers back.
TEST_F(HtmlPaste, ATablePastedOntoABlockOfCellsFillsItRoundAndOneUndoGivesTheCellsBack)
{
    // Numbers the cells row by row from 1, so row 3, column 3 holds 3 * 4 + 3 + 1 = 16.
    QByteArray grid = "<table>";
    for (int r = 0; r < 4; ++r) {
        grid += "<tr>";
        for (int c = 0; c < 4; ++c)
            grid += "<td>" + QByteArray::number(r * 4 + c + 1) + "</td>";
        grid += "</tr>";
    }
    PasteAt(6, grid + "</table>");
    TCSelectionSet* selection = view->GetZelOp()->GetSelection();
    ASSERT_TRUE(selection && selection->GetCount() == 1);
    auto* table = dynamic_cast<CTable*>(selection->GetFirstFrame()->PeekContent());
    ASSERT_TRUE(table);
    // These frame pointers are used through the whole test, which relies on a fill and its undo
    // keeping the same cell frames.
    std::vector<std::vector<TCFrame*>> cells;
    for (TCTableRow* row = table->GetFirstRow(); row; row = row->GetNextRow()) {
        cells.emplace_back();
        for (int c = 0; c < row->GetCellCount(); ++c)
            cells.back().push_back(row->GetCellAt(c)->GetFrame());
        if (row == table->GetLastRow())
            break;
    }
    ASSERT_EQ(cells.size(), 4u);
    ASSERT_EQ(cells[0].size(), 4u);
    ASSERT_EQ(CellText(cells[3][3]), QStringLiteral("16"));
    // The paste left the new table selected; the block selections below start from an empty
    // selection.
    selection->RemoveAll(false);
    doc->m_undoManager->Clear();
    // The document with the table is the new starting point, so the value noted in SetUp no longer
    // fits.
    idsAtStart = doc->m_nextFrameId;
    TCTableManager* tables = view->GetZelOp()->GetTableManager();
    ASSERT_TRUE(tables);
    // Rows as an edit in a cell leaves them.
    tables->SelectTable(table);
    tables->RefitTables(nullptr);
    for (TCLine* l = doc->GetFirstBodyLine(); l; l = l->GetOwner()->GetNextLine(l))
        l->SetFlagByte(2, uint8_t(l->GetFlagByte(2) | 0x01));
    ReflowLines(doc, doc->GetFirstBodyLine(), nullptr, 0);
    // Brings the layout to a settled state before the first save, because undo is compared with it
    // stream by stream.
    doc->RelayoutAllPages(false);
    // Reads the cells anew on each call and gives, before any fill, "1 2 3 4/5 6 7 8/9 10 11 12/13
    // 14 15 16".
    const auto texts = [&] {
        QStringList rows;
        for (const auto& row : cells) {
            QStringList line;
            for (TCFrame* f : row)
                line << CellText(f);
            rows << line.join(QLatin1Char(' '));
        }
        return rows.join(QLatin1Char('/')).toStdString();
    };
    const std::string before = texts();
    // Counted from the block's corner, a cell takes the clip cell at row modulo 2 and column
    // modulo 2. In the second case the block starts at row 1, column 1, so the last table row
    // reads 13 a b a and the first row and column keep their numbers.
    const struct {
        const char* name;
        int firstRow, firstColumn;
        const char* expect;
    } rows[] = {
        {"2 x 2 into the whole 4 x 4", 0, 0, "a <b>b</b> a b/c d c d/a b a b/c d c d"},
        {"into the lower right 3 x 3", 1, 1, "1 2 3 4/5 a b a/9 c d c/13 a b a"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        tables->SelectTable(table);
        // Builds by hand what a mouse selection would leave: one selection set per table row,
        // handed over to the table manager.
        tables->m_blockRuns.clear();
        for (size_t row = size_t(r.firstRow); row < cells.size(); ++row) {
            auto run = std::make_unique<TCSelectionSet>();
            for (size_t c = size_t(r.firstColumn); c < cells[row].size(); ++c)
                run->AddTail(cells[row][c]);
            tables->m_blockRuns.push_back(std::move(run));
        }
        // This state is what sends PasteHtmlClip to the cells instead of the caret.
        tables->m_selectionState = 1;
        // A block selected with the mouse leaves no text caret, and marks its cells' lines.
        view->GetCaret()->ClearMode();
        // Saved again for each row, after the caret and block are set up, so the comparison starts
        // from the state just before the paste.
        saved = Save();
        // Does not use PasteAt, which would put the text caret back into the body.
        auto* data = new QMimeData;
        data->setData(QStringLiteral("text/html"),
                      HtmlFormat("<html><body>", "<table><tr><td>a</td><td><b>b</b></td></tr><tr><td>c</td><td>d</td></tr></table>",
                                 "</body></html>"));
        QGuiApplication::clipboard()->setMimeData(data);
        view->OnCommand(57637);
        QString expect = QString::fromLatin1(r.expect);
        // The bold marks in the table above are only for the reader and are removed, as CellText
        // returns characters without attributes.
        expect.replace(QStringLiteral("<b>"), QString()).replace(QStringLiteral("</b>"), QString());
        EXPECT_EQ(texts(), expect.toStdString());
        EXPECT_EQ(BodyText(doc), QStringLiteral("Hello T|world|Second line|")) << "the text around stays";
        ASSERT_EQ(doc->m_undoManager->GetUndoCount(), 1);
        view->OnCommand(undo::kEditUndo);
        EXPECT_EQ(texts(), before);
        const int32_t counter = doc->m_nextFrameId;
        doc->m_nextFrameId = idsAtStart;
        const undotest::Streams undone = Save();
        doc->m_nextFrameId = counter;
        EXPECT_TRUE(undone == saved) << undotest::Differences(saved, undone).toStdString();
        doc->m_undoManager->Clear();
        // Ends the block selection, so the next row builds its own and the manager keeps no old
        // runs.
        tables->m_blockRuns.clear();
        tables->m_selectionState = 0;
    }
    // A clip without a table leaves the block's cells as they were.
    tables->SelectTable(table);
    // A block of a single cell is enough here: the clip has no table to fill it with, and the cell
    // must still read 1.
    auto run = std::make_unique<TCSelectionSet>();
    run->AddTail(cells[0][0]);
    tables->m_blockRuns.push_back(std::move(run));
    tables->m_selectionState = 1;
    PasteAt(0, "<p>no table</p>");
    EXPECT_EQ(CellText(cells[0][0]), QStringLiteral("1"));
    tables->m_blockRuns.clear();
    tables->m_selectionState = 0;
}

// Tells two kinds of no-break space apart: one from the clip becomes an ordinary blank with a
// style bit, while one already in the document keeps its code U+00A0.
TEST_F(HtmlPaste, APastedNoBreakSpaceBecomesAFixedBlankAndTheDocumentsOwnStay)
{
    // The document's own no-break space, in its second line ("Second line").
    TCLine* second = doc->GetFirstBodyLine()->GetOwner()->GetNextLine(doc->GetFirstBodyLine());
    ASSERT_TRUE(second && second->GetCharCount() > 6);
    // Index 6 is the blank after "Second".
    TCCharNode* own = second->GetCharNode(6);
    ASSERT_EQ(own->TextCode(), u' ');
    // The low 16 bits hold the character code; the mask keeps whatever the upper half carries.
    own->value = (own->value & 0xFFFF0000u) | 0xA0;
    PasteAt(6, "x&nbsp;y");
    EXPECT_EQ(BodyText(doc), QString::fromUtf16(u"Hello x y" u"world|Second\u00A0line|"));
    TCLine* first = doc->GetFirstBodyLine();
    ASSERT_TRUE(first && first->GetCharCount() > 8);
    // After the paste the first line reads "Hello x y" and then "world", so x is at 6 and the
    // pasted blank at 7.
    const TCCharNode* blank = first->GetCharNode(7);
    EXPECT_EQ(blank->TextCode(), u' ');
    EXPECT_TRUE(doc->GetTextAttArray()->GetAtOrDefault(blank->attr).GetStyle() & 0x20) << "a blank that does not break";
    // Index 5 is the document's ordinary blank after "Hello"; it must not pick up the bit from the
    // paste.
    EXPECT_FALSE(doc->GetTextAttArray()->GetAtOrDefault(first->GetCharNode(5)->attr).GetStyle() & 0x20);
}
