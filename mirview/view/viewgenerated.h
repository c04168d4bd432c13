// The view's commands of generated text: inserting (4252) and updating (4155) a table of
// contents, marking an index entry (4253), inserting an index (4254) and the caption sheet
// (4502). Their enable rules come with the view's command availability.
#pragma once

class CZelView;
namespace fw::ui {
class CommandMap;
}

void AddGeneratedTextCommands(CZelView& view, fw::ui::CommandMap& map);
