// Benchmark (MIR_BENCH=1): a table of 1,000 records of 20 columns through the merge fields of a
// document, one whole-document update per record; and reading a companion file of 1,000 items.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "caret/position.h"
#include "docfile/mergedata.h"
#include "editing/format_testdoc.h"
#include "fields/fieldarray.h"
#include "fields/mergefields.h"
#include "framework/codepage.h"
#include "framework/xbase/xbase.h"
#include "model/framerecinfo.h"
#include "outside/cnvttxt/cnvttxt.h"

namespace {

// The first getenv is tested before the second goes into a std::string, as building one from a
// null pointer is undefined. Any value but exactly 1 leaves the benchmarks off.
bool Enabled() { return std::getenv("MIR_BENCH") && std::string(std::getenv("MIR_BENCH")) == "1"; }

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

constexpr int kRecords = 1000;
constexpr int kColumns = 20;

class MergeBench : public formattest::FormatDocTest {
protected:
    void SetUp() override
    {
        // A skip returns from SetUp at once and keeps the test body from running, so without the
        // variable the base SetUp is not reached.
        if (!Enabled())
            GTEST_SKIP() << "set MIR_BENCH=1 to run";
        // One paragraph for each column: the first benchmark puts field c at the start of
        // Paragraph(c), so fewer than kColumns texts would leave fields without a place. Each text
        // opens with a postposition, so the fitting is part of the measured work.
        m_texts.clear();
        for (int c = 0; c < kColumns; ++c)
            m_texts << QStringLiteral("은 값이다");
        FormatDocTest::SetUp();
    }
};

TEST_F(MergeBench, ThousandRecordsOfTwentyColumns)
{
    const QString table = m_dir.filePath(QStringLiteral("bench.dbf"));
    std::vector<fw::xbase::FieldSpec> fields;
    for (int c = 0; c < kColumns; ++c)
        fields.push_back({QByteArray("COL") + QByteArray::number(c), fw::xbase::FieldType::Character, 20, 0});
    ASSERT_TRUE(fw::xbase::Table::Create(table, fields, fw::xbase::kDriverKorean));
    {
        // The table object lives in this inner block, so it is gone before the merge fields read
        // the same file.
        fw::xbase::Table t;
        ASSERT_TRUE(t.Open(table));
        std::vector<std::vector<QByteArray>> records;
        for (int r = 0; r < kRecords; ++r) {
            std::vector<QByteArray> rec;
            // The longest value, 값999-19, takes 8 bytes in code page 949 and so fits the width of
            // 20 given above.
            for (int c = 0; c < kColumns; ++c)
                rec.push_back(fw::UnicodeToAnsi(QStringLiteral("값%1-%2").arg(r).arg(c)));
            records.push_back(rec);
        }
        ASSERT_EQ(t.AppendRecords(records), fw::xbase::kSuccess);
    }
    std::vector<TCField_Merge*> merged;
    for (int c = 0; c < kColumns; ++c) {
        auto made = std::make_unique<TCField_Merge>(doc.get());
        made->SetColumn(QStringLiteral("COL%1").arg(c));
        // The raw pointer is kept for the check after the loop; ownership moves into a unique_ptr
        // of the base class, because InsertField takes a reference to that type.
        merged.push_back(made.get());
        std::unique_ptr<TCField> f = std::move(made);
        ASSERT_NE(doc->GetFieldArray()->InsertField(f, TCPosition(Paragraph(c), 0), true, -1, 0), 0);
    }
    // The merge state is shared by the whole program, so the path is saved here and put back after
    // the run.
    const QString before = MergeState().dataPath;
    MergeState().dataPath = table;
    cnvttxt::ForgetSource();
    const auto start = std::chrono::steady_clock::now();
    // Records count from 1, since 0 means that no merge runs. The fields were made before this
    // loop because the constructor of TCField_Merge sets the record to 0.
    for (int r = 1; r <= kRecords; ++r) {
        MergeState().record = uint32_t(r);
        TCFieldArray::UpdateAllFields(doc.get());
    }
    const double s = Seconds(start);
    // Record 1000 is the row written with r = 999, so column 7 must read 값999-7. This shows that
    // the loop really fetched values and did not time early returns.
    EXPECT_EQ(merged[7]->GetResultText(), QStringLiteral("값%1-7").arg(kRecords - 1));
    MergeState().record = 0;
    MergeState().dataPath = before;
    cnvttxt::ForgetSource();
    // The divisor is 1,000 x 20 = 20,000 updates: a run of 2 s prints 100 us per field.
    std::printf("merge fields: %d updates in %.2f s, %.1f us per field\n", kRecords * kColumns, s,
                s * 1e6 / (kRecords * kColumns));
}

TEST_F(MergeBench, ReadingACompanionFileOfAThousandItems)
{
    // The records stay owned here while the writer gets plain pointers; declared before the
    // writer, they also outlive it.
    std::vector<std::unique_ptr<TCFrameRecInfo>> recs;
    TCMergeData writer;
    for (int i = 0; i < kRecords; ++i) {
        auto rec = std::make_unique<TCFrameRecInfo>();
        rec->SetName(QStringLiteral("item%1").arg(i));
        const QString text = QStringLiteral("본문 %1 ").arg(i).repeated(8);
        for (QChar ch : text)
            rec->m_text.push_back(ch.unicode());
        rec->m_text.push_back(0);
        // The length counts the closing zero: for item 999 the text is 7 x 8 = 56 characters, so
        // 57 is stored.
        rec->m_textLength = uint16_t(rec->m_text.size());
        writer.AddItem(rec.get());
        recs.push_back(std::move(rec));
    }
    const QString doc = m_dir.filePath(QStringLiteral("bench.mrt"));
    // WriteFile is given the companion's path, while ReadFile below is given the document's. The
    // document itself need not exist.
    ASSERT_TRUE(writer.WriteFile(TCMergeData::CompanionPath(doc)));
    TCMergeData reader;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(reader.ReadFile(doc));
    const double s = Seconds(start);
    EXPECT_EQ(reader.itemCount(), kRecords);
    // The expected text has no closing zero, although the stored length counted it.
    EXPECT_EQ(reader.FindItemByName(QStringLiteral("item999"))->GetText(), QStringLiteral("본문 999 ").repeated(8));
    std::printf("companion file: %d items read in %.1f ms\n", kRecords, s * 1e3);
}

} // namespace
