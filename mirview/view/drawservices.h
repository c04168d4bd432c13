// Joins frame text drawing to the typesetter: composing, reflow, wrap segments and vertical
// alignment of frame text. Called once at start-up with the other document services.
#pragma once

void InstallDrawServices();
