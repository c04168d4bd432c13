// Benchmark (MIR_BENCH=1): a 100-page text clip in the private format, as another process puts it
// on the clipboard, pasted through the view's import; the time of the read, remap, splice and
// layout.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <QMimeData>

#include "caret/caret.h"
#include "caret/clipboardclip.h"
#include "caret/clipdata.h"
#include "editing/zelop.h"
#include "framework/clipboard.h"
#include "framework/gdi/testing.h"
#include "view/viewclip.h"
#include "view/viewdoc_testing.h"
#include "view/viewhosts.h"
#include "view/zelview.h"

namespace {

bool Enabled() { return std::getenv("MIR_BENCH") && std::string(std::getenv("MIR_BENCH")) == "1"; }

// The clip is turned into bytes and its source document destroyed before the paste, so the import
// gets nothing but the MIME data, as it would from another process. Building the documents,
// copying and serializing all happen outside the timed span.
TEST(ViewClipBench, AHundredPageClipFromAnotherProcessPastesThroughTheImport)
{
    if (!Enabled())
        GTEST_SKIP() << "benchmark: set MIR_BENCH=1";
    fw::gditest::EnsureGuiApp();
    viewtest::ScopedOptions options;
    ScopedViewServices services;
    std::unique_ptr<CZelDoc> source = viewtest::MakeDocument(100);
    ASSERT_TRUE(source);
    TCCaret& caret = *source->m_caret;
    caret.SetPosition(source->GetBodyPages()->GetAt(0)->GetFirstFrame()->GetFirstLine(), 0, TCCaret::kText);
    caret.SelectAll();
    TCClipData clip;
    ASSERT_TRUE(clip.CopyTextSelection(caret));
    QMimeData data;
    data.setData(fw::ClipboardFormatMime(PrivateClipFormat()), WriteClipBytes(clip));
    // The count is taken here because the source is destroyed on the next line, and both the
    // report and the last check still need it.
    const int pages = source->GetPageCount();
    source.reset();

    std::unique_ptr<CZelDoc> target = viewtest::MakeDocument(1);
    ASSERT_TRUE(target);
    CZelView view(target.get());
    view.resize(640, 480);
    view.OnInitialUpdate();
    // Mode 1 is the one in which the view works with the text caret. The caret also needs this
    // view's operator as owner and a line to stand in before the import can insert at it.
    view.GetZelOp()->m_mouseMode = 1;
    target->m_caret->SetOwner(view.GetZelOp(), false);
    target->m_caret->SetPosition(target->GetBodyPages()->GetAt(0)->GetFirstFrame()->GetFirstLine(), 0, TCCaret::kText);
    const auto start = std::chrono::steady_clock::now();
    // Zero means the paste failed. The assertion then ends the test, so no time is printed for a
    // paste that did nothing.
    ASSERT_NE(ImportDataObject(view, false, &data, nullptr, 0), 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("[bench] paste of a %d-page clip (%lld bytes of the private format) through the import: %.3f s\n", pages,
        static_cast<long long>(data.data(fw::ClipboardFormatMime(PrivateClipFormat())).size()), seconds);
    // The target started out small, so reaching the source's page count shows that the pasted text
    // was also laid out into pages.
    EXPECT_GE(target->GetPageCount(), pages);
}

} // namespace
