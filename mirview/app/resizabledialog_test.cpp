/*
 * Checks that anchored controls follow a resize, that the minimum size holds and that a placement
 * passes from one dialog to the next. AnchoredDialog makes one button per row of kCases and adds
 * the anchors when first shown; the tests then change its size, let Qt process the events and
 * compare geometry. The temporary profile comes before the dialogs, since closing one writes its
 * placement.
 */
#include "app/resizabledialog.h"

#include <QPushButton>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include "app/appstate.h"
#include "framework/profile_testing.h"

namespace {

constexpr int kTemplate = 0x3a7;

// A 300 x 200 dialog with one control per anchor kind, each at (10, 10, 50, 20) + 30 px down.
class AnchoredDialog : public CResizableDialog {
public:
    struct Case {
        int id;
        uint32_t flags;
        QRect after; // after growing by 100 x 50
    };
    // Row i starts at y = 10 + 30 * i, so 107 in row 6 starts at 190. Control 104 has both right
    // flags but only widens, 50 + 100 = 150, and stays at x = 10.
    static constexpr Case kCases[] = {
        {101, 0, {10, 10, 50, 20}},
        {102, kMoveRight, {110, 40, 50, 20}},
        {103, kMoveDown, {10, 120, 50, 20}},
        {104, kStretchRight | kMoveRight, {10, 100, 150, 20}},
        {105, kStretchDown | kMoveDown, {10, 130, 50, 70}},
        {106, kMoveRight | kMoveDown, {110, 210, 50, 20}},
        {107, kStretchRight | kStretchDown, {10, 190, 150, 70}},
    };

    AnchoredDialog() : CResizableDialog(kTemplate)
    {
        for (size_t i = 0; i < std::size(kCases); ++i) {
            auto* b = new QPushButton(this);
            b->setObjectName(QString::number(kCases[i].id));
            b->setGeometry(10, 10 + 30 * int(i), 50, 20);
        }
        resize(300, 200);
    }

protected:
    int OnInitDialog() override
    {
        for (const Case& c : kCases)
            AddAnchor(c.id, c.flags);
        // Called last, because it may apply a stored size that the controls must follow.
        return CResizableDialog::OnInitDialog();
    }
};

} // namespace

TEST(ResizableDialog, ControlsFollowTheSizeByTheirAnchors)
{
    fw::TempProfile profile;
    AnchoredDialog dialog;
    dialog.show();
    EXPECT_EQ(dialog.m_minTrackSize, QSize(300, 200));
    EXPECT_EQ(dialog.m_anchors.size(), std::size(AnchoredDialog::kCases) - 1); // no flags, no anchor
    EXPECT_EQ(dialog.m_anchors[0], (1u << 16) | 102u);
    dialog.resize(400, 250);
    QCoreApplication::processEvents();
    for (const auto& c : AnchoredDialog::kCases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(dialog.Control(c.id)->geometry(), c.after);
    }
    // Never narrower than it was made.
    dialog.resize(120, 90);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.size(), QSize(300, 200));
    dialog.reject();
}

TEST(ResizableDialog, ThePlacementComesBackAndAMinimisedWindowReopensNormal)
{
    fw::TempProfile profile;
    {
        AnchoredDialog dialog;
        dialog.show();
        dialog.setGeometry(40, 30, 420, 260);
        QCoreApplication::processEvents();
        dialog.setWindowState(Qt::WindowMinimized);
        dialog.reject();
    }
    TCWindowPlacement p;
    ASSERT_TRUE(ReadWindowPlacement(p, "3a7"));
    EXPECT_EQ(p.showCmd, 1u);
    // The stored right edge is 40 + 420 = 460, while QRect's corner points are inclusive, hence
    // the - 1.
    EXPECT_EQ(QRect(QPoint(p.left, p.top), QPoint(p.right - 1, p.bottom - 1)), QRect(40, 30, 420, 260));

    AnchoredDialog next;
    next.show();
    QCoreApplication::processEvents();
    // This is 120 wider and 60 taller than 300 x 200, which takes control 106 from (10, 160) to
    // (130, 220).
    EXPECT_EQ(next.geometry(), QRect(40, 30, 420, 260));
    EXPECT_FALSE(next.windowState() & Qt::WindowMinimized);
    // The controls were moved with the restored size.
    EXPECT_EQ(next.Control(106)->geometry(), QRect(130, 220, 50, 20));
    next.reject();

    // Without saving, nothing is written.
    AnchoredDialog quiet;
    // Cleared before the show, since the flag governs reading the placement as well as writing it.
    quiet.m_bSavePlacement = 0;
    quiet.show();
    quiet.setGeometry(5, 5, 500, 300);
    quiet.reject();
    ASSERT_TRUE(ReadWindowPlacement(p, "3a7"));
    EXPECT_EQ(p.left, 40);
}
