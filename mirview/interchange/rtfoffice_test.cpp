// The RTF writer's files as other programs read them: LibreOffice (plain text and HTML) and unrtf.
// One LibreOffice call per format, with a profile of its own.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "caret/clipdata.h"
#include "caret/cliphtml.h"
#include "interchange/rtf_testing.h"
#include "interchange/rtfwriter.h"
#include "table/table.h"
#include "table/table_testing.h"
#include "drawing/dbrush.h"
#include "model/grapatt.h"
#include "table/cellline.h"
#include "drawing/drawbasic.h"
#include "model/framelist.h"
#include "tableedit/tablemanager.h"

namespace {

// Runs a program to its end, for at most four minutes, and records a test failure with its error
// output when it does not start, crashes, runs out of time or exits with a code other than 0. A
// missing tool thus fails the test instead of skipping it.
bool RunTool(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(240000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << ": " << p.readAllStandardError().toStdString();
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

// LibreOffice's conversion of the files to a format, read back as UTF-8 text each.
std::vector<QString> Convert(const QTemporaryDir& dir, const QStringList& files, const QString& format)
{
    QStringList args{QStringLiteral("--headless"), QStringLiteral("--norestore"),
                     QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                     QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"),
                     dir.filePath(QStringLiteral("out"))};
    args += files;
    std::vector<QString> out;
    // The empty result fails the caller's check of the size before anything is indexed.
    if (!RunTool(QStringLiteral("soffice"), args))
        return out;
    // The extension is the part before the first colon: txt:Text (encoded):UTF8 gives txt, and
    // html stays whole.
    const QString extension = format.section(QLatin1Char(':'), 0, 0);
    for (const QString& f : files) {
        // a/doc.rtf gives doc. The results share one folder, so the files passed in need different
        // base names.
        const QString base = f.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0);
        QFile result(dir.filePath(QStringLiteral("out/%1.%2").arg(base, extension)));
        // A missing result becomes an empty string, which keeps the positions in line with files.
        out.push_back(result.open(QIODevice::ReadOnly) ? QString::fromUtf8(result.readAll()) : QString());
    }
    return out;
}

// Whether the pieces come in this order in the text.
::testing::AssertionResult InOrder(const QString& text, const QStringList& pieces)
{
    // at moves past each piece found, so a piece listed twice has to occur twice. What lies
    // between two pieces is not looked at.
    qsizetype at = 0;
    for (const QString& p : pieces) {
        const qsizetype found = text.indexOf(p, at);
        if (found < 0)
            return ::testing::AssertionFailure() << "\"" << p.toStdString() << "\" missing after " << at << " in\n"
                                                 << text.toStdString();
        at = found + p.size();
    }
    return ::testing::AssertionSuccess();
}

// Adds nothing to the base; it gives the suite its own name, while doc, m_out and Page() are
// inherited.
class RtfOfficeTest : public rtftest::RtfDocTest {};

// Writes four files first: the fixture's document, a document with tables and a drawing, a cell
// range and a clipboard block. They are then converted together, and positions 0 to 3 stand for
// the same files in both formats. Needs soffice and unrtf on the search path.
TEST_F(RtfOfficeTest, LibreOfficeAndUnrtfReadTheDocumentsText)
{
    const QString path = m_out.filePath(QStringLiteral("doc.rtf"));
    {
        CRtfWriter writer(doc.get());
        ASSERT_EQ(writer.WriteDocument(path), 1);
    }
    // A clip and a table, converted in the same calls.
    const QString tablePath = m_out.filePath(QStringLiteral("table.rtf"));
    tabletest::ChainDoc chain;
    {
        std::unique_ptr<TCFrame> frame = tabletest::MakeTableFrame(chain.doc, chain.page, 3, 3, 1000, 1000, 2000, 500);
        CTable* table = TableOfFrame(frame.get());
        TCTableCell* top = tabletest::CellAt(table, 0, 0);
        TCTableCell* below = tabletest::CellAt(table, 1, 0);
        // Merges two cells by hand: the upper one is stretched down to the lower one's bottom
        // edge, then the lower one is taken out of its row and freed. The edge has to be copied
        // before the delete. The rowspan of 2 checked below comes from this.
        top->GetFrame()->m_rect.bottom = below->GetFrame()->m_rect.bottom;
        below->GetRow()->RemoveCell(below);
        delete below;
        TCFrame* shaded = tabletest::CellAt(table, 0, 1)->GetFrame();
        // A cell's frame may have no graphic attributes yet, so they are made before the brush is
        // set.
        if (!shaded->GetGrapAtt())
            shaded->SetGrapAtt(std::make_unique<TCGrapAtt>());
        shaded->GetGrapAtt()->m_brush.m_fillKind = 1;
        shaded->GetGrapAtt()->m_brush.m_pattern = 2;
        // The low byte is red, so 0x00FFFF has red and green full and blue at 0, which is #ffff00
        // in the HTML.
        shaded->GetGrapAtt()->m_brush.m_foreColor = 0x00FFFF; // yellow
        TCTableCell* edged = tabletest::CellAt(table, 2, 2);
        edged->Line(TCCellBorderSet::kTop).Set(0, 0xFFFFFF, 2, 15, 0);
        edged->Line(TCCellBorderSet::kBottom).Set(0, 0xFFFFFF, 5, 30, 0);
        chain.Anchor(std::move(frame), 3);
        // A second table over three pieces.
        for (int i = 0; i < 3; ++i)
            chain.Anchor(tabletest::MakeTableFrame(chain.doc, chain.page, 1, 2, 1000, 4000 + 1000 * i, 2000, 500,
                                                   {QStringLiteral("s%1a").arg(i), QStringLiteral("s%1b").arg(i)}),
                         5);
        // A rectangle beside them: readers that skip the private group show its metafile.
        auto rect = std::make_unique<TCDrawRectangle>();
        rect->SetAsRectangle({0, 0}, {2000, 1000});
        rect->SetBrush(1, 0x0000FF, 0xFFFFFF, 2);
        TCFrame* drawing = chain.doc.NewFrame(TCFrame::kRectangle);
        // The frame is as large as its rectangle, 2000 by 1000; the corners are taken from it once
        // it is set.
        drawing->m_rect = {1000, 8000, 3000, 9000};
        drawing->SetCornersFromRect(drawing->m_rect);
        drawing->SetPage(chain.page, 0);
        drawing->SetContent(std::move(rect));
        chain.doc.GetBodyAnchoredFrames()->AddFrame(drawing, TCFrame::kNoZOrder);
        // Kind 3 with the frame's id ties the drawing to a place in the line's text.
        TCCharNode anchor;
        anchor.kind = 3;
        anchor.value = uint32_t(drawing->m_id);
        chain.line->EnsureNodes()->Add(anchor);
        CRtfWriter writer(&chain.doc);
        ASSERT_EQ(writer.WriteDocument(tablePath), 1);
    }
    // A 2 x 2 range of a 3 x 3 table of the document.
    const QString rangePath = m_out.filePath(QStringLiteral("range.rtf"));
    {
        std::unique_ptr<TCFrame> frame = tabletest::MakeTableFrame(*doc, Page(1), 3, 3, 1000, 6000, 2000, 500);
        TableOfFrame(frame.get())->m_tableId = doc->GetTableManager()->NextTableId();
        // Kept before release() hands the frame to the document and leaves the unique_ptr null.
        TCFrame* tableFrame = frame.get();
        doc->GetBodyAnchoredFrames()->AddFrame(frame.release(), TCFrame::kNoZOrder);
        CRtfWriter writer(doc.get());
        ASSERT_EQ(writer.WriteFrame(rangePath, {}, tableFrame, 0, 0, 2, 2), 1);
    }

    // The clipboard's RTF of a 2 x 3 cell block.
    const QString blockPath = m_out.filePath(QStringLiteral("block.rtf"));
    {
        TCClipData clip;
        clip.CopyDocumentAttributes(*doc);
        clip.m_clipKind = TCClipData::kTableCells;
        clip.m_sourceDoc = doc.get();
        clip.m_objects = std::make_unique<TCFrameList>();
        clip.m_objects->AddFrame(tabletest::MakeTableFrame(*doc, nullptr, 2, 3, 0, 0, 1500, 400,
                                                           {QStringLiteral("k0"), QStringLiteral("k1"), QStringLiteral("k2"),
                                                            QStringLiteral("k3"), QStringLiteral("k4"), QStringLiteral("k5")})
                                     .release(),
                                 0);
        ASSERT_TRUE(ClipServices().exportRtf);
        // The end of this scope closes the file and flushes it, so LibreOffice reads it whole.
        QFile block(blockPath);
        ASSERT_TRUE(block.open(QIODevice::WriteOnly));
        block.write(ClipServices().exportRtf(clip, *doc));
    }

    const QTemporaryDir dir;
    const std::vector<QString> texts =
        Convert(dir, {path, tablePath, rangePath, blockPath}, QStringLiteral("txt:Text (encoded):UTF8"));
    // The checks below index by position, so a failed conversion has to end the test here.
    ASSERT_EQ(texts.size(), 4u);
    const QString text = texts[0];
    EXPECT_TRUE(InOrder(text, {QStringLiteral("line 0"), QStringLiteral("한국어 line 1"), QStringLiteral("l"),
                               QStringLiteral("ine"), QStringLiteral("\tx") + QChar(0x0E01), QStringLiteral("li"),
                               QStringLiteral("ne 3"), QStringLiteral("li"), QStringLiteral("ne 4"),
                               QStringLiteral("line 5")}));
    // r1c0 is not in the list because its cell was merged into r0c0 above.
    EXPECT_TRUE(InOrder(texts[1], {QStringLiteral("r0c0"), QStringLiteral("r0c1"), QStringLiteral("r1c1"),
                                   QStringLiteral("r2c2"), QStringLiteral("s0a"), QStringLiteral("s1b"),
                                   QStringLiteral("s2b")}));
    // Catches a piece of the chained table being written twice.
    EXPECT_EQ(texts[1].count(QStringLiteral("s0a")), 1);

    const std::vector<QString> pages = Convert(dir, {path, tablePath, rangePath, blockPath}, QStringLiteral("html"));
    ASSERT_EQ(pages.size(), 4u);
    const QString html = pages[0];
    // The letters of one "line" each carry a format: l bold, i italic, n underlined, e red. The
    // note patterns use \s+ because the HTML may break a line between two words.
    const struct {
        const char* name;
        QRegularExpression pattern;
    } cases[] = {
        {"bold", QRegularExpression(QStringLiteral("<b>l</b>"))},
        {"italic", QRegularExpression(QStringLiteral("<i>i</i>"))},
        {"underline", QRegularExpression(QStringLiteral("<u>n</u>"))},
        {"red", QRegularExpression(QStringLiteral("color=\"#ff0000\">(<font[^>]*>)?e<"), QRegularExpression::CaseInsensitiveOption)},
        {"footnote", QRegularExpression(QStringLiteral("sdfootnote1"))},
        {"endnote", QRegularExpression(QStringLiteral("sdendnote1"))},
        {"footnote text", QRegularExpression(QStringLiteral("foot\\s+text"))},
        {"endnote text", QRegularExpression(QStringLiteral("end\\s+text"))},
        {"bookmark", QRegularExpression(QStringLiteral("name=\"a\\{b\\}\""))},
        {"header", QRegularExpression(QStringLiteral("HEAD"))},
        {"footer", QRegularExpression(QStringLiteral("FOOT"))},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(c.pattern.match(html).hasMatch()) << c.name << "\n" << html.toStdString();

    const QString tables = pages[1];
    EXPECT_TRUE(tables.contains(QStringLiteral("rowspan=\"2\""))) << tables.toStdString();
    EXPECT_TRUE(tables.contains(QStringLiteral("#ffff00"), Qt::CaseInsensitive)) << tables.toStdString();
    EXPECT_EQ(tables.count(QStringLiteral("s1a")), 1);
    // The private words mean nothing to LibreOffice, so the image has to come from the metafile
    // inside \zelrslt.
    EXPECT_TRUE(tables.contains(QStringLiteral("<img"))) << "the rectangle's metafile";
    // The range: two rows of two cells.
    const QString range = pages[2];
    // The tags are counted without their closing bracket, so that attributes do not matter.
    EXPECT_EQ(range.count(QStringLiteral("<tr")), 2) << range.toStdString();
    EXPECT_EQ(range.count(QStringLiteral("<td")), 4) << range.toStdString();
    EXPECT_TRUE(InOrder(range, {QStringLiteral("r0c0"), QStringLiteral("r0c1"), QStringLiteral("r1c0"),
                                QStringLiteral("r1c1")}));
    EXPECT_FALSE(range.contains(QStringLiteral("r2c2")));
    // The cell block: two rows of three cells, in order.
    const QString block = pages[3];
    EXPECT_EQ(block.count(QStringLiteral("<tr")), 2) << block.toStdString();
    EXPECT_EQ(block.count(QStringLiteral("<td")), 6) << block.toStdString();
    // The </tr> between k2 and k3 shows that the first row ends after its three cells.
    EXPECT_TRUE(InOrder(block, {QStringLiteral("k0"), QStringLiteral("k1"), QStringLiteral("k2"), QStringLiteral("</tr>"),
                                QStringLiteral("k3"), QStringLiteral("k4"), QStringLiteral("k5")}));

    // unrtf's text: the same text in order.
    QByteArray unrtf;
    ASSERT_TRUE(RunTool(QStringLiteral("unrtf"), {QStringLiteral("--text"), path}, &unrtf));
    EXPECT_TRUE(InOrder(QString::fromUtf8(unrtf), {QStringLiteral("line 0"), QStringLiteral("line 1"),
                                                   QStringLiteral("ne 3"), QStringLiteral("line 5")}));
}

} // namespace
