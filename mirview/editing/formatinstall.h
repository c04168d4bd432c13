#pragma once

// Fills the undo manager's bullet-engine slots with the numbering operations and the formatting
// services with the font service's entries. Called once at start-up.
void InstallFormatServices();
