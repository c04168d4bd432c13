// A mail merge whose output is the printer: the form goes through the private CUPS scheduler's
// PDF queue once per record, and no new document is made.
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include "app/appenv.h"
#include "automation/apphost_testing.h"
#include "caret/caret.h"
#include "editing/zelop.h"
#include "fields/mergefields.h"
#include "fields/mergeinsert.h"
#include "fields/mergerun.h"
#include "framework/print/spooler.h"
#include "outside/cnvttxt/cnvttxt.h"

using automationtest::AppHost;

namespace {

// The "-" argument sends the text to standard output. A timeout, a failed start or an error exit
// all give an empty string, which NewJobPdfs takes as "not complete yet".
QString PdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The queue's PDFs not among those listed before, by job id, once `count` of them are complete.
QStringList NewJobPdfs(const QDir& dir, const QStringList& before, int count)
{
    QElapsedTimer clock;
    clock.start();
    const QRegularExpression job(QStringLiteral("-job_(\\d+)\\.pdf$"));
    // After 90 seconds the caller gets an empty list, so its size assertion fails instead of the
    // test hanging.
    while (clock.elapsed() < 90000) {
        std::vector<std::pair<int, QString>> found;
        for (const QString& name : dir.entryList(QDir::Files))
            if (!before.contains(name) && name.endsWith(QStringLiteral(".pdf"))) {
                // Kept as a number so that job 10 sorts after job 9, which an order by name would
                // reverse. A name without a job number gets 0 and comes first.
                const auto m = job.match(name);
                found.emplace_back(m.hasMatch() ? m.captured(1).toInt() : 0, dir.filePath(name));
            }
        if (int(found.size()) >= count) {
            std::sort(found.begin(), found.end());
            QStringList out;
            // A file can be listed before it is completely written. Only files that yield text
            // count, and with too few of them the folder is listed again after the pause.
            for (auto& [id, path] : found)
                if (!PdfText(path).isEmpty())
                    out << path;
            if (out.size() >= count)
                return out;
        }
        QThread::msleep(200);
    }
    return {};
}

} // namespace

TEST(MergePrintTest, EachRecordPrintsOneJobAndNoDocumentIsMade)
{
    ASSERT_FALSE(qEnvironmentVariable("CUPS_SERVER").isEmpty()) << "runs with the cupsd fixture";
    ASSERT_FALSE(fw::print::DefaultDestinationName().isEmpty());
    AppHost host;
    cnvttxt::ForgetSource();
    CZelDoc* form = TheApp().NewDocument();
    ASSERT_TRUE(form);
    QApplication::processEvents();
    TCZelOp* op = form->GetZelOp();
    const QString text = QStringLiteral("Dear ");
    op->InsertString(reinterpret_cast<const char16_t*>(text.utf16()), int(text.size()), 0, 1, 0,
                     op->GetCaret()->GetInputAttr().GetLanguage(), 0, nullptr);
    InsertMergeField(QStringLiteral("NAME"), form, op);
    // Cleared so that the check after the run can tell whether the run, which refreshes the form's
    // fields, gave the mark back.
    form->SetModifiedMark(false);

    const QDir out(qEnvironmentVariable("MIR_CUPS_PDF_DIR"));
    // Taken before the run, so that PDFs left by other jobs are not counted as its output.
    const QStringList before = out.entryList(QDir::Files);
    MergeRunInfo info;
    info.dataPath = QStringLiteral(MIR_SOURCE_DIR "/testdata/mergedata/people_utf8.csv");
    info.useActive = 1;
    info.output = MergeRunInfo::kPrint;
    // The count and the list must agree: the run stops at the count or at the first zero entry,
    // and record numbers start at 1.
    info.count = 3;
    for (int i = 0; i < 3; ++i)
        info.records[size_t(i)] = uint16_t(i + 1);
    const int documents = host.Template().GetDocumentCount();
    CZelDoc* made = nullptr;
    ASSERT_TRUE(RunMailMerge(info, form, &made));
    EXPECT_FALSE(made);
    EXPECT_EQ(host.Template().GetDocumentCount(), documents);
    EXPECT_FALSE(form->IsModified());
    EXPECT_TRUE(MergeState().dataPath.isEmpty());

    const QStringList pdfs = NewJobPdfs(out, before, 3);
    ASSERT_EQ(pdfs.size(), 3);
    // In record order. The PDFs are sorted by job id, so this also checks that the jobs were sent
    // in that order.
    const QString names[] = {QStringLiteral("김철수"), QStringLiteral("홍길동"), QStringLiteral("Alice Kim")};
    for (int i = 0; i < 3; ++i) {
        const QString printed = PdfText(pdfs[i]);
        EXPECT_TRUE(printed.contains(names[i])) << i << printed.toStdString();
        QFile::remove(pdfs[i]);
    }
}
