// Benchmark (MIR_BENCH=1): a mail merge of 1,000 records of a one-page form into a new document.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

#include "automation/apphost_testing.h"
#include "caret/caret.h"
#include "caret/documentclip.h"
#include "editing/zelop.h"
#include "fields/mergeinsert.h"
#include "fields/mergerun.h"
#include "model/pagearray.h"
#include "outside/cnvttxt/cnvttxt.h"

TEST(MergeRunBench, AThousandRecordsIntoANewDocument)
{
    // The null test comes first because a std::string may not be built from a null pointer.
    // GTEST_SKIP returns from the test, so without the variable no file is written and no host is
    // created.
    if (!std::getenv("MIR_BENCH") || std::string(std::getenv("MIR_BENCH")) != "1")
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    constexpr int kRecords = 1000;
    automationtest::AppHost host;
    const QString data = host.File(QStringLiteral("thousand.csv"));
    {
        // The inner scope ends before the merge: the stream is destroyed first and flushes into
        // the still open file, then the file closes, so the merge finds all the rows on disk.
        QFile f(data);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QTextStream out(&f);
        out << "NAME,CITY\n";
        for (int i = 1; i <= kRecords; ++i)
            out << "이름" << i << ",도시" << i << "\n";
    }
    cnvttxt::ForgetSource();
    CZelDoc* form = TheApp().NewDocument();
    ASSERT_TRUE(form);
    TCZelOp* op = form->GetZelOp();
    InsertMergeField(QStringLiteral("NAME"), form, op);
    const QString text = QStringLiteral("님은 ");
    // The pointer leads into the buffer of text, so text is a named local that outlives the call.
    op->InsertString(reinterpret_cast<const char16_t*>(text.utf16()), int(text.size()), 0, 1, 0,
                     op->GetCaret()->GetInputAttr().GetLanguage(), 0, nullptr);
    InsertMergeField(QStringLiteral("CITY"), form, op);
    MergeRunInfo info;
    info.dataPath = data;
    info.useActive = 1;
    info.count = kRecords;
    // Record numbers start at 1: slot 0 holds 1 and slot 999 holds 1000.
    for (int i = 0; i < kRecords; ++i)
        info.records[size_t(i)] = uint16_t(i + 1);
    CZelDoc* made = nullptr;
    // Only the RunMailMerge call is timed; building the data and the form stays outside.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(RunMailMerge(info, form, &made));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(made);
    // The form fills one page, so pages and records must match.
    EXPECT_EQ(made->GetBodyPages()->GetSize(), kRecords);
    std::printf("mail merge of %d records: %.2f s, %.1f ms per record\n", kRecords, seconds, seconds * 1000 / kRecords);
    ReleasePendingDocumentClip();
}
