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
#include "table/table.h"
#include "tableedit/tableservices.h"

namespace {

TCClipData* g_exporting = nullptr;

// The clip's table frames in the order their pieces were copied.
std::vector<TCFrame*> TableFrames(const TCClipData& clip)
{
    std::vector<TCFrame*> out;
    for (const TCFrameList* list : {clip.m_anchoredFrames.get(), clip.m_objects.get()})
        for (TCFrame* f = list ? list->GetFirst() : nullptr; f; f = list->GetNext(f))
            if (f->m_type == TCFrame::kTable && dynamic_cast<CTable*>(f->GetContent()))
                out.push_back(f);
    return out;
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
    if (!table)
        return nullptr;
    const std::vector<TCFrame*> frames = TableFrames(clip);
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i]->GetContent() == table) {
            // The neighbouring piece of the same table, in the order the pieces were copied.
            if (next) {
                for (size_t k = i + 1; k < frames.size(); ++k)
                    if (auto* t = static_cast<CTable*>(frames[k]->GetContent()); t->m_tableId == table->m_tableId)
                        return t;
            } else {
                for (size_t k = i; k-- > 0;)
                    if (auto* t = static_cast<CTable*>(frames[k]->GetContent()); t->m_tableId == table->m_tableId)
                        return t;
            }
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
    if (!cell || (cell->GetPieceState() != 2 && cell->GetPieceState() != 3))
        return nullptr;
    CTable* previous = TCClipDataTablePiece(clip, cell->GetTable(), false);
    for (TCTableRow* row = previous ? previous->GetFirstRow() : nullptr; row; row = previous->GetRows().GetNextRow(row))
        for (TCTableCell* c = row->GetFirstCell(); c; c = c->m_next)
            if ((c->GetPieceState() == 1 || c->GetPieceState() == 2) && c->GetSplitId() == cell->GetSplitId() && c->GetFrame())
                return c->GetFrame()->GetLineList() ? c->GetFrame()->GetLineList()->GetLast() : nullptr;
    return nullptr;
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

QByteArray RenderHtmlFormat(TCClipData& clip, TCZelOp* op)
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
    if (!written)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return BuildHtmlClipboardBlock(file.readAll(), QDir::toNativeSeparators(path).toUtf8());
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
