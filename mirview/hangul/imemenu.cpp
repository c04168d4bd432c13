/*
 * Builds the input-method pop-up as a flat item list, shows it and passes the chosen command to
 * the view. InputMethodMenuItems copies the resource's entries, appends the keyboard layouts and
 * sets the remaining checks in a last pass. ShowInputMethodMenu gives that list to the installed
 * runner, or to a QMenu when the runner is empty. Command 0 means a separator in the list and no
 * choice in the answer.
 */
#include "hangul/imemenu.h"

#include <utility>

#include <QAction>
#include <QMenu>

#include "app/keyboardlayouts.h"
#include "view/viewime.h"
#include "view/zelview.h"
#include "widgetry/menuresource.h"

namespace {

constexpr unsigned kInputMethodMenu = 715;
constexpr int kFirstInputKind = 8550;
constexpr int kFirstLayout = 8570;
constexpr int kOwnHanjaList = 725;

int RunQMenu(const std::vector<TCPopupItem>& items, QPoint at)
{
    QMenu menu;
    for (const TCPopupItem& item : items) {
        if (item.command == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(item.text);
        action->setData(item.command);
        // Only a checkable action can be checked, so this comes before setChecked; unchecked items
        // stay plain entries.
        action->setCheckable(item.checked);
        action->setChecked(item.checked);
    }
    // exec waits until the pop-up closes and gives null when it is dismissed. The menu owns its
    // actions, so the command is read before the menu goes out of scope.
    const QAction* chosen = menu.exec(at);
    return chosen ? chosen->data().toInt() : 0;
}

TCPopupRunner& Runner()
{
    static TCPopupRunner runner;
    return runner;
}

} // namespace

TCPopupRunner InstallPopupRunner(TCPopupRunner runner) { return std::exchange(Runner(), std::move(runner)); }

std::vector<TCPopupItem> InputMethodMenuItems(CZelView& view)
{
    std::vector<TCPopupItem> items;
    const std::vector<TCMenuItem> menu = LoadMenuResource(kInputMethodMenu);
    // An empty list tells ShowInputMethodMenu to show nothing.
    if (menu.empty() || menu.front().kind != TCMenuItem::Kind::Popup)
        return items;
    const std::vector<TCMenuItem>& sub = menu.front().children;
    // The last two items stand in for the layout list.
    for (size_t i = 0; i + 2 < sub.size(); ++i) {
        // An entry that is neither a separator nor a command, such as a nested pop-up, is left
        // out.
        const TCMenuItem& m = sub[i];
        if (m.kind == TCMenuItem::Kind::Separator)
            items.push_back({});
        else if (m.kind == TCMenuItem::Kind::Command)
            items.push_back({m.command, m.text, false});
    }
    const std::vector<TCKeyboardLayout>& layouts = KeyboardLayouts();
    if (!layouts.empty()) {
        items.push_back({});
        // If two layouts share the view's language, the first gets the check and the second stays
        // unchecked.
        bool current = false;
        for (size_t i = 0; i < layouts.size(); ++i) {
            // One layout of the view's language is the current one.
            const bool mine = !current && layouts[i].m_languageId == view.Ime().keyboardLanguage;
            current = current || mine;
            items.push_back({kFirstLayout + int(i), layouts[i].m_displayName, mine});
        }
    }
    for (TCPopupItem& item : items) {
        // Input kind 2, for example, checks command 8552 if the menu has it.
        if (item.command == kFirstInputKind + InputKindState().Kind())
            item.checked = true;
        if (item.command == kOwnHanjaList)
            item.checked = UsesImeHanjaList();
    }
    return items;
}

void ShowInputMethodMenu(CZelView& view, const QRect& paneOnScreen)
{
    const std::vector<TCPopupItem> items = InputMethodMenuItems(view);
    if (items.empty())
        return;
    const QPoint at = paneOnScreen.topLeft();
    const int chosen = Runner() ? Runner()(items, at) : RunQMenu(items, at);
    if (chosen != 0)
        view.OnCommand(chosen);
}
