// The benchmark document: 5,600 paragraphs of mixed Korean and Latin text laid out by the real
// composer onto about 560 A4 pages. Its layout is checked against a digest on every run; the page
// drawing benchmarks (every page into an image at 96 dpi, every page into one PDF at 300 dpi) run
// only with MIR_BENCH=1.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QCryptographicHash>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/services.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/testing.h"
#include "layout/composer.h"
#include "layout/glyphrun.h"
#include "layout/overflow.h"
#include "layout/reflow.h"
#include "layout/reflow_testdoc.h"
#include "model/fonttable.h"
#include "model/textatt.h"
#include "view/pagedraw.h"

namespace {

bool BenchEnabled()
{
    const char* v = std::getenv("MIR_BENCH");
    return v && std::string(v) == "1";
}

uint16_t Face(CZelDoc& doc, const QString& name)
{
    TCFontEntry entry;
    TCLogFont lf;
    lf.SetFaceName(name);
    lf.SetCharSet(fw::HANGUL_CHARSET);
    entry.SetLogFont(lf);
    return uint16_t(doc.GetFontArray()->FindOrAddFont(entry));
}

uint16_t Att(CZelDoc& doc, uint16_t hangul, uint16_t latin, int size, uint16_t style)
{
    TCTextAtt att;
    att.SetHangulFace(hangul);
    att.SetLatinFace(latin);
    att.SetHangulSize(uint16_t(size));
    att.SetLatinSize(uint16_t(size));
    att.SetStyle(style);
    return doc.GetTextAttArray()->FindOrAdd(att);
}

// The benchmark document on A4 pages, laid out by the real composer. Every paragraph is a plain
// Korean sentence in koreanFace (10 pt), a bold Latin one (12 pt, Korean face 바탕, Latin face
// DejaVu Serif) and the Korean sentence again.
class BenchDocument {
public:
    explicit BenchDocument(const QString& koreanFace = QStringLiteral("굴림")) : m_doc(1)
    {
        fw::gditest::EnsureGuiApp();
        InstallDocumentServices();
        InstallFlowServices();
        TCPage* first = m_doc.Page(1);
        first->GetBodyFrames().RemoveAll();
        first->CopySettingsFrom(nullptr);
        first->m_layout.SetDefaults();
        EnsurePageFrames(&m_doc.doc, first);

        const uint16_t gulim = Face(m_doc.doc, koreanFace);
        const uint16_t batang = Face(m_doc.doc, QStringLiteral("바탕"));
        const uint16_t serif = Face(m_doc.doc, QStringLiteral("DejaVu Serif"));
        const uint16_t plain = Att(m_doc.doc, gulim, gulim, 200, 0);
        const uint16_t bold = Att(m_doc.doc, batang, serif, 240, TCTextAtt::kStyleBold);
        TCFrame* body = m_doc.Body(1);
        for (int i = 0; i < kParagraphs; ++i) {
            TCLine* line = flowtest::FlowDoc::AddLine(body, QString(), true, true);
            TCCharNodeArray* nodes = line->GetNodes();
            nodes->RemoveAll();
            nodes->InsertText(Korean(), plain, 0);
            nodes->InsertText(Latin(), bold, nodes->GetSize());
            nodes->InsertText(Korean() + QChar(10), plain, nodes->GetSize());
        }
    }

    static constexpr int kParagraphs = 5600;

    static QString Korean()
    {
        return QString::fromUtf8("나랏말싸미 듕귁에 달아 문자와로 서르 사맛디 아니할쎄 이런 전차로 어린 百姓이 "
                                 "니르고져 홇 배 이셔도 마참내 제 뜨들 시러 펴디 몯핧 노미 하니라 ");
    }
    static QString Latin() { return QStringLiteral("The quick brown fox jumps over the lazy dog 1234. "); }

    // Lays the document out; the seconds it took.
    double Layout()
    {
        const auto t0 = std::chrono::steady_clock::now();
        ReflowFrame(&m_doc.doc, m_doc.Body(1));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }

    int Pages() const { return m_doc.doc.GetBodyPages()->GetSize(); }
    TCPage* Page(int n) const { return m_doc.Page(n); }
    CZelDoc& Doc() { return m_doc.doc; }
    QSize PaperPixels(int dpi) const
    {
        const TCPage* p = m_doc.Page(1);
        return QSize(fw::MulDiv(p->m_paper.m_width, dpi, 1440), fw::MulDiv(p->m_paper.m_height, dpi, 1440));
    }

    // Every body line's page, y, ascent, descent, node count and node positions, hashed.
    QString LayoutDigest() const
    {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (int n = 1; n <= Pages(); ++n) {
            const TCFrame* body = m_doc.Body(n);
            for (const TCLine* l = body ? body->GetFirstLine() : nullptr; l; l = l->GetOwner()->GetNext(l)) {
                QByteArray row = QByteArray::number(n) + ' ' + QByteArray::number(l->GetY()) + ' ' +
                                 QByteArray::number(l->GetAscent()) + ' ' + QByteArray::number(l->GetDescent()) +
                                 ' ' + QByteArray::number(l->GetCharCount()) + ':';
                for (int32_t x : l->XPositions())
                    row += ' ' + QByteArray::number(x);
                hash.addData(row + '\n');
            }
        }
        return QString::fromLatin1(hash.result().toHex());
    }

    // Draws page n on dc as the page loop does.
    void DrawPage(fw::DC& dc, TCDrawContext& ctx, int n)
    {
        RunDrawFlags().currentPageNumber = n;
        m_doc.Page(n)->Draw(&dc, &ctx, true, false);
    }

private:
    flowtest::FlowDoc m_doc;
};

TCDrawContext PageContext(CZelDoc& doc, int dpi)
{
    TCDrawContext ctx;
    ctx.doc = &doc;
    ctx.dpiX = ctx.dpiY = dpi;
    ctx.options.SetOutputDefaults();
    return ctx;
}

TEST(RenderBench, LayoutOfTheBenchmarkDocumentIsUnchanged)
{
    ScopedDrawState state;
    BenchDocument d;
    d.Layout();
    EXPECT_EQ(d.Pages(), 560);
    // Recorded from the text layer that measured every character through a fresh font; measuring
    // through cached fonts and glyph advances must give the very same lines.
    EXPECT_EQ(d.LayoutDigest().toStdString(), "1374d905bc1e7f953d516f5b8e8cbc410cfdcd39b87bed95738ba160acb48e9f");
}

TEST(RenderBench, BenchRenderDocument)
{
    if (!BenchEnabled())
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    ScopedDrawState state;
    BenchDocument d;
    const double layout = d.Layout();
    const int pages = d.Pages();
    ASSERT_GE(pages, 500);

    TCDrawContext ctx = PageContext(d.Doc(), 96);
    const QSize paper = d.PaperPixels(96);
    const int w = paper.width(), h = paper.height();
    fw::ImageDC dc(w, h, 0xFFFFFF, 96);
    const auto t1 = std::chrono::steady_clock::now();
    for (int n = 1; n <= pages; ++n) {
        // A plain fill: a WHITENESS blit runs the per-pixel raster operation over the whole page and
        // would take most of the time measured here.
        dc.FillRect(QRect(0, 0, w, h), fw::LogBrush::Solid(0xFFFFFF));
        d.DrawPage(dc, ctx, n);
    }
    const double draw = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
    // The last page drawn has text on it.
    int ink = 0;
    for (int y = 0; y < h; y += 2)
        for (int x = 0; x < w; x += 2)
            ink += fw::gditest::PixelAt(dc.image(), x, y) != 0xFFFFFF ? 1 : 0;
    EXPECT_GT(ink, 100);

    std::printf("BenchRenderDocument: %d pages (layout %.2f s) drawn at 96 dpi in %.2f s = %.1f pages/s\n", pages,
                layout, draw, pages / draw);
}

// Every page into one PDF at 300 dpi, as printing to a PDF file does.
void BenchPdf(const QString& koreanFace)
{
    ScopedDrawState state;
    BenchDocument d(koreanFace);
    const double layout = d.Layout();
    const int pages = d.Pages();
    ASSERT_GE(pages, 500);

    QTemporaryDir dir;
    // MIR_BENCH_PDF keeps the file for a look with the PDF tools.
    const QString keep = qEnvironmentVariable("MIR_BENCH_PDF");
    const QString path = keep.isEmpty() ? dir.filePath(QStringLiteral("bench.pdf")) : keep;
    TCDrawContext ctx = PageContext(d.Doc(), 300);
    const auto t1 = std::chrono::steady_clock::now();
    {
        QPdfWriter writer(path);
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        for (int n = 1; n <= pages; ++n) {
            if (n > 1)
                writer.newPage();
            fw::PainterDC dc(&painter, &writer);
            dc.SetDeviceResolution(300, 300);
            d.DrawPage(dc, ctx, n);
        }
    }
    const double draw = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
    const qint64 bytes = QFileInfo(path).size();
    EXPECT_GT(bytes, 0);
    std::printf("BenchPdfDocument (%s): %d pages (layout %.2f s) drawn into one PDF at 300 dpi in %.2f s = %.1f "
                "pages/s, %.1f MB\n",
                qPrintable(koreanFace), pages, layout, draw, pages / draw, double(bytes) / 1e6);
}

TEST(RenderBench, BenchPdfDocument)
{
    if (!BenchEnabled())
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    BenchPdf(QStringLiteral("굴림"));
}

// The Korean text in a serif face the substitution table lists, and in one that it does not list
// (an installed family named directly): the two should take about the same time.
TEST(RenderBench, BenchPdfDocumentListedSerifFace)
{
    if (!BenchEnabled())
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    BenchPdf(QStringLiteral("바탕"));
}

TEST(RenderBench, BenchPdfDocumentUnlistedFace)
{
    if (!BenchEnabled())
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    BenchPdf(QStringLiteral("NanumMyeongjo"));
}

} // namespace
