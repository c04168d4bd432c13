// The auto-shapes' answers to the frames and the text flow: a shape frame's bounds and outline
// points, the text insets a shape needs and its layout to a new frame rectangle.
#pragma once

// Fills the frame-geometry and flow slots the auto-shapes own (start-up, once).
void InstallShapeServices();
