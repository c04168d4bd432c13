// Cell address header images: while the table manager shows cell addresses, a band of column
// letters is shown above a table and a band of row numbers to its left, spreadsheet fashion. This
// draws the two band pictures of a table's header entry, and keeps what the screen shows under the
// bands so that it can be put back. User-interface thread only.
#pragma once

#include <QImage>
#include <QString>

namespace fw {
class DC;
}
class CTable;
struct TCDrawContext;

// One table's entry (the table manager keeps one per table); it owns its pictures.
struct TCCellAddressHeader {
    CTable* table = nullptr;
    QImage rowBand;
    QImage columnBand;
};

// The bands reach this far (twips) above and left of the table frame.
constexpr int kCellHeaderBand = 360;

// A column's name: 1 "A", 26 "Z", 27 "AA" (bijective base 26, capitals).
QString CellColumnName(int number);
// 1 when drawn; 0 without a device context, entry, document, the table manager's operation object,
// a page for the table, a first row or a first cell.
int RenderCellAddressHeaders(fw::DC* dc, TCDrawContext& ctx, TCCellAddressHeader* entry);
// 1 when saved from the view's off-screen picture (none headless: 0).
int SaveScreenUnderHeaders(fw::DC* dc, TCDrawContext& ctx, TCCellAddressHeader* entry);
