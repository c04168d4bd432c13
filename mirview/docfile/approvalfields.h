// Approval fields: a row of columns at the top right of the first body page, one per approver,
// each made of three text boxes with records (a title strip named "*name", the field box named
// "name", a bottom strip named "@*name" over the field box's lower end). Columns are recognised
// by their boxes' rectangles, counted from the right edge of the text area until one lacks a box.
// User-interface thread only.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include <QString>

class CZelDoc;
class TCFrame;
class TCPage;
class TCZelOp;
struct TRect;

namespace approval {
// Geometry in twips: 15 mm wide, 25 mm high, strips a quarter of the height.
inline constexpr int kWidth = 850;
inline constexpr int kHeight = 1417;
inline constexpr int kStrip = kHeight / 4;
} // namespace approval

// Head strip, field box, bottom strip.
struct ApprovalColumn {
    std::array<TCFrame*, 3> frames{};
    TCFrame* head() const { return frames[0]; }
    TCFrame* body() const { return frames[1]; }
    TCFrame* foot() const { return frames[2]; }
};
using ApprovalColumnList = std::vector<std::unique_ptr<ApprovalColumn>>;

// Appends the complete columns of the body page (1-based) from the right; the list's count, 0 for
// a missing page.
int CollectApprovalColumns(ApprovalColumnList& list, CZelDoc* doc, int pageIndex);
// Moves the columns from the 0-based index on by one column width; 0 when there is none to move.
int ShiftApprovalColumns(ApprovalColumnList& list, CZelDoc* doc, bool toRight, size_t from);
// The three boxes of column n (1 the rightmost) on the body page; 0 when it would start left of
// the left margin or a box cannot be made.
int InsertApprovalColumn(CZelDoc* doc, int pageIndex, int n, const QString& name);
int CreateApprovalBox(CZelDoc* doc, TCPage* page, const TRect& rect, const QString& name);
// The first column whose field box's record is named exactly so; index gets its 1-based place
// (0 when none).
ApprovalColumn* FindApprovalColumnByName(const ApprovalColumnList& list, const QString& name, int* index);

// A new field named so: at the left end for position 0, at the right end for -1 or at least the
// count, else with `position` fields left of it. False when it would not fit on the page.
bool AddApproveField(CZelDoc* doc, const QString& name, int position);
// Removes the field's three boxes through the operation object as the Delete key does (also on a
// read-only document) and closes the gap; 1 when removed, 0 when not found or without one.
int RemoveApprovalColumn(CZelDoc* doc, TCZelOp* op, const QString& name);
