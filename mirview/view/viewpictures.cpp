/*
 * Steps and redraws the animated pictures on the pages on screen, and answers questions about the
 * view for code that does not know it directly. InstallViewPictureServices puts these functions
 * into the service tables of the view, undo and picture insertion. ArmTimer starts the view's
 * refresh timer, and a tick reaches AnimatePicturesOnScreen, which works on the list from
 * CollectAnimatedPictures. Both depend on the operation object's range of pages on screen.
 */
#include "view/viewpictures.h"

#include <algorithm>

#include "app/dispoptions.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "framework/ui/command.h"
#include "model/page.h"
#include "pictures/imageusers.h"
#include "pictures/imgobj.h"
#include "pictures/pictureinsert.h"
#include "undo/undorecord.h"
#include "view/viewhosts.h"
#include "view/zelview.h"

namespace {

bool Running(const TCImgObj& picture)
{
    return picture.IsAnimated() && !(picture.m_imgFlags & TCImgObj::kAnimationStopped) && picture.GetAnimation();
}

// The part of the page the view shows, in page coordinates, clipped to the paper.
bool VisiblePageArea(TCZelOp& op, const TCPage& page, TRect& area)
{
    auto* view = dynamic_cast<CZelView*>(op.GetView());
    if (!view)
        return false;
    const QSize client = view->GetClientSize();
    if (client.isEmpty())
        return false;
    TRect r{0, 0, client.width(), client.height()};
    // The order matters: client pixels become document coordinates first, and those are then
    // mapped into the page.
    view->ClientToDocRect(&r);
    op.DeviceToPageRect(&page, &r);
    // The clipping below needs ordered edges, whichever way the mapping runs.
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    // A view from -200 to 3000 across is cut to 0 to 3000. A page lying outside the view ends with
    // left not below right, which the return reports as false.
    area = {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, page.m_paper.m_width),
            std::min(r.bottom, page.m_paper.m_height)};
    return area.left < area.right && area.top < area.bottom;
}

void ArmTimer(TCZelOp& op)
{
    if (auto* view = dynamic_cast<CZelView*>(op.GetView()))
        view->ArmRefreshTimer(true);
}

} // namespace

std::vector<TCImgObj*> CollectAnimatedPictures(CZelView& view)
{
    std::vector<TCImgObj*> out;
    CZelDoc* doc = view.GetDocument();
    TCZelOp* op = view.GetZelOp();
    if (!doc || !op)
        return out;
    const int first = op->m_firstPageOnScreen, last = op->m_lastPageOnScreen;
    ForEachPicture(*doc, [&](TCImgObj& picture) {
        const TCPage* page = picture.GetPage();
        // The page is tested for null before its number is read. Both ends of the page range are
        // included.
        if (Running(picture) && page && picture.GetPageKind() == 0 && page->m_pageNumber >= first
            && page->m_pageNumber <= last)
            out.push_back(&picture);
    });
    return out;
}

int AnimatePicturesOnScreen(CZelView& view)
{
    TCZelOp* op = view.GetZelOp();
    if (!op)
        return 0;
    DisplayOptionBits options;
    options.SetWord(op->m_optionBits);
    // With bit 5 clear the tick reports 0 even when animated pictures are on screen, so the timer
    // ends.
    if (!options.Get(5))
        return 0;
    const std::vector<TCImgObj*> pictures = CollectAnimatedPictures(view);
    const QSize client = view.GetClientSize();
    for (TCImgObj* picture : pictures) {
        // A picture whose frame is not due yet is skipped here but still counted in the result,
        // which keeps the timer alive.
        if (!picture->StepAnimation())
            continue;
        picture->NextAnimationFrame();
        TRect r = picture->m_rect;
        op->PageToDeviceRect(picture->GetPage(), &r);
        view.DocToClientRect(&r);
        // In a client area 400 wide, a picture reaching to 401 is not redrawn. Its frame has
        // advanced all the same, so the next ordinary painting shows the current one.
        const bool inside = std::min(r.left, r.right) >= 0 && std::min(r.top, r.bottom) >= 0
                            && std::max(r.left, r.right) <= client.width()
                            && std::max(r.top, r.bottom) <= client.height();
        // The page area is drawn again as painting draws it: the picture shows its current frame.
        if (inside)
            view.RedrawPageArea(picture->GetPage(), picture->m_rect);
    }
    return int(pictures.size());
}

void AddPictureCommands(CZelView& view, fw::ui::CommandMap& commands)
{
    // The handlers hold the view by reference, so it must outlive their use. The operation object
    // is fetched at each call and may be null.
    commands.On(kInsertPicturesCommand, [&view](int) {
        if (TCZelOp* op = view.GetZelOp())
            op->InsertPictures();
    });
    commands.OnUpdate(kInsertPicturesCommand, [&view](fw::ui::CmdUI& ui) { ui.Enable(view.GetZelOp() != nullptr); });
}

void InstallViewPictureServices()
{
    // Counts without stepping, so asking whether a timer is needed does not advance an animation.
    ViewServices().countAnimatedFrames = [](CZelView& view) { return int(CollectAnimatedPictures(view).size()); };
    ViewServices().animatePictures = AnimatePicturesOnScreen;
    UndoServices().armRefreshTimer = ArmTimer;
    PictureInsertServices().armRefreshTimer = ArmTimer;
    PictureInsertServices().visiblePageArea = VisiblePageArea;
}
