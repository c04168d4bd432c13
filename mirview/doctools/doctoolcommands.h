// The view's commands of the small document tools: the page browser (4257) and the dictionary
// tools (4609 the synonym dialog, 5122 the Japanese dictionary's text, 5123 its release).
#pragma once

class CZelView;
namespace fw::ui {
class CommandMap;
}

void AddDocToolCommands(CZelView& view, fw::ui::CommandMap& map);
