// Which drawing object a frame holds: the content class of each drawing frame type, and the
// registration of the drawing objects and auto-shapes with the frame's factories.
#pragma once

#include <memory>

class TCDrawObj;

// The drawing object of a frame type: 4 line, 5 rectangle, 6 rounded rectangle, 7 ellipse,
// 8 polygon, 9 arc, 10 pie, 21 connector, 22 text art; null for any other type.
std::unique_ptr<TCDrawObj> CreateDrawObjectForFrameType(int frameType);

// Installs the content factory for the drawing frame types (other types still go to the factory
// registered before) and the auto-shape factory by family tag. Called once at start-up.
void RegisterDrawingFactories();

// Installs what frames ask of their drawing objects: the hit test of a drawing frame and the
// extent of a line with its arrowheads. Called once at start-up.
void InstallDrawingServices();
