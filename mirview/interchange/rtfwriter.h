// CRtfWriter: writes a document, a text selection or a rectangular range of table cells as a Rich
// Text Format file that other word processors read. Text, paragraphs, notes and bookmarks go out
// as standard RTF; tables as RTF rows; drawing objects as private keyword groups (read back by
// CDrawKeywordReader) with a metafile result that other readers show.
//
// One writer per output file, built on the caller's stack and used once; user-interface thread.
// The file is written beside its target and put in its place when it is complete.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QString>

class CZelDoc;
class QSaveFile;
class TCBkMkArray;
class TCFontArray;
class TCFrame;
class TCFrameList;
class TCLine;
class TCParaAtt;
class TCParaAttArray;
class TCStyleAttArray;
class TCTextAtt;
class TCTextAttArray;
struct TCCharNode;
class TCTableCell;
class TCTemplate;
struct TCClipData;

// What the writer needs of other subsystems.
struct TCRtfWriterServices {
    // Saves an embedded object frame's item as an OLE 1.0 object stream into the file at the
    // path; false when it could not. Unset: embedded objects write nothing.
    std::function<bool(TCFrame& item, const QString& path)> saveOle1Object;
};
TCRtfWriterServices& RtfWriterServices();

// The caret's text selection as the writer takes it: from (first line, index) to before
// (last line, index), along the line order of the document.
struct TCRtfSelection {
    TCLine* firstLine = nullptr;
    int firstIndex = 0;
    TCLine* lastLine = nullptr;
    int lastIndex = 0;
};

class CRtfWriter {
public:
    explicit CRtfWriter(CZelDoc* doc);
    ~CRtfWriter();
    CRtfWriter(const CRtfWriter&) = delete;
    CRtfWriter& operator=(const CRtfWriter&) = delete;

    // 1 on success, 0 when the file cannot be opened for want of access. A missing folder and
    // other open failures raise fw::FileException with their cause; so do write errors.
    int WriteDocument(const QString& path);
    int WriteClip(const QString& path, const TCRtfSelection& selection);
    // The grid range [firstColumn, endColumn) x [firstRow, endRow) of a table frame's table.
    int WriteFrame(const QString& path, const TCRtfSelection& selection, TCFrame* tableFrame, int firstColumn,
                   int firstRow, int endColumn, int endRow);

    // The whole grid of a cell block's table (a table-cells clip's table frame) by WriteFrame;
    // 0 when the table has no grid.
    int WriteCellBlock(const QString& path, TCFrame* tableFrame);

    // A clip's own text is written against the clip's attribute tables, bookmarks, note texts
    // and frames (copied whole from its document, so indexes and ids agree).
    void UseClipParts(TCClipData& clip);

    // Adds a metafile picture of each drawing object to its group's result, so that readers that
    // skip the private group still show the drawing. On unless turned off.
    void SetMetafileResults(bool on) { m_metafileResults = on; }

    // ---- colour table (also used by the table and object writers) ----
    // 1-based number in the table in force; 100 for a colour that is not there.
    int FindColor(uint32_t colorref) const;

    // Output lines hold at most this many characters before their CR LF.
    static constexpr int kLineLimit = 251;

private:
    friend class RtfWriterTest;

    // ---- output layer ----
    void Put(const QByteArray& piece);
    void Put(const char* piece) { Put(QByteArray(piece)); }
    void PutNumber(const char* keyword, int64_t value);
    void PutSwitch(const char* keyword, bool on);
    void EndLine();
    void Flush();
    void PutHex(const QByteArray& bytes);
    void WriteRaw(const QByteArray& bytes);
    void Open(const QString& path);
    void Close();
    static QByteArray EscapeByte(uint8_t b);
    QByteArray NameBytes(const QString& name) const;

    // ---- frame of the file ----
    void WriteHeader();
    void WriteFontTable();
    void WriteColorTable();
    void WriteDynamicColorTable(TCFrame* tableFrame, int firstColumn, int firstRow, int endColumn, int endRow);
    void AddDynamicColor(uint32_t colorref);
    void WriteStyleSheet();
    void WritePageSetup(int pageNumber);
    void ResetParagraph(TCLine* line);
    void WritePage(int pageNumber, int pageCount);
    void WriteColumns(int pageNumber);

    // ---- paragraphs and characters ----
    void WriteParagraphStart(TCLine* line, bool inTable);
    void WriteParaProperties(const TCParaAtt& para, TCLine* line, int extra);
    void WriteShading(uint32_t colour);
    void WriteCharProperties(const TCTextAtt& att, bool doubleByte);
    void WriteLineStartAttribute(TCLine* line);
    void WriteChar(const TCCharNode& node, uint16_t& previousAttr, bool clipMode);
    void WriteBookmark(const TCCharNode& node);
    void WriteNote(TCLine* line, int index);
    // One line's nodes [from, to), kinds as the mask selects (bit per kind).
    void WriteNodes(TCLine* line, int from, int to, unsigned kinds, uint16_t& previousAttr);
    void WriteFrameText(TCFrame* frame);
    void WriteLines(TCLine* first, TCLine* last, bool skipLastMark, unsigned kinds);
    uint16_t HangulAttribute(uint16_t attr);
    TCLine* FindNoteLines(int kind, int number) const;
    TCFrame* FindFrame(uint32_t id) const;

    // ---- tables ----
    void WriteTable(TCFrame* frame);
    void WriteCellDefinition(TCTableCell* cell, int32_t tableLeft);
    void WriteBorderLine(const char* side, int style, int width, uint32_t colour, bool withColour);
    void WriteCellText(TCFrame* cellFrame);
    void WriteRange(TCFrame* tableFrame, int firstColumn, int firstRow, int endColumn, int endRow);

    // ---- anchored frames and drawing objects ----
    void WriteAnchoredFrame(TCFrame* frame);
    void WriteDrawingGroup(TCFrame* frame);
    void WriteEmbeddedObject(TCFrame* frame);
    void WriteDescription(TCFrame* frame);
    void WritePictureGroup(TCFrame* frame);
    void WriteTemplatePart(TCFrame* frame, TCTemplate& shape);
    void WriteMetafileResult(TCFrame* frame);

    std::vector<int32_t> m_writtenTables;
    std::vector<uint8_t> m_dynamicColors; // 3 bytes per entry: red, green, blue
    bool m_dynamicInForce = false;
    QByteArray m_line;
    // Characters already in the file's current line (the end of hex data, flushed text).
    int m_column = 0;
    uint16_t m_paraAtt = 0;
    uint16_t m_style = 1;
    uint16_t m_textAtt = 0;
    uint16_t m_lastPlainAtt = 10000;
    bool m_metafileResults = true;
    std::unique_ptr<QSaveFile> m_file;
    CZelDoc* m_doc = nullptr;
    bool m_pageBreakPending = false;
    int m_clipMode = 0;

    // The tables the text refers to: the document's, or a clip's copies.
    TCFontArray* m_fonts = nullptr;
    TCParaAttArray* m_paraAtts = nullptr;
    TCTextAttArray* m_textAtts = nullptr;
    TCStyleAttArray* m_styles = nullptr;
    TCBkMkArray* m_bookmarks = nullptr;
    TCClipData* m_clip = nullptr;
};

// Set while an export that draws frames into metafiles runs (RTF, page metafiles, PDF).
bool IsDrawingExportRunning();
void SetDrawingExportRunning(bool on);

// The RTF of a clip, written through a private temporary file; empty when nothing could be written.
QByteArray RenderClipRtf(TCClipData& clip, CZelDoc& doc);

// Saves the document as RTF (save format 9): the file error of a file that cannot be made is
// shown with its cause. 1 on success.
int ExportDocumentRtf(CZelDoc& doc, const QString& path);

// Start-up: the clipboard's RTF is written by this writer.
void InstallRtfExport();
