// The value entry of a table's calculation matrix and the small helpers around it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <QString>

#include "model/cellformula.h"

// One grid position of the matrix: the cell's text as its value (terminated, at most 255 units),
// a copy of its formula record, and the state flags the formula code reads and writes.
struct TCCalcEntry {
    static constexpr size_t kValueUnits = 256;
    std::unique_ptr<TCCellFormula> formula;
    QString value;
    int32_t changed = 0;
    int32_t blank = 0;
    int32_t formulaPresent = 0;
    int32_t undoPending = 0;

    void SetValue(const QString& text);
};

// Longer than two characters, starting with "=" and ending with ")".
bool LooksLikeFormula(const QString& text);
// Called after every change of values, formulas or the grid of a calculating table; nothing is
// recalculated outside goal seek.
void RequestRecalc(int kind, int code, int a, int b, int c, int redraw);
