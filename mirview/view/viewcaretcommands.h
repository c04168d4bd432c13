// The view's caret commands: the jumps of the accelerator table (ends of frames, words, lines,
// paragraphs, the window and the text) and the block extensions by the same moves.
#pragma once

namespace fw::ui {
class CommandMap;
}
class CZelView;

void AddCaretCommands(CZelView& view, fw::ui::CommandMap& map);
