/*
 * Follows a label from catalogue text through parsing to its stored record and a file of its own.
 * The catalogue tests read a sample file in the source tree, while the conversion and file tests
 * build their definitions from literal text. Expected bytes come from StoreLabel, which runs the
 * label's own Serialize, so the layout is checked mainly by reading back and by looking at the raw
 * element.
 */
#include "model/labelsheet.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "framework/exceptions.h"
#include "model/modeltest_p.h"
#include "mir_testdirs.h"

namespace {

QString Catalogue() { return QStringLiteral(MIR_SOURCE_DIR "/testdata/labels/VENLABEL.INI"); }

std::vector<uint8_t> StoreLabel(const CLabel& label)
{
    // Serialize is not const, but storing leaves the label as it was, so the cast is harmless
    // here.
    return modeltest::Store([&](fw::Archive& ar) { const_cast<CLabel&>(label).Serialize(ar); });
}

} // namespace

TEST(LabelSheet, CatalogueValuesParseIntoDefinitions)
{
    // The section is spelled "avery" here and "Avery" further down; both must find their entry,
    // because names are compared without regard to case.
    const QString line = ReadLabelCatalogValue(Catalogue(), QStringLiteral("avery"), QStringLiteral("5160"));
    ASSERT_FALSE(line.isEmpty());
    CLabel label;
    EXPECT_FALSE(label.IsLabelSheet());
    label.ParseDefinition(line);
    EXPECT_TRUE(label.IsLabelSheet());
    EXPECT_EQ(label.m_number, 1);
    EXPECT_EQ(label.m_name, QStringLiteral("Address 30 per sheet"));
    EXPECT_EQ(label.m_byteA, 2);
    EXPECT_FLOAT_EQ(label.m_values[0], 8.5f);
    EXPECT_FLOAT_EQ(label.m_values[1], 11.0f);
    EXPECT_EQ(label.m_byteC, 3);
    EXPECT_EQ(label.m_byteD, 10);
    EXPECT_FLOAT_EQ(label.GetSheetWidth(), 2.625f);
    EXPECT_FLOAT_EQ(label.GetSheetHeight(), 1.0f);
    // m_byteF is filled by parsing alone, as the stored record leaves it out.
    EXPECT_EQ(label.m_byteF, 7);
    EXPECT_FLOAT_EQ(label.m_values[9], 0.25f);

    // The last field is the rest of the line, commas and all.
    CLabel parcel;
    parcel.ParseDefinition(ReadLabelCatalogValue(Catalogue(), QStringLiteral("Avery"), QStringLiteral("L7163")));
    EXPECT_EQ(parcel.m_name, QStringLiteral("Parcel 14"));
    EXPECT_FLOAT_EQ(parcel.m_values[8], 0.5f);
    // Only the number at the start of the joined last field counts, so the text after its comma
    // does not disturb the 0.75.
    EXPECT_FLOAT_EQ(parcel.m_values[9], 0.75f);

    // Missing fields read as empty text: bytes 0, reals left as they were.
    CLabel shortLabel;
    // Both members get a value before parsing, which shows the difference: the missing byte field
    // is reset to 0, while the missing real keeps its 4.5.
    shortLabel.m_values[3] = 4.5f;
    shortLabel.m_byteE = 9;
    shortLabel.ParseDefinition(ReadLabelCatalogValue(Catalogue(), QStringLiteral("Short"), QStringLiteral("Cut")));
    EXPECT_EQ(shortLabel.m_name, QStringLiteral("Stub"));
    EXPECT_EQ(shortLabel.m_byteA, 1);
    EXPECT_EQ(shortLabel.m_byteE, 0);
    EXPECT_FLOAT_EQ(shortLabel.m_values[3], 4.5f);

    // "Cut" exists in section "Short", so an empty result here proves that the search stays inside
    // the section asked for.
    EXPECT_TRUE(ReadLabelCatalogValue(Catalogue(), QStringLiteral("Avery"), QStringLiteral("Cut")).isEmpty());
    EXPECT_TRUE(ReadLabelCatalogValue(QStringLiteral("/nonexistent/VENLABEL.INI"), QStringLiteral("Avery"),
                                      QStringLiteral("5160")).isEmpty());
}

TEST(LabelSheet, WholeNumbersConvertLikeAtoi)
{
    // 300 wraps to 44 because 256 drops out of the byte, and -1 wraps to 255. Text that starts
    // with a letter has no digits to read and gives 0.
    const std::pair<const char*, uint8_t> cases[] = {
        {" 12abc", 12}, {"-1", 255}, {"+7", 7}, {"300", 44}, {"x5", 0}, {"", 0},
    };
    for (auto [text, expected] : cases) {
        SCOPED_TRACE(text);
        CLabel label;
        // Text without a comma is a single field, so it lands in m_number and the other 17 fields
        // are empty.
        label.ParseDefinition(QString::fromLatin1(text));
        EXPECT_EQ(label.m_number, expected);
    }
}

TEST(LabelSheet, RecordRoundTripsAndKeepsByteF)
{
    CLabel label;
    label.ParseDefinition(ReadLabelCatalogValue(Catalogue(), QStringLiteral("Avery"), QStringLiteral("5160")));
    const std::vector<uint8_t> bytes = StoreLabel(label);
    CLabel back;
    // 99 marks the member before loading; if the record carried m_byteF, the 7 from the catalogue
    // would replace it.
    back.m_byteF = 99;
    modeltest::Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.m_byteF, 99); // not stored
    EXPECT_EQ(back.m_name, label.m_name);
    EXPECT_EQ(back.m_values, label.m_values);
    EXPECT_TRUE(back.IsLabelSheet());
    back.m_byteF = label.m_byteF;
    EXPECT_EQ(StoreLabel(back), bytes);

    // An empty name stores length 0 and no tail.
    CLabel empty;
    // The element is read directly rather than through CLabel, so the length field and the tail
    // can be looked at separately.
    modeltest::Load(StoreLabel(empty), [&](fw::Archive& ar) {
        ModelElement e;
        ASSERT_TRUE(ReadModelElement(ar, CLabel::kTag, CLabel::kFixedSize, e));
        EXPECT_EQ(e.View().U16(40), 0);
        EXPECT_TRUE(e.tail.empty());
    });
}

TEST(LabelSheet, DamagedRecordFailsWithItsMessage)
{
    const auto shortName = modeltest::Store([](fw::Archive& ar) {
        fw::RecordBuffer r(CLabel::kFixedSize);
        // 20 units need 40 tail bytes but only 2 follow, so the element itself reads well and the
        // failure comes from the length check in CLabel.
        r.U16(40, 20); // claims 20 units
        const std::vector<uint8_t> tail = {'A', 0};
        WriteModelElement(ar, CLabel::kTag, r, tail);
    });
    const auto wrongTag = modeltest::Store([](fw::Archive& ar) {
        // The size is right and only the tag is off by one, so ReadModelElement must refuse it.
        WriteModelElement(ar, CLabel::kTag + 1, fw::RecordBuffer(CLabel::kFixedSize));
    });
    for (const auto* bytes : {&shortName, &wrongTag}) {
        modeltest::MessageLog log;
        CLabel label;
        EXPECT_THROW(modeltest::Load(*bytes, [&](fw::Archive& ar) { label.Serialize(ar); }), fw::UserException);
        EXPECT_EQ(log.Ids(), std::vector<int>{CLabel::kIdsReadFailed});
    }
}

TEST(LabelSheet, SaveToFile)
{
    QTemporaryDir dir;
    CLabel label;
    // Six fields are enough: 4 and 6 become the first two reals, and the twelve missing fields
    // read as empty text.
    label.ParseDefinition(QStringLiteral("3,Card,1,1,4,6"));
    const QString path = dir.filePath(QStringLiteral("card.lbl"));
    ASSERT_TRUE(label.SaveToFile(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray stored = f.readAll();
    const std::vector<uint8_t> expected = StoreLabel(label);
    EXPECT_EQ(std::vector<uint8_t>(stored.begin(), stored.end()), expected);

    modeltest::MessageLog log;
    // The folder "missing" does not exist and opening the file does not create it, so the call
    // fails at the open, the step that reports message 9036.
    EXPECT_FALSE(label.SaveToFile(dir.filePath(QStringLiteral("missing/card.lbl"))));
    EXPECT_EQ(log.Ids(), std::vector<int>{CLabel::kIdsCreateFailed});
}
