// CHtmlExport: writes a document, a clip's lines or a list of frames as one UTF-8 HTML file with
// CSS, the program's own b: attributes and a pictures folder "<base>.files" beside it, which
// browsers, other word processors and our own HTML reader read back. The writer builds a tree of
// the reader's element classes and serialises it; the file is written beside its target and put
// in its place only when complete, so a failed export leaves the old file as it was.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QImage>
#include <QString>

// A bit of the document's first flags word (carried by load and save like the others): HTML
// exports of the document leave out the program's own b: attributes of paragraphs and pictures,
// for plain HTML.
constexpr uint32_t kDocNoPrivateHtmlAttributes = 0x40000000;

class CHtmlElement;
class CZelDoc;
class TCFrame;
class TCFrameList;
class TCLineList;
class TCZelOp;
class TCViewInterface;
struct HtmlInterchangeState;
class HtmlOutputBuffer;

// One picture file an export refers to.
struct CHtmlPictureEntry {
    QString key;      // what the caller names the picture by (its source path)
    QString path;     // full path of the file
    QString fileName; // the part after the last '/'
    QString baseName; // the file name before its last dot
    QString extension;
    QString folder;
    int kind = 0; // 0: a file the export did not make; 1: a file it wrote
    // Splits the path at its last '/'; false (names emptied) without one or with nothing after it.
    bool SetPath(const QString& path);
};

class CHtmlPictureList {
public:
    // The index of the entry with the key (case ignored) when there is one; else the file must
    // exist and is appended. -1 when it does not exist.
    int Add(const QString& key, const QString& path, int kind);
    int Find(const QString& key) const;
    const CHtmlPictureEntry* GetAt(int index) const;
    int GetCount() const { return int(m_entries.size()); }
    void RemoveAll() { m_entries.clear(); }

private:
    std::vector<CHtmlPictureEntry> m_entries;
};

// What one export records: the pictures it refers to and whether it made the pictures folder.
class CHtmlExportState {
public:
    virtual ~CHtmlExportState() = default;
    void ClearFileList() { pictures.RemoveAll(); }
    CHtmlPictureList pictures;
    QString pictureFolder; // the "<base>.files" folder of the export
    bool madeFolder = false;
    // The document frames are drawn from when they become pictures, and at what resolution.
    CZelDoc* pictureDocument = nullptr;
    int pictureResolution = 96;
    // How written pictures are referred to, first match wins: "cid:" and the file name (for a
    // message that carries its pictures along), the full path (the clipboard's rendering, whose
    // reader has no folder to resolve against), this prefix and the file name, else
    // "./<base>.files/<file>". ExportToFile sets the full-path choice; callers set the others.
    bool contentIdReferences = false;
    bool absoluteReferences = false;
    QString referencePrefix;
};

// Deletes the files an earlier export of the operation object made for the clipboard or
// automation (never a file it only referred to), then the folders they emptied when the export
// made them. Calling it twice does nothing the second time. The second form empties a list a
// clip took over, with the folder the clip's own file stood in (its base folder) once empty.
void DeleteTempFileList(TCZelOp* op);
void DeleteTempFileList(HtmlInterchangeState& files);

// Drawing frames, text boxes with content, cropped pictures and groups are written as VML by
// this entry point when it is filled (the state gives it the pictures folder and list, for
// ExportFrameAsPicture); unset, they are not written.
struct TCHtmlVmlServices {
    std::function<void(HtmlOutputBuffer& output, TCZelOp& op, TCFrame& frame, CHtmlExportState& state)> writeFrame;
};
TCHtmlVmlServices& HtmlVmlServices();

// The frame drawn as it shows at 96 dots per inch into a picture file of the path's type; false
// when nothing could be drawn or saved.
bool SaveFrameAsPicture(TCFrame& frame, const QString& path);
// The frame as a picture in the export's pictures folder under the next free img0001.jpg name,
// drawn alone as the page shows it (SaveFrameImageForHtml with the export's document and
// resolution), recorded in the picture list; the reference to write
// ("./<base>.files/img0001.jpg"), empty when it could not be made.
QString ExportFrameAsPicture(CHtmlExportState& state, TCFrame& frame);
// The frame drawn on its own rectangle and nothing beyond it (no outline or shadow overhang), for
// a fill picture that a reader stretches over the shape.
QString ExportFrameAtItsSize(CHtmlExportState& state, TCFrame& frame);
// The frame drawn at 96 dots per inch on white; null when it has no size to draw.
QImage RenderFrameImage(TCFrame& frame);
// The first img0001.<extension> … whose stem no file in the folder has yet, whatever its
// extension.
QString NextExportPictureName(const QString& folder, const QString& extension);
// Makes the export's pictures folder when missing (noting that it made it); false when it cannot.
bool EnsureExportPictureFolder(CHtmlExportState& state);
// A file the export wrote, recorded in its list; the reference to write in the state's form,
// empty when the file is not there ("cid:" alone in the content-id form).
QString ExportPictureReference(CHtmlExportState& state, const QString& path);
// The paragraphs of a text frame as the writer writes body text (for shapes holding text).
void WriteFrameParagraphsHtml(HtmlOutputBuffer& output, TCZelOp& op, TCFrame& frame, CHtmlExportState& state);

class CHtmlExport {
public:
    virtual ~CHtmlExport() = default;
    // The document of op (or the given lines or frames, a clip's) as an HTML file at path. False
    // for an empty path, no operation object or a file that could not be written (the old file
    // stays); a document with nothing to write gives a minimal file and true.
    bool ExportToFile(const QString& path, TCZelOp* op, TCLineList* lines = nullptr, TCFrameList* frames = nullptr);
    // The pictures the last export referred to; before an export, how it refers to them.
    const CHtmlExportState& State() const { return m_state; }
    CHtmlExportState& State() { return m_state; }

private:
    CHtmlExportState m_state;
};

// The markup of a document element tree of the writer (also used by tests on small trees).
void WriteHtmlElement(HtmlOutputBuffer& output, CHtmlElement& element);

// Whether an HTML export of the view's document runs now (set by ExportToFile for the view of its
// operation object, off again on every way out).
bool IsHtmlExportRunning(const TCViewInterface* view);
// The program-wide mark set while a save as HTML (save format 11) runs.
bool IsHtmlSaveRunning();
void SetHtmlSaveRunning(bool on);

// Save format 11 and the automation call: the whole document. 1 on success.
int ExportDocumentHtml(TCZelOp& op, const QString& path);

// Start-up: clips get their HTML rendering from this writer.
void InstallHtmlExport();
