// What pictures ask of the document view: the animation tick of animated pictures on the pages
// on screen, the part of a page the view shows (where floating pictures are centred), and the
// restart of the animation timer after an undo step put an animated picture back.
#pragma once

#include <vector>

class CZelView;
class TCImgObj;
namespace fw::ui {
class CommandMap;
}

// Command 4004 of the view: pictures chosen in the picture file dialog.
constexpr int kInsertPicturesCommand = 4004;

// The running animated pictures of the pages the view shows.
std::vector<TCImgObj*> CollectAnimatedPictures(CZelView& view);
// One 100 ms tick: steps every running animated picture on screen and redraws those whose frame
// changed and lie wholly inside the client area. The number of animated pictures found (0 stops
// the timer).
int AnimatePicturesOnScreen(CZelView& view);

// The view's picture commands.
void AddPictureCommands(CZelView& view, fw::ui::CommandMap& commands);

void InstallViewPictureServices();
