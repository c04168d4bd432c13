// Page drawing benchmark: a 500-page mixed Korean and Latin document laid out by the real composer,
// then every page drawn at 96 dpi into an A4 image. Runs only with MIR_BENCH=1.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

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

TEST(RenderBench, BenchRenderDocument)
{
    if (!std::getenv("MIR_BENCH") || std::string(std::getenv("MIR_BENCH")) != "1")
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    fw::gditest::EnsureGuiApp();
    InstallDocumentServices();
    ScopedDrawState state;
    flowtest::FlowDoc d(1);
    InstallFlowServices();
    TCPage* first = d.Page(1);
    first->GetBodyFrames().RemoveAll();
    first->CopySettingsFrom(nullptr);
    first->m_layout.SetDefaults();
    EnsurePageFrames(&d.doc, first);

    const uint16_t gulim = Face(d.doc, QStringLiteral("굴림"));
    const uint16_t batang = Face(d.doc, QStringLiteral("바탕"));
    const uint16_t serif = Face(d.doc, QStringLiteral("DejaVu Serif"));
    const uint16_t plain = Att(d.doc, gulim, gulim, 200, 0);
    const uint16_t bold = Att(d.doc, batang, serif, 240, TCTextAtt::kStyleBold);
    const QString korean = QString::fromUtf8("나랏말싸미 듕귁에 달아 문자와로 서르 사맛디 아니할쎄 이런 전차로 어린 百姓이 "
                                             "니르고져 홇 배 이셔도 마참내 제 뜨들 시러 펴디 몯핧 노미 하니라 ");
    const QString latin = QStringLiteral("The quick brown fox jumps over the lazy dog 1234. ");
    TCFrame* body = d.Body(1);
    for (int i = 0; i < 5600; ++i) {
        TCLine* line = flowtest::FlowDoc::AddLine(body, QString(), true, true);
        TCCharNodeArray* nodes = line->GetNodes();
        nodes->RemoveAll();
        nodes->InsertText(korean, plain, 0);
        nodes->InsertText(latin, bold, nodes->GetSize());
        nodes->InsertText(korean + QChar(10), plain, nodes->GetSize());
    }

    const auto t0 = std::chrono::steady_clock::now();
    ReflowFrame(&d.doc, body);
    const double layout = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const int pages = d.doc.GetBodyPages()->GetSize();
    ASSERT_GE(pages, 500);

    TCDrawContext ctx;
    ctx.doc = &d.doc;
    ctx.options.SetOutputDefaults();
    const int w = fw::MulDiv(first->m_paper.m_width, 96, 1440);
    const int h = fw::MulDiv(first->m_paper.m_height, 96, 1440);
    fw::ImageDC dc(w, h, 0xFFFFFF, 96);
    const auto t1 = std::chrono::steady_clock::now();
    for (int n = 1; n <= pages; ++n) {
        dc.PatBlt(0, 0, w, h, fw::WHITENESS);
        RunDrawFlags().currentPageNumber = n;
        d.Page(n)->Draw(&dc, &ctx, true, false);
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

} // namespace
