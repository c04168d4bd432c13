// Formatted paragraphs drawn into a PDF page and read back by pdftotext: generated numbers come
// before their text, and extra line spacing moves the later baselines down by what it adds.
#include <algorithm>

#include <QRegularExpression>

#include "dialogs/bullet.h"
#include "editing/format_testdoc.h"
#include "layout/glyphrun.h"
#include "view/pagedraw.h"

namespace {

using fw::gditest::PdfWord;

class FormatPdfTest : public formattest::FormatDocTest {
protected:
    std::optional<std::vector<PdfWord>> Words()
    {
        TCDrawContext ctx;
        ctx.doc = doc.get();
        ctx.options.SetOutputDefaults();
        ctx.dpiX = ctx.dpiY = 300;
        doc->m_printing = 1;
        auto words = fw::gditest::PdfPageWords(
            [&](fw::DC& dc) { doc->GetBodyPages()->GetAt(0)->Draw(&dc, &ctx, true, true); });
        doc->m_printing = 0;
        return words;
    }
    static const PdfWord* Find(const std::vector<PdfWord>& words, const QString& text)
    {
        auto it = std::find_if(words.begin(), words.end(), [&](const PdfWord& w) { return w.text == text; });
        return it == words.end() ? nullptr : &*it;
    }
    static QString Joined(const std::vector<PdfWord>& words)
    {
        QString out;
        for (const PdfWord& w : words)
            out += w.text + QLatin1Char(' ');
        return out;
    }
};

TEST_F(FormatPdfTest, EachNumberIsReadBeforeItsText)
{
    auto b = std::make_unique<TCBullet>();
    b->BuildBuiltIn(11, 1033);
    Select(0, 0, 2, 1);
    Op()->ApplyOutline(*b, 0, 0, 0, 0, 0, 0, 1);
    ASSERT_EQ(Text(2), QStringLiteral("[3.\\t]charlie"));
    const auto words = Words();
    if (!words)
        GTEST_SKIP() << "pdftotext not installed";
    QString all = Joined(*words);
    all.remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_GE(all.indexOf(QStringLiteral("1.alpha2.bravo3.charlie")), 0) << all.toStdString();
    const QStringList texts = {QStringLiteral("alpha"), QStringLiteral("bravo"), QStringLiteral("charlie")};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const PdfWord* number = Find(*words, QStringLiteral("%1.").arg(i + 1));
        const PdfWord* text = Find(*words, texts[i]);
        ASSERT_TRUE(number && text) << Joined(*words).toStdString();
        // On the text's line, left of it, past the tab.
        EXPECT_LT(number->xMax, text->xMin);
        EXPECT_LT(std::abs(number->yMax - text->yMax), 0.5);
        // The tab stop at 340 twips (17 points) from the margin where the number starts.
        EXPECT_NEAR(text->xMin - number->xMin, 17.0, 0.5);
    }
}

TEST_F(FormatPdfTest, ExtraLineSpacingMovesEachLaterBaselineDown)
{
    Select(0, 0, 2, 2);
    Op()->SetLineSpacing(100, 1, 0);
    const auto before = Words();
    if (!before)
        GTEST_SKIP() << "pdftotext not installed";
    Op()->SetLineSpacing(160, 1, 0);
    const auto after = Words();
    ASSERT_TRUE(after);
    // 160 % of the 10-point text adds 120 twips, 6 points, to every line.
    const double extra = TCZelOp::ConvertLineSpacing(160, 200, 0, 1) / 20.0;
    ASSERT_EQ(extra, 6.0);
    const QStringList texts = {QStringLiteral("alpha"), QStringLiteral("bravo"), QStringLiteral("charlie")};
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(texts[i].toStdString());
        const PdfWord* a0 = Find(*before, texts[i - 1]);
        const PdfWord* b0 = Find(*before, texts[i]);
        const PdfWord* a1 = Find(*after, texts[i - 1]);
        const PdfWord* b1 = Find(*after, texts[i]);
        ASSERT_TRUE(a0 && b0 && a1 && b1) << Joined(*before).toStdString() << " / " << Joined(*after).toStdString();
        // Same face and size: the boxes' bottoms move with the baselines.
        EXPECT_NEAR((b1->yMax - a1->yMax) - (b0->yMax - a0->yMax), extra, 0.5);
    }
}

} // namespace
