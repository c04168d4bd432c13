// The reflow drivers with the real paragraph composer and real fonts: text flows onto a new page
// and back, and the layout benchmark.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "framework/gdi/testing.h"
#include "layout/composer.h"
#include "layout/reflow.h"
#include "layout/reflow_testdoc.h"
#include "model/fonttable.h"
#include "model/textatt.h"

using namespace flowtest;

namespace {

class RealCompose : public ::testing::Test {
protected:
    RealCompose() { fw::gditest::EnsureGuiApp(); }

    // A document of the given pages whose lines are composed by the real composer in a Korean face.
    std::unique_ptr<FlowDoc> MakeDoc(int pages, bool fullPages = false)
    {
        auto d = std::make_unique<FlowDoc>(pages);
        InstallFlowServices();
        if (fullPages)
            d->UseA4Pages();
        const uint16_t face = d->AddFace(QStringLiteral("굴림"));
        TCTextAtt att;
        att.SetHangulFace(face);
        att.SetLatinFace(face);
        m_att = d->doc.GetTextAttArray()->FindOrAdd(att);
        return d;
    }

    TCLine* AddText(FlowDoc& d, TCFrame* frame, const QString& text, TCLine* after = nullptr)
    {
        TCLine* line = FlowDoc::AddLine(frame, QString(), true, true, after);
        line->GetNodes()->RemoveAll();
        line->GetNodes()->InsertText(text + QChar(10), m_att, 0);
        return line;
    }

    uint16_t m_att = 0;
};

TEST_F(RealCompose, InsertedTextMakesAFourthPageAndDeletingItRemovesIt)
{
    // How many one-word paragraphs fill one small page with this face.
    int perPage = 0;
    {
        auto probe = MakeDoc(1);
        for (int i = 0; i < 40; ++i)
            AddText(*probe, probe->Body(1), QStringLiteral("가나%1").arg(i));
        ReflowFrame(&probe->doc, probe->Body(1));
        perPage = probe->Body(1)->GetLineList()->GetCount();
        ASSERT_GT(perPage, 1);
        ASSERT_LT(perPage, 40);
    }
    auto d = MakeDoc(3);
    for (int i = 0; i < 3 * perPage; ++i)
        AddText(*d, d->Body(1), QStringLiteral("가나%1").arg(i));
    ReflowFrame(&d->doc, d->Body(1));
    ASSERT_EQ(d->doc.GetBodyPages()->GetSize(), 3);
    for (int n = 1; n <= 3; ++n)
        ASSERT_EQ(d->Body(n)->GetLineList()->GetCount(), perPage) << n;

    HintLog view;
    d->doc.AddListener(&view);
    TCLine* inserted = AddText(*d, d->Body(1), QStringLiteral("새 줄"), d->Body(1)->GetFirstLine());
    ReflowAndRepaint(&d->doc, inserted, inserted, 0, nullptr);
    EXPECT_EQ(d->doc.GetBodyPages()->GetSize(), 4);
    EXPECT_EQ(d->Body(4)->GetLineList()->GetCount(), 1);
    EXPECT_EQ(view.Count(1), 1);
    EXPECT_EQ(view.Count(0x10), 1);
    EXPECT_FALSE(view.rects.empty()); // the changed lines were invalidated

    view.hints.clear();
    // Deleting the text leaves an empty line; the reflow removes it and pulls the text back.
    inserted->GetNodes()->RemoveAll();
    ReflowAndRepaint(&d->doc, inserted, inserted, 0, nullptr);
    EXPECT_EQ(d->doc.GetBodyPages()->GetSize(), 3);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(d->Body(n)->GetLineList()->GetCount(), perPage) << n;
    EXPECT_EQ(view.Count(1), 1);
    EXPECT_EQ(view.Count(0x10), 1);
    d->doc.RemoveListener(&view);
}

// Full layout of a 500-page document of mixed Korean text, and the relayout after one keystroke
// on page 1.
TEST_F(RealCompose, BenchLayout)
{
    if (!std::getenv("MIR_BENCH") || std::string(std::getenv("MIR_BENCH")) != "1")
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    auto d = MakeDoc(1, true);
    const QString text = QString::fromUtf8("나랏말싸미 듕귁에 달아 문자와로 서르 사맛디 아니할쎄 이런 전차로 어린 百姓이 "
                                           "니르고져 홇 배 이셔도 The quick brown fox jumps over the lazy dog 1234 "
                                           "마참내 제 뜨들 시러 펴디 몯핧 노미 하니라 내 이를 爲하야 어엿비 너겨 새로 "
                                           "스믈여듧 字를 맹가노니 사람마다 해여 수비 니겨 날로 쑤메 便安킈 하고져 핧 따라미니라.");
    const int paragraphs = 5600;
    for (int i = 0; i < paragraphs; ++i)
        AddText(*d, d->Body(1), text);

    const auto t0 = std::chrono::steady_clock::now();
    ReflowFrame(&d->doc, d->Body(1));
    const double full = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const int pages = d->doc.GetBodyPages()->GetSize();
    EXPECT_GE(pages, 500);

    TCLine* line = d->Body(1)->GetFirstLine();
    line->GetNodes()->InsertAt(3, MakeCharNode(0xAC00, m_att, 0));
    SetLineRelayoutPending(line, true);
    const auto t1 = std::chrono::steady_clock::now();
    ReflowAndRepaint(&d->doc, line, line, 0, nullptr);
    const double keystroke = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();

    std::printf("BenchLayout: %d pages in %.2f s = %.1f pages/s; relayout after one keystroke on page 1: %.3f ms\n",
                pages, full, pages / full, keystroke * 1000.0);
}

} // namespace
