// The view's mouse modes as other subsystems reach them: undo replays and picture insertion switch
// the view of the operation object they work with between arrow and text mode.
#pragma once

// Fills the mode slots of the undo and picture-insertion services with the view's switches.
void InstallViewModeServices();
