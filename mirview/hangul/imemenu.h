// The status bar's input-method menu (pane 8508): the system input method, the built-in Hangul
// keyboard and the input method's own Hanja list, then the session's keyboard layouts. The menu
// comes from the satellite (menu 715); the view runs the chosen command. Pop-ups go through one
// runner, which tests replace. User-interface thread only.
#pragma once

#include <functional>
#include <vector>

#include <QPoint>
#include <QRect>
#include <QString>

class CZelView;

struct TCPopupItem {
    int command = 0; // 0 for a separator
    QString text;
    bool checked = false;
};

// Shows a pop-up menu at a screen point; the chosen command, 0 when none was chosen.
using TCPopupRunner = std::function<int(const std::vector<TCPopupItem>& items, QPoint at)>;
// Installs a runner (empty: the QMenu one); gives the previous.
TCPopupRunner InstallPopupRunner(TCPopupRunner runner);

// The menu's items for the view: menu 715's first pop-up without its last two items; a separator
// and one item per keyboard layout (8570 upwards, the view's language checked); 8550 + the input
// kind checked; 725 checked while the input method's Hanja list is used.
std::vector<TCPopupItem> InputMethodMenuItems(CZelView& view);
// Shows the menu under the pane (screen coordinates) and runs the chosen command on the view.
void ShowInputMethodMenu(CZelView& view, const QRect& paneOnScreen);
