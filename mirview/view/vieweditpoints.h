// The view's command 4510: the selected drawing objects show their edit points (object state 5);
// enabled on a writable document while a drawing object, connector or text art is selected.
#pragma once

class CZelView;
namespace fw::ui {
class CommandMap;
}

void AddEditPointCommands(CZelView& view, fw::ui::CommandMap& map);
