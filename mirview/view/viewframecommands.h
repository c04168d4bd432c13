// The view's frame arrangement commands: grouping (4507), ungrouping (4508) and the stacking
// order (4513 to front, 4514 forward, 4515 backward, 4516 to back), with their update rules.
#pragma once

namespace fw::ui {
class CommandMap;
}
class CZelView;

void AddFrameCommands(CZelView& view, fw::ui::CommandMap& map);
