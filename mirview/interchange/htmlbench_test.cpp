// Benchmark (MIR_BENCH=1): a 5 MB page of paragraphs, inline markup, lists, tables, references and
// Korean text, decoded from its bytes and parsed into a tree by the real reader front.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "interchange/htmlimport.h"
#include "interchange/htmlreaderstate.h"
#include "interchange/htmltreebuilder.h"
#include "interchange/htmltreedump.h"

namespace {

// The null test comes first because a std::string cannot be built from a null pointer. Just the
// exact text "1" switches the benchmark on; "true" or "01" leaves it skipped.
bool BenchEnabled() { return std::getenv("MIR_BENCH") && std::string(std::getenv("MIR_BENCH")) == "1"; }

QByteArray FivemegabytePage()
{
    const QByteArray block = QStringLiteral(
        "<p class=body style=\"margin-left:12pt;line-height:150%\">한국어 문단과 <b>굵은 글씨</b>, "
        "<i>italic words</i> &amp; <a href=\"page.html#x\">a link</a>&nbsp;with <font color=red size=+1>colour"
        "</font> and <span style=\"font-weight:bold\">spans</span>.</p>\n"
        "<ul>\n  <li>첫째 항목 first item</li>\n  <li>second &lt;item&gt;</li>\n</ul>\n"
        "<table border=1 cellpadding=2 width=\"100%\"><tr><td width=50% bgcolor=#ffff00>가 cell</td>"
        "<td style=\"border:1px solid #000;padding:2px\">나 cell</td></tr>\n<tr><td colspan=2>merged "
        "&#54620;&#xAE00;</td></tr></table>\n").toUtf8();
    QByteArray page = "<html><head><meta charset=\"utf-8\"><title>bench</title></head><body>\n";
    // Whole blocks are appended until the page reaches 5 MiB, so it ends slightly above that size
    // and no Korean character or tag is cut in the middle.
    while (page.size() < 5 * 1024 * 1024)
        page += block;
    page += "</body></html>\n";
    return page;
}

} // namespace

TEST(HtmlBench, AFiveMegabytePageBecomesATree)
{
    if (!BenchEnabled())
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    const QByteArray page = FivemegabytePage();
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("bench.html")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(page);
    file.close();
    // The reader state outlives the importers made in the loop, so its title is kept here and put
    // back after the runs.
    const QString title = HtmlReaderState().title;
    double best = 1e9;
    // The fastest of three runs counts, being the one least disturbed by other work on the
    // machine. The starting value of 1e9 seconds is replaced by the first run.
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        CHtmlImport import;
        const CHtmlDocumentElement* root = import.ReadFile(nullptr, file.fileName());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_TRUE(root);
        // The page holds thousands of blocks, so a small child count means that most of it was
        // lost and the time would say nothing.
        ASSERT_GT(root->GetChildCount(), 1000);
        best = std::min(best, seconds);
    }
    HtmlReaderState().title = title;
    const double megabytes = double(page.size()) / (1024.0 * 1024.0);
    std::printf("HTML reading: %.2f MB read, decoded and parsed into a tree in %.3f s (best of 3): %.1f MB/s\n",
                megabytes, best, megabytes / best);
}
