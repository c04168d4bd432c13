#include "view/zelview.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/appenv.h"
#include "app/filedialog.h"
#include "caret/caret.h"
#include "caret/selectionset.h"
#include "model/frame.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "framework/print/printerdc.h"
#include "pictures/pageimages_testdoc.h"
#include "print/printjob.h"
#include "print/printrun.h"
#include "doctools/bookbind.h"
#include "model/typeset.h"
#include <QFileInfo>
#include <optional>

namespace {

// pdfinfo's page count and the size of each page in points.
struct PdfInfo {
    int pages = 0;
    std::vector<QSizeF> sizes;
};

PdfInfo ReadPdfInfo(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                        QStringLiteral("999"), path});
    p.waitForFinished(30000);
    PdfInfo info;
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    if (auto m = pages.match(out); m.hasMatch())
        info.pages = m.captured(1).toInt();
    const QRegularExpression size(QStringLiteral("^Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+)"),
                                  QRegularExpression::MultilineOption);
    for (auto it = size.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        info.sizes.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return info;
}

// The page numbers of "Page n" in the text of each PDF page, in order.
std::vector<int> PagesInPdf(const QString& path)
{
    std::vector<int> found;
    const PdfInfo info = ReadPdfInfo(path);
    for (int i = 1; i <= info.pages; ++i) {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(i), QStringLiteral("-l"),
                                              QString::number(i), path, QStringLiteral("-")});
        p.waitForFinished(30000);
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        const QRegularExpression re(QStringLiteral("Page (\\d+)"));
        for (auto it = re.globalMatch(text); it.hasNext();)
            found.push_back(it.next().captured(1).toInt());
    }
    return found;
}

// The whole text of a PDF, its non-empty lines in order.
QStringList PdfLines(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    QStringList lines;
    for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty())
            lines << l.trimmed();
    return lines;
}

// The page documents of the loop tests, or one of body text: paragraphs "Line 1".."Line n"
// flowing over A4 pages through the real composer.
class PrintDoc : public pagetest::PageDoc {
public:
    void MakeBodyText(int paragraphs)
    {
        fw::gditest::EnsureGuiApp();
        InstallDocumentServices();
        m_d = std::make_unique<flowtest::FlowDoc>(1);
        InstallFlowServices();
        m_d->UseA4Pages();
        const uint16_t gulim = m_d->AddFace(QStringLiteral("굴림"));
        TCTextAtt att;
        att.SetHangulFace(gulim);
        att.SetLatinFace(gulim);
        att.SetHangulSize(240);
        att.SetLatinSize(240);
        const uint16_t text = m_d->doc.GetTextAttArray()->FindOrAdd(att);
        for (int n = 1; n <= paragraphs; ++n) {
            TCLine* line = flowtest::FlowDoc::AddLine(m_d->Body(1), QString(), true, true);
            line->GetNodes()->RemoveAll();
            line->GetNodes()->InsertText(QStringLiteral("Line %1").arg(n) + QChar(10), text, 0);
        }
        ReflowFrame(&m_d->doc, m_d->Body(1));
    }
    flowtest::FlowDoc& Flow() { return *m_d; }
};

class PrintLoopTest : public ::testing::Test {
protected:
    void Make(int pages, int pictureEvery = 0)
    {
        m_doc.Make(pages, false, pictureEvery);
        Open();
    }
    void MakeBodyText(int paragraphs)
    {
        m_doc.MakeBodyText(paragraphs);
        Open();
    }
    void Open()
    {
        m_doc.Doc().SetTitle(QStringLiteral("report.mrt"));
        m_view = std::make_unique<CZelView>(&m_doc.Doc());
        m_view->OnInitialUpdate();
        m_env.SetDefaults();
        m_previous = GetAppEnv();
        SetAppEnv(&m_env);
    }
    void TearDown() override
    {
        m_view.reset();
        SetAppEnv(m_previous);
    }
    TCPrintOptions Opt() { return TCPrintOptions(m_env.PrintSettings()); }
    // Prints the document into a PDF file and answers its path (empty when the job failed).
    QString PrintToPdf()
    {
        TCPrintInfo info;
        info.dc = fw::PrinterDC::Create(QString(), nullptr);
        info.direct = true;
        info.flags = PD_PRINTTOFILE;
        info.outputFile = m_dir.filePath(QStringLiteral("out%1.pdf").arg(++m_jobs));
        const int result = m_view->RunPrintJob(info);
        return result > 0 && QFile::exists(info.outputFile) ? info.outputFile : QString();
    }

    // A text block from (anchor, anchorIndex) to (line, index), as the mouse leaves it.
    void SelectText(TCLine* anchor, int anchorIndex, TCLine* line, int index)
    {
        TCCaret* caret = m_doc.Doc().m_caret;
        caret->m_mode = TCCaret::kBlock;
        caret->m_anchorLine = anchor;
        caret->m_anchorIndex = uint16_t(anchorIndex);
        caret->m_line = line;
        caret->m_index = uint16_t(index);
        caret->m_frame = line->GetFrame();
    }

    QTemporaryDir m_dir;
    PrintDoc m_doc;
    std::unique_ptr<CZelView> m_view;
    TCAppEnv m_env;
    TCAppEnv* m_previous = nullptr;
    int m_jobs = 0;
};

} // namespace

TEST_F(PrintLoopTest, StandardLoopPrintsEveryPageInOrderOnA4)
{
    Make(7);
    const QString pdf = PrintToPdf();
    ASSERT_FALSE(pdf.isEmpty());
    const PdfInfo info = ReadPdfInfo(pdf);
    EXPECT_EQ(info.pages, 7);
    ASSERT_EQ(info.sizes.size(), 7u);
    for (const QSizeF& s : info.sizes) {
        EXPECT_NEAR(s.width(), 595.3, 0.6);
        EXPECT_NEAR(s.height(), 841.9, 0.6);
    }
    EXPECT_EQ(PagesInPdf(pdf), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    // What is not kept for the next job is back at its default; the path is the document's.
    EXPECT_EQ(Opt().copies(), 1);
    EXPECT_EQ(Opt().documentPath(), QStringLiteral("report.mrt"));
    EXPECT_FALSE(m_view->IsPrinting());
    EXPECT_EQ(m_doc.Doc().m_printing, 0);
}

// Printing to a file without a name asks for one with the save dialog; Cancel prints nothing.
TEST_F(PrintLoopTest, PrintToFileAsksForTheFileWithTheSaveDialog)
{
    Make(3);
    const QString target = m_dir.filePath(QStringLiteral("chosen.pdf"));
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer ? "chosen" : "cancelled");
        fw::ui::ScopedDialogScript script;
        TCFileDialogRecord asked;
        script.Answer<TCFileDialogRecord>(CFileDialogEx::kTemplateId, [&](TCFileDialogRecord& r) {
            asked = r;
            if (!answer)
                return fw::IDCANCEL;
            r.files = QStringList{target};
            return fw::IDOK;
        });
        TCPrintInfo info;
        info.dc = fw::PrinterDC::Create(QString(), nullptr);
        info.direct = true;
        info.flags = PD_PRINTTOFILE;
        const int result = m_view->RunPrintJob(info);
        EXPECT_EQ(script.Shown(), std::vector<int>{CFileDialogEx::kTemplateId});
        EXPECT_FALSE(asked.open);
        EXPECT_EQ(asked.title, fw::LoadResourceString(61512));
        EXPECT_EQ(asked.defaultExtension, fw::LoadResourceString(61509));
        EXPECT_EQ(asked.initialName, fw::LoadResourceString(61510));
        EXPECT_EQ(result > 0, answer);
        EXPECT_EQ(QFile::exists(target), answer);
        if (answer) {
            EXPECT_EQ(PagesInPdf(target), (std::vector<int>{1, 2, 3}));
        }
        EXPECT_FALSE(m_view->IsPrinting());
    }
}

// Selection only with an object selected: one sheet, the page that holds it, and on it only the
// selected picture (no text of the page's text box).
TEST_F(PrintLoopTest, SelectionOnlyPrintsTheSelectedObjectOnItsPage)
{
    Make(7, 3);
    TCPage* third = m_doc.Doc().GetBodyPages()->GetAt(2);
    TCFrame* picture = nullptr;
    for (TCFrame* f = third->GetBodyFrames().GetFirst(); f; f = third->GetBodyFrames().GetNext(f))
        if (f->m_type != TCFrame::kTextBox)
            picture = f;
    ASSERT_NE(picture, nullptr);
    m_doc.Doc().m_selection->AddTail(picture);
    Opt().setSelectionOnly(true);
    Opt().setReverseOrder(true);
    const QString pdf = PrintToPdf();
    m_doc.Doc().m_selection->RemoveAll(false);
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(ReadPdfInfo(pdf).pages, 1);
    EXPECT_TRUE(PagesInPdf(pdf).empty());
    QProcess images;
    images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    images.waitForFinished(30000);
    // Two heading lines, then one line per image.
    EXPECT_EQ(QString::fromUtf8(images.readAllStandardOutput()).trimmed().split(QLatin1Char('\n')).size(), 3);
}

// Selection only with a text block in a text box: one sheet, the page of the box, and in the box
// only the selected words; the box gets its own lines back.
TEST_F(PrintLoopTest, SelectedTextOfATextBoxPrintsAloneOnThePageOfTheBox)
{
    Make(5);
    CZelDoc& doc = m_doc.Doc();
    TCFrameList& frames = doc.GetBodyPages()->GetAt(2)->GetBodyFrames();
    TCFrame* box = frames.GetFirst();
    while (box && box->m_type != TCFrame::kTextBox)
        box = frames.GetNext(box);
    ASSERT_TRUE(box);
    TCLine* line = box->GetFirstLine();
    ASSERT_EQ(flowtest::FlowDoc::Text(line), QStringLiteral("쪽 3 Page 3 한글"));
    SelectText(line, 4, line, 11);  // "Page 3 "
    doc.SetModifiedMark(false);
    Opt().setSelectionOnly(true);
    Opt().setReverseOrder(true);
    const QString pdf = PrintToPdf();
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(ReadPdfInfo(pdf).pages, 1);
    EXPECT_EQ(PdfLines(pdf), QStringList{QStringLiteral("Page 3")});
    EXPECT_EQ(box->GetFirstLine(), line);
    EXPECT_EQ(box->GetLineList()->GetCount(), 1);
    EXPECT_EQ(flowtest::FlowDoc::Text(line), QStringLiteral("쪽 3 Page 3 한글"));
    EXPECT_EQ(doc.m_selection->GetFirstFrame(), nullptr);
    EXPECT_FALSE(doc.IsModified());
}

// Selection only with a text block in body text: the block starts and ends a page while the job
// runs, so only its text prints, on as many pages as it needs; afterwards every line stands where
// it stood, the block is the same text and the document is not modified.
TEST_F(PrintLoopTest, SelectedBodyTextPrintsAloneOnItsPagesAndTheTextComesBack)
{
    MakeBodyText(150);
    CZelDoc& doc = m_doc.Doc();
    const int pages = doc.GetBodyPageCount();
    ASSERT_GE(pages, 3);
    const std::string before = m_doc.Flow().Dump();
    TCLine* from = m_doc.Flow().Find(QStringLiteral("Line 40"));
    TCLine* to = m_doc.Flow().Find(QStringLiteral("Line 100"));
    ASSERT_TRUE(from && to);
    ASSERT_NE(from->GetPage()->GetFirstLine(), from);  // the block does not start a page already
    // Anchored at the end, the caret at the start: the block is still printed forwards.
    SelectText(to, 2, from, 2);
    doc.SetModifiedMark(false);
    Opt().setSelectionOnly(true);
    Opt().setReverseOrder(true);
    const QString pdf = PrintToPdf();
    ASSERT_FALSE(pdf.isEmpty());
    QStringList expected{QStringLiteral("ne 40")};
    for (int n = 41; n <= 99; ++n)
        expected << QStringLiteral("Line %1").arg(n);
    expected << QStringLiteral("Li");
    EXPECT_EQ(PdfLines(pdf), expected);
    const int sheets = ReadPdfInfo(pdf).pages;
    EXPECT_GE(sheets, 2);
    EXPECT_LT(sheets, pages);

    EXPECT_EQ(m_doc.Flow().Dump(), before);
    EXPECT_EQ(doc.GetBodyPageCount(), pages);
    EXPECT_FALSE(doc.IsModified());
    const TCCaret* caret = doc.m_caret;
    EXPECT_EQ(flowtest::FlowDoc::Text(caret->m_anchorLine), QStringLiteral("Line 100"));
    EXPECT_EQ(caret->m_anchorIndex, 2);
    EXPECT_EQ(flowtest::FlowDoc::Text(caret->m_line), QStringLiteral("Line 40"));
    EXPECT_EQ(caret->m_index, 2);
}

TEST_F(PrintLoopTest, SettingsChooseOrderPagesAndLayout)
{
    struct Case {
        const char* name;
        std::function<void(TCPrintOptions)> set;
        int sheets;
        std::vector<int> pages;  // "Page n" texts in order; empty: not checked
        QSizeF sheet;            // size of the first sheet in points
    };
    const QSizeF a4(595.3, 841.9), a4Wide(841.9, 595.3);
    const Case cases[] = {
        {"reverse order", [](TCPrintOptions o) { o.setReverseOrder(true); }, 7, {7, 6, 5, 4, 3, 2, 1}, a4},
        {"odd numbers from 2",
         [](TCPrintOptions o) {
             o.setOddEvenPages(1);
             o.setUseFirstPageNumber(true);
             o.setFirstPageNumber(2);
         },
         3, {2, 4, 6}, a4},
        {"grid of 2", [](TCPrintOptions o) { o.setGridLayout(true); o.setPagesPerSheet(2); }, 4,
         {1, 2, 3, 4, 5, 6, 7}, a4Wide},
        {"handouts of 3", [](TCPrintOptions o) { o.setHandoutLayout(true); o.setPagesPerSheet(3); }, 3,
         {1, 2, 3, 4, 5, 6, 7}, a4},
        {"grid of 2, two copies without a driver's copies",
         [](TCPrintOptions o) {
             o.setGridLayout(true);
             o.setPagesPerSheet(2);
             o.setCopies(2);
         },
         8, {1, 2, 1, 2, 3, 4, 3, 4, 5, 6, 5, 6, 7, 7}, a4Wide},
        {"two copies in the standard loop", [](TCPrintOptions o) { o.setCopies(2); }, 14, {}, a4},
    };
    Make(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_env.SetDefaultPrintSettings();
        c.set(Opt());
        const QString pdf = PrintToPdf();
        ASSERT_FALSE(pdf.isEmpty());
        const PdfInfo info = ReadPdfInfo(pdf);
        EXPECT_EQ(info.pages, c.sheets);
        ASSERT_FALSE(info.sizes.empty());
        EXPECT_NEAR(info.sizes[0].width(), c.sheet.width(), 0.6);
        EXPECT_NEAR(info.sizes[0].height(), c.sheet.height(), 0.6);
        if (!c.pages.empty()) {
            EXPECT_EQ(PagesInPdf(pdf), c.pages);
        }
        // The first page number applies to one job only.
        EXPECT_FALSE(Opt().useFirstPageNumber());
    }
    // The document's numbering is its own again.
    EXPECT_EQ(printrun::FirstPageNumberOf(&m_doc.Doc()), 1);
}

TEST_F(PrintLoopTest, APageTwiceThePaperHeightPrintsOnTwoTiles)
{
    Make(1);
    // Exactly as wide as the sheet (595 points) and twice as tall (2 × 842 points).
    m_doc.Doc().GetBodyPages()->GetAt(0)->m_paper.SetPaperSize(595 * 20, 2 * 842 * 20);
    Opt().setTilePages(true);
    const QString pdf = PrintToPdf();
    ASSERT_FALSE(pdf.isEmpty());
    const PdfInfo info = ReadPdfInfo(pdf);
    EXPECT_EQ(info.pages, 2);
    // The text stands near the page's top: on the first tile only.
    EXPECT_EQ(PagesInPdf(pdf), (std::vector<int>{1}));
}

TEST(PrintRun, GridScaleAndTileCounts)
{
    // Cells and a page of 1000 twips: the ratios are the cell's sides in tenths.
    const struct {
        int cellW, cellH, want;
    } scales[] = {{700, 710, 70}, {700, 700, 69}, {450, 600, 44}, {1000, 1000, 100}, {1200, 999, 99}};
    for (const auto& s : scales) {
        SCOPED_TRACE(s.cellW * 10000 + s.cellH);
        EXPECT_EQ(printrun::GridScale(s.cellW, s.cellH, 1000, 1000), s.want);
    }
    EXPECT_EQ(printrun::TileCount(14033, 7017, 0), 2);   // a remainder is one more sheet
    EXPECT_EQ(printrun::TileCount(14034, 7017, 0), 2);   // exactly two sheets: no third
    EXPECT_EQ(printrun::TileCount(14040, 7017, 50), 2);  // a remainder inside the margin adds none
    EXPECT_EQ(printrun::TileCount(4957, 4958, 0), 1);    // narrower than the paper
    const struct {
        int perSheet;
        bool portrait;
        int cols, rows;
    } grids[] = {{2, true, 2, 1}, {2, false, 1, 2}, {3, true, 2, 2}, {6, false, 2, 3}, {13, true, 7, 2},
                 {16, false, 4, 4}, {20, false, 4, 5}, {25, true, 5, 5}};
    for (const auto& g : grids) {
        SCOPED_TRACE(g.perSheet);
        const printrun::Grid grid = printrun::GridFor(g.perSheet, g.portrait);
        EXPECT_EQ(grid.cols, g.cols);
        EXPECT_EQ(grid.rows, g.rows);
    }
}

TEST(PrintRun, RunsCopiesAndJobNames)
{
    TCPrintInfo info;
    info.fromPage = 5;
    info.toPage = 3;
    info.minPage = 1;
    info.maxPage = 7;
    printrun::Run r = printrun::MakeRun(info, 1, false, false);
    EXPECT_EQ(r.start, 5);
    EXPECT_EQ(r.end, 2);
    EXPECT_EQ(r.step, -1);
    info.fromPage = 0;
    info.toPage = 9;
    r = printrun::MakeRun(info, 3, true, true);  // clamped to 1..7, reversed, numbered from 3
    EXPECT_EQ(r.start, 9);
    EXPECT_EQ(r.end, 2);
    EXPECT_EQ(info.minPage, 9);
    EXPECT_EQ(info.maxPage, 2);

    int sets = 0, repeats = 0;
    fw::DevMode collating;
    collating.fields = fw::DM_COLLATE | fw::DM_COPIES;
    collating.collate = 1;
    printrun::CopiesFrom(collating, 3, &sets, &repeats);
    EXPECT_EQ(sets * 10 + repeats, 11);
    fw::DevMode plain;
    plain.collate = 1;
    printrun::CopiesFrom(plain, 3, &sets, &repeats);
    EXPECT_EQ(sets * 10 + repeats, 31);
    plain.collate = 0;
    printrun::CopiesFrom(plain, 3, &sets, &repeats);
    EXPECT_EQ(sets * 10 + repeats, 13);

    EXPECT_EQ(PrintJobName(QString(30, QLatin1Char('a'))), QString(30, QLatin1Char('a')));
    EXPECT_EQ(PrintJobName(QString(31, QLatin1Char('a'))), QString(30, QLatin1Char('a')) + QStringLiteral("..."));
}

namespace {

QString ReadLog(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray b = f.readAll();
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData()), b.size() / 2);
}

} // namespace

TEST_F(PrintLoopTest, PrintDirectToAMissingPrinterLogsAndAnswersMinusThree)
{
    Make(2);
    SetPrintLogFolderForTesting(m_dir.path());
    EXPECT_EQ(m_view->PrintDirect(QStringLiteral("no-such-printer-here"), -1, -1, 0, -1), -3);
    // A path is never a printer.
    EXPECT_EQ(m_view->PrintDirect(m_dir.filePath(QStringLiteral("out.pdf")), -1, -1, 0, -1), -3);
    SetPrintLogFolderForTesting(QString());
    QFile f(m_dir.filePath(QStringLiteral("PrintOut.log")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // UTF-16LE without a byte-order mark: the separator's first hyphen is 2D 00.
    ASSERT_GE(bytes.size(), 4);
    EXPECT_EQ(bytes.left(2), QByteArray("-\0", 2));
    const QString text = ReadLog(f.fileName());
    const QRegularExpression entry(QString::fromUtf16(u"^-{30}\\n\\d{4}년 \\d{1,2}월 \\d{1,2}일 \\d{1,2}시 \\d{1,2}분 \\d{1,2}초\\n"
                                                      u"ERR_PRINTEX_OPENPRINTER_FAILED\\n"));
    EXPECT_TRUE(entry.match(text).hasMatch()) << text.toStdString();
    // Two jobs append: the first entry stays in front of the second's separator.
    EXPECT_EQ(text.count(QStringLiteral("ERR_PRINTEX_OPENPRINTER_FAILED\n")), 2);
    EXPECT_EQ(QFile::permissions(f.fileName()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

TEST(PrintLog, NeverFollowsALinkAndRotatesOnceAtItsCap)
{
    QTemporaryDir dir;
    SetPrintLogFolderForTesting(dir.path());
    const QString log = PrintLogPath();
    const QString target = dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QFile::link(target, log));
    AppendPrintLog(QStringLiteral("x\n"));
    EXPECT_FALSE(QFile::exists(target));
    QFile::remove(log);

    // Just under the cap (1 MiB), then an entry that would pass it: the full file moves aside whole.
    const QString half(250 * 1024, QLatin1Char('a'));
    AppendPrintLog(half);
    AppendPrintLog(half);
    EXPECT_EQ(QFileInfo(log).size(), 1024000);
    const QString more(20000, QLatin1Char('b'));
    AppendPrintLog(more);
    EXPECT_EQ(ReadLog(log), more);
    EXPECT_EQ(QFileInfo(log + QStringLiteral(".1")).size(), 1024000);
    AppendPrintLog(half);
    AppendPrintLog(half);  // rotates again: only one old file is kept
    EXPECT_EQ(QFileInfo(log + QStringLiteral(".1")).size(), 40000 + 512000);
    EXPECT_FALSE(QFile::exists(log + QStringLiteral(".2")));
    SetPrintLogFolderForTesting(QString());
}

// Bound documents print after the document; each nested job starts with the switch cleared, so
// documents bound to each other (or to themselves) print once each and the walk ends.
TEST_F(PrintLoopTest, BoundDocumentsPrintOnceEachWithTheSwitchCleared)
{
    Make(7);
    QTemporaryDir bound;
    const QString a = bound.filePath(QStringLiteral("a.mrt")), b = bound.filePath(QStringLiteral("b.mrt"));
    for (const QString& p : {a, b}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TCBookBindArray& binding = m_doc.Doc().GetTypesetInfo()->GetBookBinding();
    binding.m_paths = {a, b, a, bound.path(), bound.filePath(QStringLiteral("missing.mrt"))};
    binding.m_mode = TCBookBindArray::kContinueEven;
    std::vector<std::pair<QString, int>> calls;
    std::vector<bool> switchSeen;
    TCPrintServices saved = PrintServices();
    PrintServices().printBoundDocument = [&](const QString& path, int mode, int& next) {
        switchSeen.push_back(Opt().printBoundDocuments());
        calls.emplace_back(QFileInfo(path).fileName(), next);
        // The bound document's own job runs here; it binds the main document again.
        if (Opt().printBoundDocuments())
            return false;
        next += 7;
        return true;
    };
    Opt().setPrintBoundDocuments(true);
    ASSERT_FALSE(PrintToPdf().isEmpty());
    PrintServices() = saved;
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].first, QStringLiteral("a.mrt"));
    EXPECT_EQ(calls[1].first, QStringLiteral("b.mrt"));
    EXPECT_EQ(calls[0].second, 8);   // after seven pages
    EXPECT_EQ(calls[1].second, 16);  // 8 + 7 = 15, raised to the next even number
    EXPECT_EQ(switchSeen, (std::vector<bool>{false, false}));
}

namespace {

struct WordBox {
    QString word;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

std::vector<WordBox> WordBoxes(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    std::vector<WordBox> boxes;
    const QRegularExpression re(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        boxes.push_back({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                         m.captured(4).toDouble()});
    }
    return boxes;
}

// The lowest box of a word on the page (the header texts stand below the body text).
std::optional<WordBox> Lowest(const std::vector<WordBox>& boxes, const QString& word)
{
    std::optional<WordBox> found;
    for (const WordBox& b : boxes)
        if (b.word == word && (!found || b.yMin > found->yMin))
            found = b;
    return found;
}

} // namespace

// The page number stands one text height (10 points) above the file name when both are at the
// bottom centre; with the file name at the top left the two are placed independently.
TEST_F(PrintLoopTest, HeaderTextsStandWhereTheirFlagsPutThem)
{
    Make(1);
    Opt().setHeaderFlags(TCPrintOptions::kHeaderFileName | TCPrintOptions::kHeaderPageNumber);
    Opt().setHeaderAlign(41);
    QString pdf = PrintToPdf();
    ASSERT_FALSE(pdf.isEmpty());
    auto boxes = WordBoxes(pdf);
    auto name = Lowest(boxes, QStringLiteral("report.mrt"));
    auto number = Lowest(boxes, QStringLiteral("1"));
    ASSERT_TRUE(name && number);
    EXPECT_GT(name->yMin, 780);
    EXPECT_NEAR(name->yMax - number->yMax, 10.0, 1.5);
    EXPECT_NEAR((number->xMin + number->xMax) / 2, (name->xMin + name->xMax) / 2, 3.0);

    m_env.SetDefaultPrintSettings();
    Opt().setHeaderFlags(TCPrintOptions::kHeaderFileName | TCPrintOptions::kHeaderPageNumber);
    Opt().setHeaderAlign(32);
    pdf = PrintToPdf();
    ASSERT_FALSE(pdf.isEmpty());
    boxes = WordBoxes(pdf);
    name = Lowest(boxes, QStringLiteral("report.mrt"));
    number = Lowest(boxes, QStringLiteral("1"));
    ASSERT_TRUE(name && number);
    EXPECT_LT(name->yMax, 30);
    EXPECT_LT(name->xMin, 30);
    EXPECT_GT(number->yMin, 800);
}
