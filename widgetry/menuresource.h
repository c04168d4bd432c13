// Menus and tool-bar button lists from the language satellite: a menu is a tree of pop-ups,
// commands and separators, each with its string id; a tool bar is a list of command ids. Menus
// become QMenus whose actions carry their command id.
// User-interface thread only.
#pragma once

#include <vector>

#include <QString>

class QMenu;
class QWidget;

struct TCMenuItem {
    enum class Kind { Command, Popup, Separator };
    Kind kind = Kind::Command;
    int command = 0;
    unsigned stringId = 0;
    QString text;
    std::vector<TCMenuItem> children;
};

// The top-level items of a menu; empty when the satellite has no such menu.
std::vector<TCMenuItem> LoadMenuResource(unsigned id);
// The same from a library's own satellite (a dlopen handle), its texts from that satellite.
std::vector<TCMenuItem> LoadMenuResource(void* satellite, unsigned id);
// The commands of a tool bar (0 a separator); empty when there is none.
std::vector<unsigned> LoadToolbarResource(unsigned id);
// Fills a QMenu from items; every command action's data is its command id.
void FillMenu(QMenu* menu, const std::vector<TCMenuItem>& items);
// The commands of a menu tree, in order.
std::vector<int> MenuCommands(const std::vector<TCMenuItem>& items);
// A menu text without its tab part and its mnemonic marks ("&&" stays one "&").
QString PlainText(QString text);

// A command's own string (string id = command id) holds its prompt, a line break and its short
// name, which tool-tips and the customise sheet show. The prompt: the first line; empty without
// a string.
QString CommandPrompt(int command);
// The short name: the part after the line break, else the whole string; empty without a string.
QString CommandTip(int command);
