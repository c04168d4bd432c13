#include "interchange/rtfwriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "caret/cliphtml.h"
#include "caret/clipdata.h"
#include "drawing/dbrush.h"
#include "framework/exceptions.h"
#include "framework/records.h"
#include "framework/prompt.h"
#include "interchange/rtf_testing.h"
#include "model/grapatt.h"
#include "model/paraatt.h"
#include "table/cellline.h"
#include "table/table.h"
#include "table/table_testing.h"
#include "model/framelist.h"
#include "tableedit/tablemanager.h"

namespace {

using rtftest::RtfDocTest;

// The file's lines without their CR LF.
QList<QByteArray> Lines(const QByteArray& rtf) { return rtf.split('\n'); }

bool IsHexLine(QByteArray line)
{
    line = line.trimmed();
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]+$"));
    return hex.match(QString::fromLatin1(line)).hasMatch();
}

// The text as a reader sees it: the line ends between pieces carry nothing.
QByteArray Joined(const QByteArray& rtf)
{
    QByteArray out = rtf;
    out.replace("\r\n", "");
    return out;
}

// The RTF without the group that starts with head (braces matched, escaped ones skipped): the
// style sheet names built-in styles, "Outline 1" among them, which is no text of the document.
QByteArray WithoutGroup(const QByteArray& rtf, const QByteArray& head)
{
    const qsizetype start = rtf.indexOf(head);
    if (start < 0)
        return rtf;
    int depth = 0;
    for (qsizetype i = start; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            ++i;
        } else if (rtf[i] == '{') {
            ++depth;
        } else if (rtf[i] == '}' && --depth == 0) {
            return rtf.left(start) + rtf.mid(i + 1);
        }
    }
    return rtf.left(start);
}

TEST_F(RtfDocTest, FrameTextAndRunsCarryTheLiteralsReadersExpect)
{
    const QByteArray rtf = WriteRtf();
    const QByteArray text = Joined(rtf);
    ASSERT_TRUE(rtf.startsWith("{\\rtf1\\ansi \\ansicpg949\\deff0\\deflang1033\\deflangfe1042{\\fonttbl"))
        << rtf.left(80).toStdString();
    EXPECT_TRUE(rtf.endsWith("}"));
    EXPECT_TRUE(text.contains("{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;"));
    // The Korean face's name goes out in code page 949 as escaped pairs.
    EXPECT_TRUE(text.contains("\\fcharset129 \\'b9\\'d9\\'c5\\'c1;}"));
    const struct {
        const char* name;
        QByteArray piece;
    } cases[] = {
        {"bold run", "\\b\\i0 "},
        {"italic run", "\\b0 \\i\\outl0 "},
        {"underline run", "\\ul\\shad0 "},
        {"red run (colour 6 of the fixed table)", "\\cf6\r\n"},
        {"colour outside the table: black and the colour itself", "\\cf1\\cfzel1193046\r\n"},
        {"second style", "\\s" + QByteArray::number(m_secondStyle) + " "},
        {"line break", "\\line "},
        {"character outside code page 949", "\\u3585?"},
        {"bookmark start, name escaped", "{\\*\\bkmkstart a\\{b\\}}"},
        {"bookmark end", "{\\*\\bkmkend a\\{b\\}}"},
        {"footnote", "{\\footnote\\ftnbj {\\chftn }\\ftnnar "},
        {"endnote", "{\\footnote\\ftnalt {\\chftn }\\aftnnar "},
        {"footnote text", "foot text"},
        {"endnote text", "end text"},
        {"header", "{\\header "},
        {"footer", "{\\footer "},
        {"two columns", "\\cols2 \\colno1 \\colw4000 \\colsr300 \\colno2 \\colw4000 "},
        {"page break", "{\\page\\par}"},
        {"paragraph mark", "\\par "},
        // "한" in code page 949, written in the Korean face.
        {"Hangul syllable", "\\'c7\\'d1\\'b1\\'b9"},
        {"Hangul face", "\\dbch\\f" + QByteArray::number(m_koreanFace) + "\\lang1042"},
        {"tab", "\t"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(text.contains(c.piece) || rtf.contains(c.piece)) << c.name;
    // The page has a header and a footer: both distances.
    EXPECT_TRUE(text.contains("\\paperw")) << "paper";
    EXPECT_TRUE(text.contains("\\headery")) << "header distance";
    EXPECT_TRUE(text.contains("\\footery")) << "footer distance";
    // The text in order.
    const qsizetype l0 = text.indexOf("\\par "), foot = text.indexOf("foot text"), end = text.indexOf("end text");
    EXPECT_TRUE(l0 > 0 && l0 < foot && foot < end);
}

TEST_F(RtfDocTest, LinesStayWithinTheLimitAndNoKeywordIsSplit)
{
    // A bookmark name far longer than a line, with characters that need escapes.
    QString name(600, QLatin1Char('x'));
    name += QStringLiteral("{}\\한");
    TCBookmark* mark = doc->GetTypesetInfo()->GetBookmarks().AddBookmark(name);
    TCCharNodeArray* nodes = Paragraph(0)->GetNodes();
    nodes->InsertAt(0, MakeCharNode(mark->m_id, (*nodes)[0].attr, 1, 1));
    const QByteArray rtf = WriteRtf();
    for (const QByteArray& line : Lines(rtf)) {
        if (IsHexLine(line)) {
            EXPECT_LE(line.size(), 257);
        } else {
            EXPECT_LE(line.size(), CRtfWriter::kLineLimit + 1) << line.toStdString();
        }
        // A line never ends inside an escape or a keyword's number.
        const QByteArray body = line.endsWith('\r') ? line.chopped(1) : line;
        EXPECT_FALSE(body.endsWith("\\")) << body.toStdString();
        EXPECT_FALSE(body.size() >= 2 && body[body.size() - 2] == '\\' && body.back() == '\'') << body.toStdString();
    }
    // The long piece is all there.
    EXPECT_TRUE(Joined(rtf).contains("{\\*\\bkmkstart " + QByteArray(600, 'x') + "\\{\\}\\\\\\'c7\\'d1}"));
}

TEST_F(RtfDocTest, HangulInALatinFaceAddsOneAttributeOnce)
{
    const int before = doc->GetTextAttArray()->GetCount();
    WriteRtf();
    const int after = doc->GetTextAttArray()->GetCount();
    EXPECT_LE(after, before + 1);
    WriteRtf();
    EXPECT_EQ(doc->GetTextAttArray()->GetCount(), after);
}

TEST_F(RtfDocTest, ParagraphShadingAndBordersByTheirColours)
{
    struct Case {
        const char* name;
        uint32_t colour;
        QByteArray expected;
    };
    const Case cases[] = {
        {"pure red: full shading in its own colour", 0x0000FF, "\\shading10000\\cfpat6"},
        {"grey: black pattern by the red value", 0x808080, "\\shading10000\\cfpat15"},
        {"light grey outside the table", 0x404040, "\\shading7500\\cfpat1"},
        {"pale red: red pattern by the blue value", 0x8080FF, "\\shading5000\\cfpat6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCParaAtt para = doc->GetParaAttArray()->GetAt(Paragraph(4)->GetParaAttIndex());
        std::array<uint8_t, 24> block = para.GetBorderBlock();
        block[0] = 0x1 | 0x8; // top and right
        block[1] = 5;         // a double line
        block[2] = 1;
        fw::PutU32(block.data() + 12, c.colour);
        para.SetBorderBlock(block);
        const uint16_t index = doc->GetParaAttArray()->FindOrAdd(para);
        for (TCLine* l = Paragraph(4); l; l = notetest::Next(l)) {
            l->SetParaAttIndex(index);
            if (l->IsParagraphLast())
                break;
        }
        const QByteArray text = Joined(WriteRtf());
        EXPECT_TRUE(text.contains(c.expected)) << text.toStdString();
        EXPECT_TRUE(text.contains("\\brdrt\\brdrdb\\brdrr\\brdrdb"));
    }
}

TEST_F(RtfDocTest, TheSaveFormatWritesRtfAndAMissingFolderIsAFileError)
{
    const QString path = m_out.filePath(QStringLiteral("saved.rtf"));
    ASSERT_EQ(doc->SaveInFormat(path, 9, false), 1);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("{\\rtf1"));
    EXPECT_FALSE(IsDrawingExportRunning());

    // The writer raises the cause; the save shows the name and nothing is made.
    const QString missing = m_out.filePath(QStringLiteral("no/such/folder/x.rtf"));
    CRtfWriter writer(doc.get());
    try {
        writer.WriteDocument(missing);
        ADD_FAILURE() << "no error";
    } catch (const fw::FileException& e) {
        EXPECT_EQ(e.m_cause, fw::FileException::Cause::FileNotFound);
    }
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scope(&prompts);
    EXPECT_EQ(doc->SaveInFormat(missing, 9, false), 0);
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_TRUE(prompts.Shown()[0].text.contains(missing)) << prompts.Shown()[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_FALSE(IsDrawingExportRunning());
}

TEST_F(RtfDocTest, TheClipboardsRtfIsTheClipsTextThroughTheInstalledWriter)
{
    // The start-up installed the writer for the clipboard.
    ASSERT_TRUE(ClipServices().exportRtf);
    Caret()->SetSelection(Paragraph(0), 1, Paragraph(1), 3);
    TCClipData clip;
    ASSERT_TRUE(clip.CopyTextSelection(*Caret()));
    const QByteArray rtf = Joined(ClipServices().exportRtf(clip, *doc));
    ASSERT_TRUE(rtf.startsWith("{\\rtf1\\ansi \\ansicpg949")) << rtf.toStdString();
    // "ine 0", the paragraph end, then "한국어" of the second paragraph and nothing after it.
    EXPECT_TRUE(rtf.contains("\\par ")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\'c7\\'d1\\'b1\\'b9\\'be\\'ee")) << rtf.toStdString();
    const QByteArray body = WithoutGroup(rtf, "{\\stylesheet");
    EXPECT_FALSE(body.contains("line 1")) << rtf.toStdString();
    EXPECT_FALSE(body.contains("line 2")) << rtf.toStdString();
}

// ---- tables ----

class RtfTableTest : public ::testing::Test {
protected:
    void SetUp() override { fw::gditest::EnsureGuiApp(); }

    QByteArray Write()
    {
        const QString path = m_dir.filePath(QStringLiteral("t.rtf"));
        CRtfWriter writer(&m_chain.doc);
        EXPECT_EQ(writer.WriteDocument(path), 1);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return Joined(f.readAll());
    }

    tabletest::ChainDoc m_chain;
    QTemporaryDir m_dir;
};

// A 3 x 3 table whose first cell is two rows high, one cell shaded with a hatch, borders dotted
// and double.
CTable* AnchorMergedTable(tabletest::ChainDoc& chain)
{
    std::unique_ptr<TCFrame> frame = tabletest::MakeTableFrame(chain.doc, chain.page, 3, 3, 1000, 1000, 2000, 500);
    CTable* table = TableOfFrame(frame.get());
    TCTableCell* top = tabletest::CellAt(table, 0, 0);
    TCTableCell* below = tabletest::CellAt(table, 1, 0);
    top->GetFrame()->m_rect.bottom = below->GetFrame()->m_rect.bottom;
    TCTableRow* row1 = below->GetRow();
    row1->RemoveCell(below);
    delete below;
    TCGrapAtt* fill = tabletest::CellAt(table, 0, 1)->GetFrame()->GetGrapAtt();
    if (!fill) {
        tabletest::CellAt(table, 0, 1)->GetFrame()->SetGrapAtt(std::make_unique<TCGrapAtt>());
        fill = tabletest::CellAt(table, 0, 1)->GetFrame()->GetGrapAtt();
    }
    fill->m_brush.m_fillKind = 1;
    fill->m_brush.m_pattern = 8;
    fill->m_brush.m_foreColor = 0x0000FF;
    fill->m_brush.m_backColor = 0xFFFFFF;
    TCTableCell* edged = tabletest::CellAt(table, 2, 2);
    edged->Line(TCCellBorderSet::kTop).Set(0, 0xFFFFFF, 2, 15, 0);    // dotted, 15 twips
    edged->Line(TCCellBorderSet::kBottom).Set(0, 0xFFFFFF, 5, 30, 0); // double
    edged->Line(TCCellBorderSet::kLeft).Set(0, 0xFFFFFF, 1, 0, 0);    // width 0: none
    return chain.Anchor(std::move(frame), 7);
}

TEST_F(RtfTableTest, VerticalMergesShadingAndBordersGoOutAsRtfRows)
{
    AnchorMergedTable(m_chain);
    const QByteArray rtf = Write();
    EXPECT_EQ(rtf.count("\\trowd"), 3);
    EXPECT_EQ(rtf.count("\\row"), 3 + 0) << rtf.toStdString();
    EXPECT_EQ(rtf.count("\\clvmgf"), 1);
    EXPECT_EQ(rtf.count("\\clvmrg"), 1);
    // The continuation: thin single borders and the first column's edge.
    EXPECT_TRUE(rtf.contains("\\clvmrg\\clbrdrt\\brdrw5 \\brdrs\\clbrdrl\\brdrw5 \\brdrs\\clbrdrb\\brdrw5 \\brdrs"
                             "\\clbrdrr\\brdrw5 \\brdrs\\cellx2000 "));
    EXPECT_TRUE(rtf.contains("\\clcbpat6 \\clcfpat8 \\clshdng12800 "));
    EXPECT_TRUE(rtf.contains("\\clbrdrt\\brdrdot\\brdrw"));
    EXPECT_TRUE(rtf.contains("\\clbrdrb\\brdrdb\\brdrw"));
    // Width 0 on the left: no left border keyword for that cell (its definition ends at 6000).
    const qsizetype last = rtf.indexOf("\\cellx6000 ", rtf.lastIndexOf("\\trowd"));
    const qsizetype start = rtf.lastIndexOf("\\cellx4000 ", last);
    ASSERT_GT(start, 0);
    EXPECT_FALSE(rtf.mid(start, last - start).contains("\\clbrdrl")) << rtf.mid(start, last - start).toStdString();
    // Texts in row order; the merged position's text part is a bare "\cell".
    const qsizetype r0 = rtf.indexOf("r0c0"), r1 = rtf.indexOf("r1c1"), r2 = rtf.indexOf("r2c2");
    EXPECT_TRUE(r0 > 0 && r0 < r1 && r1 < r2);
    EXPECT_FALSE(rtf.contains("r1c0"));
}

TEST_F(RtfTableTest, ATableOverThreePiecesIsWrittenOnce)
{
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<TCFrame> piece = tabletest::MakeTableFrame(m_chain.doc, m_chain.page, 2, 2, 1000, 1000 + 2000 * i,
                                                                   2000, 500,
                                                                   {QStringLiteral("p%1a").arg(i), QStringLiteral("p%1b").arg(i),
                                                                    QStringLiteral("p%1c").arg(i), QStringLiteral("p%1d").arg(i)});
        m_chain.Anchor(std::move(piece), 9);
    }
    const QByteArray rtf = Write();
    EXPECT_EQ(rtf.count("\\trowd"), 6) << rtf.toStdString();
    EXPECT_EQ(rtf.count("p0a"), 1);
    const qsizetype a = rtf.indexOf("p0a"), b = rtf.indexOf("p1a"), c = rtf.indexOf("p2d");
    EXPECT_TRUE(a > 0 && a < b && b < c);
}

// A cell the composer cuts over three pages: its text comes out whole, once and in order, in the
// table's one row (the later pieces' rows only continue it).
class RtfCutCellTest : public formattest::FormatDocTest {};

TEST_F(RtfCutCellTest, ACellCutOverPagesWritesAllItsPiecesText)
{
    const rtftest::ScopedTableSplit split;
    QStringList text;
    for (int i = 0; i < 150; ++i)
        text << QStringLiteral("t%1").arg(i);
    CTable* t = rtftest::InsertCutTable(doc.get(), text);
    ASSERT_TRUE(t);
    int pieces = 0;
    for (TCTableCell* c = tabletest::CellAt(t, 0, 0); c; c = TCTableCell::GetNextPiece(doc.get(), c))
        ++pieces;
    ASSERT_GE(pieces, 3) << "the composer cut the cell";
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.rtf"));
    {
        CRtfWriter writer(doc.get());
        ASSERT_EQ(writer.WriteDocument(path), 1);
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray rtf = Joined(f.readAll());
    EXPECT_EQ(rtf.count("\\row"), 1) << "one row: the continuations belong to it";
    static const QRegularExpression cellEnd(QStringLiteral("\\\\cell(?!x)"));
    EXPECT_EQ(QString::fromLatin1(rtf).count(cellEnd), 2);
    qsizetype at = rtf.indexOf("\\trowd");
    ASSERT_GE(at, 0);
    // Each paragraph once and in order.
    auto occurrences = [&](const QByteArray& word, qsizetype from, int* count) {
        qsizetype first = -1;
        *count = 0;
        for (qsizetype i = rtf.indexOf(word, 0); i >= 0; i = rtf.indexOf(word, i + 1))
        {
            ++*count;
            if (first < 0 && i > from)
                first = i;
        }
        return first;
    };
    for (const QString& p : text) {
        const QByteArray word = p.toLatin1() + (p == text.back() ? "\\cell" : "\\par");
        int count = 0;
        const qsizetype found = occurrences(word, at, &count);
        ASSERT_GT(found, at) << p.toStdString() << " missing or out of order after\n"
                             << rtf.mid(at, 300).toStdString();
        EXPECT_EQ(count, 1) << p.toStdString();
        at = found;
    }
    EXPECT_GT(rtf.indexOf("right"), at);

    // An outside reader gets the cell's text once, in order.
    QProcess unrtf;
    unrtf.start(QStringLiteral("unrtf"), {QStringLiteral("--text"), path});
    if (!unrtf.waitForFinished(60000))
        GTEST_SKIP() << "unrtf is not installed";
    const QString read = QString::fromUtf8(unrtf.readAllStandardOutput());
    qsizetype from = 0;
    for (const QString& p : text) {
        const QRegularExpression once(QStringLiteral("(?<![0-9])") + p + QStringLiteral("(?![0-9])"));
        EXPECT_EQ(read.count(once), 1) << p.toStdString() << "\n" << read.toStdString();
        const QRegularExpressionMatch m = once.match(read, from);
        ASSERT_TRUE(m.hasMatch()) << p.toStdString() << " out of order";
        from = m.capturedEnd();
    }
}

TEST_F(RtfTableTest, ATableInsideACellIsLeftOut)
{
    CTable* outer = AnchorMergedTable(m_chain);
    // A table anchored in the text of a cell of the outer table.
    std::unique_ptr<TCFrame> inner = tabletest::MakeTableFrame(m_chain.doc, m_chain.page, 1, 1, 1100, 1100, 500, 200,
                                                               {QStringLiteral("inner")});
    TCLine* cellLine = tabletest::CellAt(outer, 0, 2)->GetFrame()->GetFirstLine();
    m_chain.Anchor(std::move(inner), 11, cellLine);
    // Before the cell's paragraph end, which a cell's text leaves out.
    TCCharNodeArray* nodes = cellLine->GetNodes();
    const TCCharNode anchor = (*nodes)[nodes->GetSize() - 1];
    nodes->RemoveAt(nodes->GetSize() - 1);
    nodes->InsertAt(0, anchor);
    const QByteArray rtf = Write();
    EXPECT_FALSE(rtf.contains("inner"));
    EXPECT_EQ(rtf.count("\\trowd"), 3);
}

} // namespace

namespace {

// A grid range of a table in a laid-out document: its rows, its cells and the colours of its
// fills only.
TEST_F(RtfDocTest, AGridRangeIsWrittenAsItsRowsWithItsOwnColours)
{
    std::unique_ptr<TCFrame> frame = tabletest::MakeTableFrame(*doc, Page(1), 3, 3, 1000, 6000, 2000, 500);
    CTable* table = TableOfFrame(frame.get());
    table->m_tableId = doc->GetTableManager()->NextTableId();
    TCFrame* filled = tabletest::CellAt(table, 1, 1)->GetFrame();
    if (!filled->GetGrapAtt())
        filled->SetGrapAtt(std::make_unique<TCGrapAtt>());
    filled->GetGrapAtt()->m_brush.m_fillKind = 1;
    filled->GetGrapAtt()->m_brush.m_pattern = 2;
    filled->GetGrapAtt()->m_brush.m_foreColor = 0x00A5FF; // orange, in no fixed table
    filled->GetGrapAtt()->m_brush.m_backColor = 0xFFFFFF;
    TCFrame* tableFrame = frame.get();
    doc->GetBodyAnchoredFrames()->AddFrame(frame.release(), TCFrame::kNoZOrder);
    const QString path = m_out.filePath(QStringLiteral("range.rtf"));
    CRtfWriter writer(doc.get());
    ASSERT_EQ(writer.WriteFrame(path, {}, tableFrame, 0, 0, 2, 2), 1);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray rtf = Joined(f.readAll());
    // Only the fill's two colours, in order of first appearance, and the cell colour by them.
    EXPECT_TRUE(rtf.contains("{\\colortbl;\\red255\\green165\\blue0;\\red255\\green255\\blue255;}")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\clcbpat1 \\clcfpat2 ")) << rtf.toStdString();
    EXPECT_EQ(rtf.count("\\trowd"), 2);
    EXPECT_EQ(rtf.count("\\cell"), 4 + 4) << "four definitions and four texts";
    for (const char* text : {"r0c0", "r0c1", "r1c0", "r1c1"})
        EXPECT_TRUE(rtf.contains(text)) << text;
    for (const char* text : {"r0c2", "r2c0"})
        EXPECT_FALSE(rtf.contains(text)) << text;
    EXPECT_FALSE(doc->GetTableManager()->m_operation) << "the manager's binding is put back";
    EXPECT_FALSE(doc->GetTableManager()->m_currentTable) << "no table was current before: none is after";
}

// A cell-block clip (its table frame a copy outside the document) goes to the clipboard's RTF as
// its table's grid through the installed writer.
TEST_F(RtfDocTest, TheClipboardsRtfOfACellBlockIsItsGrid)
{
    ASSERT_TRUE(ClipServices().exportRtf);
    TCClipData clip;
    clip.CopyDocumentAttributes(*doc);
    clip.m_clipKind = TCClipData::kTableCells;
    clip.m_sourceDoc = doc.get();
    clip.m_objects = std::make_unique<TCFrameList>();
    std::unique_ptr<TCFrame> frame = tabletest::MakeTableFrame(*doc, nullptr, 2, 3, 0, 0, 1500, 400,
                                                               {QStringLiteral("k0"), QStringLiteral("k1"), QStringLiteral("k2"),
                                                                QStringLiteral("k3"), QStringLiteral("k4"), QStringLiteral("k5")});
    TableOfFrame(frame.get())->m_tableId = 1;
    clip.m_objects->AddFrame(frame.release(), 0);
    const QByteArray rtf = Joined(ClipServices().exportRtf(clip, *doc));
    ASSERT_TRUE(rtf.startsWith("{\\rtf1\\ansi \\ansicpg949")) << rtf.toStdString();
    EXPECT_EQ(rtf.count("\\trowd"), 2) << rtf.toStdString();
    EXPECT_EQ(rtf.count("\\row"), 2);
    EXPECT_EQ(rtf.count("\\cellx"), 6);
    const qsizetype at[6] = {rtf.indexOf("k0"), rtf.indexOf("k1"), rtf.indexOf("k2"),
                             rtf.indexOf("k3"), rtf.indexOf("k4"), rtf.indexOf("k5")};
    for (int i = 0; i < 6; ++i)
        EXPECT_GT(at[i], i ? at[i - 1] : 0) << "k" << i;
    // The second row starts after the first row's three cells.
    EXPECT_LT(rtf.indexOf("\\row"), at[3]);
    EXPECT_GT(rtf.indexOf("\\row"), at[2]);
    EXPECT_FALSE(doc->GetTableManager()->m_currentTable);
}

} // namespace

namespace {

// An OLE 1.0 object stream as the object file's layout gives it: version, format, class name,
// topic and item names, native data; then the 45-byte presentation header and the metafile bits.
QByteArray Ole1Fixture(const QByteArray& native = "ABCD")
{
    auto u32 = [](uint32_t v) {
        QByteArray b(4, 0);
        fw::PutU32(reinterpret_cast<uint8_t*>(b.data()), v);
        return b;
    };
    QByteArray s = u32(0x0501) + u32(2);
    s += u32(14) + QByteArray("Paint.Picture", 14);
    s += u32(0) + u32(0);               // topic, item
    s += u32(uint32_t(native.size())) + native; // native data
    QByteArray header = u32(0x0501) + u32(5) + u32(13) + QByteArray("METAFILEPICT", 13) + u32(100) + u32(50) +
                        u32(7) + QByteArray(8, 0);
    EXPECT_EQ(header.size(), 45);
    return s + header + QByteArray("WMFBITS");
}

TEST_F(RtfDocTest, AnEmbeddedObjectIsItsOle1StreamAndItsMetafile)
{
    TCFrame* item = doc->NewFrame(TCFrame::kOleItem);
    item->m_rect = {0, 0, 1440, 720};
    doc->GetBodyAnchoredFrames()->AddFrame(item, TCFrame::kNoZOrder);
    TCCharNodeArray* nodes = Paragraph(0)->GetNodes();
    TCCharNode anchor;
    anchor.kind = 3;
    anchor.value = uint32_t(item->m_id);
    nodes->InsertAt(0, anchor);

    // Without the object file's writer nothing is written for it.
    EXPECT_FALSE(Joined(WriteRtf()).contains("\\object"));

    const auto saved = RtfWriterServices().saveOle1Object;
    QString madeAt;
    RtfWriterServices().saveOle1Object = [&](TCFrame& frame, const QString& path) {
        EXPECT_EQ(&frame, item);
        madeAt = path;
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(Ole1Fixture()) > 0;
    };
    const QByteArray rtf = Joined(WriteRtf());
    const QByteArray fixture = Ole1Fixture();
    const qsizetype nativeEnd = 4 + 4 + 4 + 14 + 4 + 4 + 4 + 4;
    EXPECT_TRUE(rtf.contains("{\\object\\objemb\\objw1440 \\objh720 {\\*\\objclass Paint.Picture}{\\*\\objdata " +
                             fixture.left(nativeEnd).toHex() + "0105000000000000}"))
        << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("{\\result {\\pict\\wmetafile8\\picw2540\\pich1270\\picwgoal1440\\pichgoal720" +
                             QByteArray("WMFBITS").toHex() + "}}}"))
        << rtf.toStdString();
    EXPECT_FALSE(QFile::exists(madeAt)) << "the object file goes with its folder";

    // Hex data whose last line is nearly full: what follows it starts a line of its own, so no
    // line is longer than a full hex line.
    RtfWriterServices().saveOle1Object = [&](TCFrame&, const QString& path) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(Ole1Fixture(QByteArray(82 + 128, 'N'))) > 0;
    };
    const QByteArray raw = WriteRtf();
    ASSERT_TRUE(raw.contains("0105000000000000}"));
    for (const QByteArray& l : Lines(raw))
        EXPECT_LE(l.size(), IsHexLine(l) ? 257 : CRtfWriter::kLineLimit + 1) << l.toStdString();

    // A stream whose names run past its end leaves no group open.
    RtfWriterServices().saveOle1Object = [&](TCFrame&, const QString& path) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(fixture.left(20)) > 0;
    };
    const QByteArray cut = Joined(WriteRtf());
    EXPECT_TRUE(cut.contains("{\\object\\objemb\\objw1440 \\objh720 {\\*\\objclass }}")) << cut.toStdString();
    EXPECT_EQ(cut.count('{') - cut.count("\\{"), cut.count('}') - cut.count("\\}"));
    RtfWriterServices().saveOle1Object = saved;
}

} // namespace
