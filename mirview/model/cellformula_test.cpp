/*
 * Checks the limits of the two text fields, their independence and their stored form. Several
 * tests compare the raw bytes and not only the texts, because leftovers behind a terminator would
 * be invisible to the getters.
 */
#include "model/cellformula.h"

#include <gtest/gtest.h>

#include "framework/exceptions.h"
#include "model/elementio.h"
#include "model/modelhooks.h"
#include "model/modeltest_p.h"

using namespace modeltest;

namespace {

TEST(CellFormula, FieldLimitsAndIndependence)
{
    TCCellFormula f;
    // 255 units is the longest text that still leaves room for the terminator.
    const QString f255(255, QLatin1Char('a'));
    f.SetFormula(f255);
    EXPECT_EQ(f.GetFormula(), f255);
    f.SetFormula(QString(256, QLatin1Char('b')));
    EXPECT_EQ(f.GetFormula(), f255) << "a text too long is ignored";
    f.SetFormat(QStringLiteral("#,##0"));
    EXPECT_EQ(f.GetFormula(), f255);
    f.SetFormula(QStringLiteral("=A1+B1"));
    EXPECT_EQ(f.GetFormat(), u"#,##0"_qs);
    f.SetFormat(QString());
    EXPECT_TRUE(f.GetFormat().isEmpty());
    EXPECT_EQ(f.GetFormula(), u"=A1+B1"_qs);

    TCCellFormula g;
    g.Assign(&f);
    // Equal bytes also prove that the unused part of each field is the same.
    EXPECT_TRUE(std::equal(f.data(), f.data() + TCCellFormula::kSize, g.data()));
    g.Assign(nullptr);
    EXPECT_TRUE(g.GetFormula().isEmpty());
}

TEST(CellFormula, BufferFieldsEndAtZeroOrTheirLastUnit)
{
    std::vector<uint8_t> buffer(TCCellFormula::kSize, 0);
    for (size_t i = 0; i < 256; ++i)
        fw::PutU16(buffer.data() + 2 * i, u'x'); // no terminator
    // Byte 512 is unit 0 of the format field and byte 516 is unit 2; unit 1 between them stays
    // zero and ends the text at "y".
    fw::PutU16(buffer.data() + 512, u'y');
    fw::PutU16(buffer.data() + 516, u'z');       // after the terminator: not part of the text
    TCCellFormula f;
    f.CopyFromBuffer(buffer.data());
    EXPECT_EQ(f.GetFormula().size(), 256);
    EXPECT_EQ(f.GetFormat(), u"y"_qs);
    // The stray unit is cleared by the copy, not merely hidden by the terminator.
    EXPECT_EQ(fw::GetU16(f.data() + 516), 0);
}

TEST(CellFormula, RoundTripsByteExact)
{
    TCCellFormula f;
    f.SetFormula(QStringLiteral("=SUM(A1:A9)"));
    f.SetFormat(QStringLiteral("yyyy-mm-dd"));
    const auto bytes = Store([&](fw::Archive& ar) { f.Serialize(ar); });
    TCCellFormula back;
    // The old text must vanish completely, or the byte comparison below fails.
    back.SetFormula(QStringLiteral("old"));
    Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); });
    EXPECT_TRUE(std::equal(f.data(), f.data() + TCCellFormula::kSize, back.data()));
    EXPECT_EQ(Store([&](fw::Archive& ar) { back.Serialize(ar); }), bytes);
}

// Written by the message hook and reset before each case, so that the first case cannot make the
// second one pass.
int g_message = 0, g_caption = 0;

TEST(CellFormula, FailedReadShowsItsMessage)
{
    ScopedModelHooks hooks({.showMessage = [](int id, int caption, unsigned) { g_message = id; g_caption = caption; }});
    // Half the expected fixed part: a record with the right tag but too few bytes must fail just
    // like an empty stream.
    fw::RecordBuffer small(512);
    const auto older = Store([&](fw::Archive& ar) { WriteModelElement(ar, TCCellFormula::kTag, small); });
    for (const auto& bytes : {std::vector<uint8_t>{}, older}) {
        g_message = g_caption = 0;
        TCCellFormula f;
        EXPECT_THROW(Load(bytes, [&](fw::Archive& ar) { f.Serialize(ar); }), fw::UserException);
        EXPECT_EQ(g_message, 20164);
        EXPECT_EQ(g_caption, 128);
    }
}

} // namespace
