// The view's caret commands: the jumps of the accelerator table (ends of frames, words, lines,
// paragraphs, the window and the text) and the block extensions by the same moves.
#pragma once

namespace fw::ui {
class CommandMap;
}
#include <cstdint>

class CZelView;
class TCCaret;

void AddCaretCommands(CZelView& view, fw::ui::CommandMap& map);

// Extends the block by one move of the caret (TCCaret::StepCaret's move types) as the screen
// shows it: the plain caret or the old block's highlight goes first, and comes back as it was
// when the step moved nothing.
void StepCaretShown(TCCaret& caret, uint32_t type);
