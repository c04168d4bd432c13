// The HTML rendering of a clip and the continued-table walks of the HTML writer while it writes
// a clip. The writer itself lands with the HTML export; it fills ClipServices().exportHtml.
// User-interface thread only.
#pragma once

#include <functional>

#include <QByteArray>
#include <QString>

class CTable;
class TCTableCell;
class CZelDoc;
class TCLine;
class TCZelOp;
struct HtmlInterchangeState;
struct TCClipData;

struct TCClipServices {
    // Writes the clip's text (and, for objects and table cells, its objects) as an HTML file at
    // the path; false when it could not. Unset: clips offer no HTML.
    std::function<bool(TCClipData&, TCZelOp&, const QString& path)> exportHtml;
    // The clip as RTF (the text with the caret's document's writer); empty when it could not.
    // Unset: clips offer no RTF.
    std::function<QByteArray(TCClipData&, CZelDoc&)> exportRtf;
    // Deletes the files an HTML rendering left for its clip (set with exportHtml).
    std::function<void(HtmlInterchangeState&)> deleteExportFiles;
};
TCClipServices& ClipServices();

// Registers the clip as the one being written as HTML for the scope.
class ScopedHtmlClip {
public:
    explicit ScopedHtmlClip(TCClipData* clip);
    ~ScopedHtmlClip();
    ScopedHtmlClip(const ScopedHtmlClip&) = delete;
    ScopedHtmlClip& operator=(const ScopedHtmlClip&) = delete;

private:
    TCClipData* m_before;
};
// The clip being written as HTML; null when none.
TCClipData* HtmlClip();

// The previous or next piece of a continued table among the clip's tables; null when none.
CTable* TCClipDataTablePiece(const TCClipData& clip, const CTable* table, bool next);
// The previous or next piece of a cell cut by a page end, in the neighbouring piece of its table;
// null when none.
TCTableCell* ClipCellPiece(const TCClipData& clip, TCTableCell* cell, bool next);
// The line before (after) this one, going back from the first line of a continued cell piece into
// the previous piece of that cell (on from the last line into the next piece).
TCLine* GetPrevLineAcrossPieces(const TCClipData& clip, TCLine* line);
TCLine* GetNextLineAcrossPieces(const TCClipData& clip, TCLine* line);

// The clipboard's HTML block around an HTML file's bytes (with their 3-byte UTF-8 mark): the
// header with the offsets, the source path, CR LF and the file, ending with a 0 byte. Empty for a
// file of 3 bytes or less, or one without a body.
QByteArray BuildHtmlClipboardBlock(const QByteArray& file, const QByteArray& sourcePath);
// The HTML the block holds (from StartHTML to EndHTML).
QByteArray HtmlOfBlock(const QByteArray& block);
// The clip's HTML block through the HTML writer, in a private temporary folder; empty without a
// writer or source document, or when writing fails. The block refers to the pictures by their
// paths: with `keep` the files stay and are handed to it (for deleteExportFiles once the clip is
// off the clipboard); without it they are deleted before the call returns.
QByteArray RenderHtmlFormat(TCClipData& clip, TCZelOp* op, HtmlInterchangeState* keep = nullptr);

// Fills the model's and the table's hooks of clip HTML writing at start-up.
void InstallClipHtmlHooks();
