// The HTML rendering of a clip: the clip written by the HTML writer into a private folder, read
// back and wrapped in the clipboard's HTML block; and the walks the writer makes through the
// pieces of continued tables while the clip is registered as being written.
#include "caret/cliphtml.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "caret/clipdata.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/modelhooks.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "table/table.h"
#include "tableedit/tableservices.h"

namespace {

TCClipData* g_exporting = nullptr;

constexpr int kMaxDepth = 16;

// A frame of the clip by its id: anchored frames, objects, and the frames of its pages.
TCFrame* ClipFrame(const TCClipData& clip, int32_t id)
{
    for (TCFrameList* list : {clip.m_anchoredFrames.get(), clip.m_objects.get()})
        if (TCFrame* f = list ? list->FindFrameById(id) : nullptr)
            return f;
    if (clip.m_pages)
        for (int i = 0; i < clip.m_pages->GetSize(); ++i)
            if (TCPage* page = clip.m_pages->GetAt(i))
                for (TCFrameList* list : {&page->GetBodyFrames(), &page->GetLayoutFrames()})
                    if (TCFrame* f = list->FindFrameById(id))
                        return f;
    return nullptr;
}

bool FindMarkInFrame(const TCClipData& clip, TCFrame* frame, int32_t id, TCLine*& line, int& index, int depth);

// The anchor mark of a frame id in a line chain and what is anchored in it. Marks whose frame the
// clip lacks are removed on the way.
bool FindMarkInChain(const TCClipData& clip, TCLine* first, int32_t id, TCLine*& line, int& index, int depth)
{
    for (TCLine* l = first; l && depth < kMaxDepth; l = l->GetOwner() ? l->GetOwner()->GetNext(l) : nullptr) {
        TCCharNodeArray* nodes = l->GetNodes();
        for (int i = 0; nodes && i < nodes->GetSize(); ++i) {
            const TCCharNode& n = (*nodes)[i];
            if (!n.IsObject())
                continue;
            TCFrame* frame = ClipFrame(clip, int32_t(n.value));
            if (!frame) {
                nodes->RemoveAt(i--);
                continue;
            }
            if (int32_t(n.value) == id) {
                line = l;
                index = i;
                return true;
            }
            if (FindMarkInFrame(clip, frame, id, line, index, depth + 1))
                return true;
        }
    }
    return false;
}

bool FindMarkInFrame(const TCClipData& clip, TCFrame* frame, int32_t id, TCLine*& line, int& index, int depth)
{
    if (!frame || depth >= kMaxDepth)
        return false;
    if (frame->m_type == TCFrame::kGroup) {
        if (auto* members = dynamic_cast<TCFrameList*>(frame->GetContent()))
            for (TCFrame* m = members->GetFirst(); m; m = members->GetNext(m))
                if (FindMarkInFrame(clip, m, id, line, index, depth + 1))
                    return true;
        return false;
    }
    if (frame->m_type == TCFrame::kTable) {
        CTable* table = dynamic_cast<CTable*>(frame->GetContent());
        for (TCTableRow* row = table ? table->GetFirstRow() : nullptr; row; row = table->GetRows().GetNextRow(row))
            for (TCTableCell* cell = row->GetFirstCell(); cell; cell = cell->m_next)
                if (TCFrame* cf = cell->GetFrame())
                    if (FindMarkInChain(clip, cf->GetFirstLine(), id, line, index, depth + 1))
                        return true;
        return false;
    }
    return frame->IsTextBearing() && FindMarkInChain(clip, frame->GetFirstLine(), id, line, index, depth + 1);
}

// Where the clip anchors a frame: its text, its notes, its pages' text, and inside its frames.
bool FindClipAnchor(const TCClipData& clip, int32_t id, TCLine*& line, int& index)
{
    for (const TCLineList* list : {clip.m_text.get(), clip.m_footnoteLines.get(), clip.m_endnoteLines.get()})
        if (list && FindMarkInChain(clip, list->GetFirst(), id, line, index, 0))
            return true;
    if (clip.m_pages)
        for (int i = 0; i < clip.m_pages->GetSize(); ++i)
            if (TCPage* page = clip.m_pages->GetAt(i))
                for (TCFrameList* list : {&page->GetBodyFrames(), &page->GetLayoutFrames()})
                    for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f))
                        if (FindMarkInFrame(clip, f, id, line, index, 0))
                            return true;
    for (const TCFrameList* list : {clip.m_anchoredFrames.get(), clip.m_objects.get()})
        for (TCFrame* f = list ? list->GetFirst() : nullptr; f; f = list->GetNext(f))
            if (FindMarkInFrame(clip, f, id, line, index, 0))
                return true;
    return false;
}

} // namespace

TCClipServices& ClipServices()
{
    static TCClipServices s;
    return s;
}

ScopedHtmlClip::ScopedHtmlClip(TCClipData* clip) : m_before(g_exporting) { g_exporting = clip; }
ScopedHtmlClip::~ScopedHtmlClip() { g_exporting = m_before; }

TCClipData* HtmlClip() { return g_exporting; }

CTable* TCClipDataTablePiece(const TCClipData& clip, const CTable* table, bool next)
{
    TCFrame* frame = table ? table->GetFrame() : nullptr;
    if (!frame)
        return nullptr;
    TCLine* line = nullptr;
    int index = 0;
    if (!FindClipAnchor(clip, frame->m_id, line, index))
        return nullptr;
    // The pieces stand in a run of anchor marks: the first table met beside this one, across
    // line ends, is its neighbour when it is another piece of the same table.
    index += next ? 1 : -1;
    for (int guard = 0; line && guard < 1000000; ++guard) {
        if (index < 0 || index >= line->GetCharCount()) {
            // Line ends are crossed, and the ends of split cells into the neighbouring piece's
            // cell (a table inside a table: the walk is bounded by the nesting).
            static int nesting = 0;
            if (nesting > kMaxDepth)
                return nullptr;
            ++nesting;
            line = next ? GetNextLineAcrossPieces(clip, line) : GetPrevLineAcrossPieces(clip, line);
            --nesting;
            if (!line)
                return nullptr;
            index = next ? 0 : line->GetCharCount() - 1;
            continue;
        }
        const TCCharNode* node = line->GetCharNode(uint16_t(index));
        if (!node || !node->IsObject())
            return nullptr;
        TCFrame* f = ClipFrame(clip, int32_t(node->value));
        if (f && f->m_type == TCFrame::kTable) {
            f->m_anchorLine = line;
            f->m_anchorIndex = uint16_t(index);
            auto* other = dynamic_cast<CTable*>(f->GetContent());
            return other && other != table && other->m_tableId == table->m_tableId ? other : nullptr;
        }
        index += next ? 1 : -1;
    }
    return nullptr;
}

TCTableCell* ClipCellPiece(const TCClipData& clip, TCTableCell* cell, bool next)
{
    const int state = cell ? cell->GetPieceState() : 0;
    if (next ? state != TCTableCell::kFirstPiece && state != TCTableCell::kMiddlePiece
             : state != TCTableCell::kMiddlePiece && state != TCTableCell::kLastPiece)
        return nullptr;
    CTable* piece = TCClipDataTablePiece(clip, cell->GetTable(), next);
    if (!piece)
        return nullptr;
    // The next piece holds the continuation in its first row: the search ends after one row's
    // worth of columns.
    int budget = 0;
    if (next && cell->GetRow())
        for (TCTableCell* c = cell->GetRow()->GetFirstCell(); c; c = c->m_next)
            ++budget;
    for (TCTableRow* row = piece->GetFirstRow(); row; row = piece->GetRows().GetNextRow(row))
        for (TCTableCell* c = row->GetFirstCell(); c; c = c->m_next) {
            const int s = c->GetPieceState();
            const bool continues = next ? s == TCTableCell::kMiddlePiece || s == TCTableCell::kLastPiece
                                        : s == TCTableCell::kFirstPiece || s == TCTableCell::kMiddlePiece;
            if (continues && c->GetSplitId() == cell->GetSplitId() && c->GetFrame())
                return c;
            if (next && --budget <= 0)
                return nullptr;
        }
    return nullptr;
}

TCLine* GetPrevLineAcrossPieces(const TCClipData& clip, TCLine* line)
{
    if (!line || !line->GetOwner())
        return nullptr;
    if (TCLine* prev = line->GetOwner()->GetPrev(line))
        return prev;
    // The first line of a middle or last cell piece goes on from its previous piece's text.
    TCFrame* frame = line->GetFrame();
    auto* cell = frame && frame->m_tableCell ? static_cast<TCTableCell*>(frame->m_tableCell) : nullptr;
    TCTableCell* piece = ClipCellPiece(clip, cell, false);
    TCLineList* lines = piece ? piece->GetFrame()->GetLineList() : nullptr;
    return lines ? lines->GetLast() : nullptr;
}

TCLine* GetNextLineAcrossPieces(const TCClipData& clip, TCLine* line)
{
    if (!line || !line->GetOwner())
        return nullptr;
    if (TCLine* next = line->GetOwner()->GetNext(line))
        return next;
    // The last line of a first or middle cell piece goes on in its next piece's text.
    TCFrame* frame = line->GetFrame();
    auto* cell = frame && frame->m_tableCell ? static_cast<TCTableCell*>(frame->m_tableCell) : nullptr;
    TCTableCell* piece = ClipCellPiece(clip, cell, true);
    return piece ? piece->GetFrame()->GetFirstLine() : nullptr;
}

QByteArray BuildHtmlClipboardBlock(const QByteArray& file, const QByteArray& sourcePath)
{
    // The file is UTF-8 with its 3-byte mark; three bytes or fewer hold nothing.
    if (file.size() <= 3)
        return {};
    const QByteArray h = QByteArray("\r\n") + file.mid(3);
    const qsizetype body = h.indexOf("<body");
    const qsizetype open = body < 0 ? -1 : h.indexOf('>', body);
    const qsizetype close = open < 0 ? -1 : h.lastIndexOf("</body>");
    if (body < 0 || open < 0 || close < open)
        return {};
    const qsizetype p = sourcePath.size();
    const qsizetype base = 171 + p;
    const qsizetype startHtml = base;
    const qsizetype endHtml = base + h.size();
    qsizetype startFragment = base + open + 1;
    if (open + 1 < h.size() && h.at(open + 1) == '\r')
        startFragment += 2;
    const qsizetype endFragment = base + close;
    const auto nine = [](qsizetype v) { return QByteArray::number(qlonglong(v)).rightJustified(9, '0'); };
    QByteArray block = "Version:1.0";
    block += "\r\nStartHTML:" + nine(startHtml);
    block += "\r\nEndHTML:" + nine(endHtml);
    block += "\r\nStartFragment:" + nine(startFragment);
    block += "\r\nEndFragment:" + nine(endFragment);
    block += "\r\nStartSelection:" + nine(startFragment);
    block += "\r\nEndSelection:" + nine(endFragment);
    block += "\r\nSourceURL:file:///";
    block += sourcePath;
    block += "\r\n";
    block += h;
    block += '\0';
    return block;
}

QByteArray RenderHtmlFormat(TCClipData& clip, TCZelOp* op, HtmlInterchangeState* keep)
{
    const auto& write = ClipServices().exportHtml;
    if (!write || !clip.m_sourceDoc || !op)
        return {};
    // A folder of our own under the user's runtime folder: nothing else is deleted, and no link
    // planted in a shared folder can redirect the file.
    QString root = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (root.isEmpty() || !QDir(root).exists())
        root = QDir::tempPath();
    QTemporaryDir folder(root + QStringLiteral("/mirview-clip-XXXXXX"));
    if (!folder.isValid())
        return {};
    const QString path = folder.filePath(QStringLiteral("zeltemp.htm"));
    bool written = false;
    {
        ScopedHtmlClip exporting(&clip);
        written = write(clip, *op, path);
    }
    // The writer listed the pictures it made on the operation object; they belong to this clip
    // now, so the document's next export leaves them alone.
    HtmlInterchangeState made;
    std::swap(made.pictures, op->m_html.pictures);
    std::swap(made.pictureFolder, op->m_html.pictureFolder);
    QByteArray block;
    if (QFile file(path); written && file.open(QIODevice::ReadOnly))
        block = BuildHtmlClipboardBlock(file.readAll(), QDir::toNativeSeparators(path).toUtf8());
    if (keep && !block.isEmpty() && ClipServices().deleteExportFiles) {
        // The block names the file it came from: it goes with the pictures, and the folder once
        // they are all gone.
        made.pictures << path;
        made.baseFolder = folder.path();
        folder.setAutoRemove(false);
        ClipServices().deleteExportFiles(*keep);
        *keep = std::move(made);
    }
    return block;
}

QByteArray HtmlOfBlock(const QByteArray& block)
{
    const qsizetype at = block.indexOf("StartHTML:");
    const qsizetype endAt = block.indexOf("EndHTML:");
    if (at < 0 || endAt < 0)
        return {};
    const qsizetype start = block.mid(at + 10, 9).toLongLong();
    const qsizetype end = block.mid(endAt + 8, 9).toLongLong();
    if (start < 0 || end < start || end > block.size())
        return {};
    return block.mid(start, end - start);
}

void InstallClipHtmlHooks()
{
    TCModelHooks& model = ModelHooks();
    model.htmlClipWriting = [] { return g_exporting != nullptr; };
    model.htmlClipPrevLine = [](TCLine* line) { return g_exporting ? GetPrevLineAcrossPieces(*g_exporting, line) : nullptr; };
    TableManagerServices().nextPieceInClip = [](CTable* table) {
        return g_exporting ? TCClipDataTablePiece(*g_exporting, table, true) : nullptr;
    };
}
