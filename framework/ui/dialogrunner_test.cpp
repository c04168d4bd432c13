// The dialog runner: by template id, a record in and out on OK, Cancel for dialogs not built, and
// scripts that answer for tests without showing anything.
#include "framework/ui/dialogrunner.h"

#include <gtest/gtest.h>

namespace fw::ui {
namespace {

struct ZoomRecord {
    int zoom = 0;
};
struct GridRecord {
    int spacing = 0;
};

constexpr int kZoomTemplate = 61001;  // ids of no real dialog
constexpr int kGridTemplate = 61002;

TEST(DialogRunner, RunsTheRegisteredDialogOnTheCallersRecord)
{
    RegisterDialog<ZoomRecord>(kZoomTemplate, [](ZoomRecord& r) {
        if (r.zoom <= 0)
            return IDCANCEL;
        r.zoom *= 2;
        return IDOK;
    });
    ZoomRecord record{85};
    EXPECT_EQ(RunDialog(kZoomTemplate, record), IDOK);
    EXPECT_EQ(record.zoom, 170);
    ZoomRecord empty;
    EXPECT_EQ(RunDialog(kZoomTemplate, empty), IDCANCEL);

    // A record of another type is refused, not misread.
    GridRecord wrong{5};
    EXPECT_EQ(RunDialog(kZoomTemplate, wrong), IDCANCEL);
    EXPECT_EQ(wrong.spacing, 5);

    // A dialog that is not built answers Cancel and leaves the record alone.
    GridRecord grid{7};
    EXPECT_EQ(RunDialog(kGridTemplate, grid), IDCANCEL);
    EXPECT_EQ(grid.spacing, 7);

    RegisterDialog<ZoomRecord>(kZoomTemplate, {});
    EXPECT_EQ(RunDialog(kZoomTemplate, record), IDCANCEL);
    EXPECT_EQ(record.zoom, 170);
}

TEST(DialogRunner, ScriptsAnswerOverRegisteredDialogsAndLogWhatWasShown)
{
    int realRuns = 0;
    RegisterDialog<ZoomRecord>(kZoomTemplate, [&](ZoomRecord&) {
        ++realRuns;
        return IDOK;
    });
    {
        ScopedDialogScript outer;
        outer.Answer<GridRecord>(kGridTemplate, [](GridRecord& r) {
            r.spacing = 3;
            return IDOK;
        });
        GridRecord grid;
        EXPECT_EQ(RunDialog(kGridTemplate, grid), IDOK);
        EXPECT_EQ(grid.spacing, 3);
        ZoomRecord zoom;
        EXPECT_EQ(RunDialog(kZoomTemplate, zoom), IDCANCEL);  // unscripted while a script runs
        {
            ScopedDialogScript inner;
            inner.Answer<ZoomRecord>(kZoomTemplate, [](ZoomRecord& r) {
                r.zoom = 120;
                return IDOK;
            });
            EXPECT_EQ(RunDialog(kZoomTemplate, zoom), IDOK);
            EXPECT_EQ(RunDialog(kGridTemplate, grid), IDCANCEL);  // the inner script alone answers
            EXPECT_EQ(inner.Shown(), (std::vector<int>{kZoomTemplate, kGridTemplate}));
        }
        EXPECT_EQ(zoom.zoom, 120);
        EXPECT_EQ(RunDialog(kGridTemplate, grid), IDOK);  // the outer script is back
        EXPECT_EQ(outer.Shown(), (std::vector<int>{kGridTemplate, kZoomTemplate, kGridTemplate}));
    }
    ZoomRecord zoom;
    EXPECT_EQ(RunDialog(kZoomTemplate, zoom), IDOK);
    EXPECT_EQ(realRuns, 1);
    RegisterDialog<ZoomRecord>(kZoomTemplate, {});
}

} // namespace
} // namespace fw::ui
