// The built-in commands behind the placeholder fields of presentation templates: a text box's
// field whose script names "$Table", "$Chart", "$3D", "$Image", "$Ole" or "$NextField" replaces
// the box by a real object in its rectangle, or moves the caret on to the next field. Every edit
// goes through the automation object with document id -1 (the active view's document).
#pragma once

#include <cstdint>
#include <functional>

#include <QString>

#include "model/modeltypes.h"

class CZelDoc;
class CZelView;

// The view's insertions into a placeholder's rectangle (page twips). Unset: the command stops and
// the placeholder stays.
struct TCFieldInsertionServices {
    // The new-table dialog; on OK the placeholder frame is removed, a table built in the
    // rectangle and given the placeholder bits. The new table's id; 0 or -1 when none was made.
    std::function<int32_t(CZelView& view, int32_t frameId, const TRect& rect, uint8_t placeholderBits)>
        insertTableForFrame;
    // The chart and the 3D text object, inserted in the rectangle (the placeholder is gone).
    std::function<void(CZelView& view, const TRect& rect)> insertChartInRect;
    std::function<void(CZelView& view, const TRect& rect)> insert3DObjectInRect;
    // The embedded object: on OK made, placed in the rectangle, and the placeholder removed.
    std::function<void(CZelView& view, int32_t frameId, const TRect& rect)> insertOleObjectForFrame;
};
TCFieldInsertionServices& FieldInsertionServices();

// Runs a built-in command (trimmed, compared exactly) for the field in the text box frameId;
// argument is the text after the first "/" of the field's script reference. Silent on failure.
void RunFieldBuiltinCommand(CZelDoc* doc, QString command, QString argument, uint32_t fieldId, int32_t frameId);
