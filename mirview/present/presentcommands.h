// The view's presentation commands: the settings dialog (4612, 4679, 4680), the show switches and
// per-frame and per-page show settings (4681-4689) with their update rules, and the update rule
// of the settings command. User-interface thread only.
#pragma once

#include <functional>

#include <QString>

class CZelView;
namespace fw::ui {
class CmdUI;
class CommandMap;
} // namespace fw::ui

// Adds the commands to the view's map; printPreview tells whether the view shows print preview.
void AddPresentationCommands(CZelView& view, fw::ui::CommandMap& map, std::function<bool()> printPreview);

// The dialog's first tab for command 4612: 3 with frames selected, 2 with a text caret, else 0.
int PresentationSettingsTab(CZelView& view);
// Command 4610: a new document from the wizard's chosen template, titled after it ("name.mrt",
// then "name1.mrt" … while an open document has that name).
void OnNewPresentation(CZelView& view);
QString NewPresentationTitle(const QString& templatePath);
// Command 4611: the chosen layout style's pages inserted before the current page; an empty page
// that follows them goes.
void OnInsertPresentationForm(CZelView& view);
// The show switches and per-frame and per-page settings (ids 4681-4689).
void OnPresentationSwitch(CZelView& view, int id);
void OnUpdatePresentationSwitch(CZelView& view, fw::ui::CmdUI& ui);
