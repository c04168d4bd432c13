/*
 * Puts a copied selection on the system clipboard and reads one back. AddSelectionData fills a
 * TCClipData, wraps it in a ClipboardClip and hands that to the framework, which asks it for bytes
 * by format number. Pictures, HTML and RTF can be made only while the clip's m_sourceDoc is set,
 * so RenderPending makes them before it clears that pointer. ReadClipboardClip works from the
 * clipboard's bytes, while CurrentClipboardClipData gives the live object. InstallClipServices
 * ties the range and table commands to these functions.
 */
#include "caret/clipboardclip.h"

#include <algorithm>
#include <map>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "caret/caret.h"
#include "caret/clipdata.h"
#include "caret/cliphtml.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "framework/archive.h"
#include "framework/clipboard.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "framework/strings.h"
#include "model/line.h"
#include "model/linelist.h"
#include "tableedit/tableservices.h"
#include "view/rangeservices.h"

namespace {

// The archive's message for a damaged or foreign clip.
constexpr unsigned kBadArchiveMessage = 61728;

// Render compares these numbers with ==, so registering one name again has to give the same
// number.
unsigned PngFormat() { return fw::RegisterClipboardFormat(QStringLiteral("PNG")); }
unsigned HtmlFormat() { return fw::RegisterClipboardFormat(QStringLiteral("HTML Format")); }
unsigned RtfFormat() { return fw::RegisterClipboardFormat(QStringLiteral("Rich Text Format")); }

// Owns one clip while it is on offer and renders it by format. Results that need the source
// document are kept in m_pictures, so they can still be handed out after the document is gone.
class ClipboardClip : public fw::ClipSource {
public:
    explicit ClipboardClip(std::unique_ptr<TCClipData> clip) : m_clip(std::move(clip)) {}
    // Off the clipboard (replaced, taken by another owner, or at exit): the pictures the HTML
    // refers to go.
    ~ClipboardClip() override
    {
        // The slot may be unset; without it the exported files stay where they are.
        if (ClipServices().deleteExportFiles)
            ClipServices().deleteExportFiles(m_htmlFiles);
    }
    ClipboardClip(const ClipboardClip&) = delete;
    ClipboardClip& operator=(const ClipboardClip&) = delete;
    TCClipData* Clip() const { return m_clip.get(); }

    // The offer follows the clip's present state: text for the three text-bearing kinds, pictures
    // for object clips, HTML and RTF while the source document is known and the exporter is
    // installed.
    std::vector<unsigned> Formats() const override
    {
        std::vector<unsigned> formats {PrivateClipFormat()};
        const uint8_t kind = m_clip->m_clipKind;
        if (kind == TCClipData::kText || kind == TCClipData::kColumnText || kind == TCClipData::kTableCells)
            formats.push_back(fw::CF_UNICODETEXT);
        if (m_clip->HoldsObjects())
            for (unsigned f : {fw::CF_DIB, fw::CF_ENHMETAFILE, PngFormat()})
                formats.push_back(f);
        if (ClipServices().exportHtml && m_clip->m_sourceDoc)
            formats.push_back(HtmlFormat());
        if (ClipServices().exportRtf && m_clip->m_sourceDoc)
            formats.push_back(RtfFormat());
        // What was made while the document was there stays on offer after it closed.
        for (const auto& [format, bytes] : m_pictures)
            if (!bytes.isEmpty() && std::find(formats.begin(), formats.end(), format) == formats.end())
                formats.push_back(format);
        return formats;
    }
    // Renders every format now and keeps the bytes (a drag hands its data over at once).
    void RenderAll()
    {
        // Formats() returns its own vector, built before the loop starts, so adding to m_pictures
        // inside the loop does not disturb it.
        for (unsigned f : Formats())
            m_pictures[f] = Render(f);
    }
    QByteArray Render(unsigned format) override
    {
        // A stored result wins, even an empty one. The private format and plain text are not
        // stored by this method, so unless RenderAll has kept them, they show what AppendClip has
        // since added to the clip.
        if (auto it = m_pictures.find(format); it != m_pictures.end())
            return it->second;
        if (format == PrivateClipFormat())
            return WriteClipBytes(*m_clip);
        if (format == fw::CF_UNICODETEXT)
            return (m_clip->m_clipKind == TCClipData::kTableCells ? m_clip->RenderTableUnicodeText()
                                                                   : m_clip->RenderUnicodeText())
                .toUtf8();
        // Pictures and HTML are made with the document the clip came from, while it is there.
        CZelDoc* doc = m_clip->m_sourceDoc;
        if (format == RtfFormat()) {
            const QByteArray rtf = doc && ClipServices().exportRtf ? ClipServices().exportRtf(*m_clip, *doc) : QByteArray();
            m_pictures[format] = rtf;
            return rtf;
        }
        if (format == HtmlFormat()) {
            // Other programs read text/html: the HTML of the block, without its header.
            const QByteArray html = doc ? HtmlOfBlock(RenderHtmlFormat(*m_clip, doc->GetZelOp(), &m_htmlFiles)) : QByteArray();
            m_pictures[format] = html;
            return html;
        }
        // Returns without storing anything, so a missing document does not leave an empty picture
        // in m_pictures.
        if (!doc || !m_clip->HoldsObjects())
            return {};
        QByteArray bytes;
        if (format == fw::CF_DIB)
            bytes = m_clip->RenderDib(*doc);
        else if (format == fw::CF_ENHMETAFILE)
            bytes = m_clip->RenderEnhMetafile(*doc);
        else if (format == PngFormat())
            bytes = m_clip->RenderPng(*doc);
        m_pictures[format] = bytes;
        return bytes;
    }
    bool HoldsFrames() const override { return m_clip->HoldsObjects(); }
    qint64 TextLength() const override { return m_clip->TextLength(); }
    // 0 means that nothing waits for a document. Otherwise it is the serial of the document that
    // has to stay until RenderPending has run.
    int PendingDocumentSerial() const override { return m_clip->m_boundToSource ? m_clip->m_sourceSerial : 0; }
    void RenderPending() override
    {
        // The pictures need the document: they are made now. Everything else reads the clip's
        // own parts.
        if (m_clip->HoldsObjects() && m_clip->m_sourceDoc)
            for (unsigned f : {fw::CF_DIB, fw::CF_ENHMETAFILE, PngFormat()})
                Render(f);
        if (ClipServices().exportHtml && m_clip->m_sourceDoc)
            Render(HtmlFormat());
        if (ClipServices().exportRtf && m_clip->m_sourceDoc)
            Render(RtfFormat());
        // Letting go comes last: Render gives empty bytes for these formats once m_sourceDoc is
        // null.
        m_clip->m_boundToSource = 0;
        m_clip->m_sourceSerial = -1;
        m_clip->m_sourceDoc = nullptr;
    }

private:
    std::unique_ptr<TCClipData> m_clip;
    // Rendered bytes by format number. Empty entries may occur, and Formats() does not add a
    // format on their account.
    std::map<unsigned, QByteArray> m_pictures;
    // Filled by RenderHtmlFormat with the files the HTML refers to; it has to live as long as the
    // HTML is on offer.
    HtmlInterchangeState m_htmlFiles;
};

} // namespace

unsigned PrivateClipFormat() { return fw::RegisterClipboardFormat(QStringLiteral("Mireth format")); }

// The clip is not const here because storing sorts its frame lists by z order.
QByteArray WriteClipBytes(TCClipData& clip)
{
    fw::MemFile file(4096);
    fw::Archive ar(&file, fw::Archive::Store, 4096);
    clip.Serialize(ar);
    // Closed before the bytes are taken, so that what the archive still buffers reaches the file.
    ar.Close();
    const std::vector<uint8_t> bytes = file.Bytes();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

QString BadClipMessage() { return fw::LoadResourceString(kBadArchiveMessage); }

std::unique_ptr<TCClipData> ReadClipBytes(const QByteArray& bytes, CZelDoc* target, QString* error)
{
    fw::MemFile file(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    fw::Archive ar(&file, fw::Archive::Load, 4096, target);
    auto clip = std::make_unique<TCClipData>();
    // While the clip is read its frames stay without pages and its marks are not checked against
    // the target's fields.
    struct LoadingMark {
        CZelDoc* doc;
        bool before;
        // Keeps the earlier value instead of assuming false, so a read inside another read does
        // not end the outer one's loading state. The destructor puts it back on a throw as well.
        explicit LoadingMark(CZelDoc* d) : doc(d), before(d && d->m_clipLoading) { if (doc) doc->m_clipLoading = true; }
        ~LoadingMark() { if (doc) doc->m_clipLoading = before; }
    } mark(target);
    try {
        clip->Serialize(ar);
        // Every byte belongs to the clip: trailing bytes mean a clip of another kind.
        uint8_t extra = 0;
        if (ar.Read(&extra, 1) != 0)
            throw fw::ArchiveException(fw::ArchiveException::Cause::Generic);
    } catch (const fw::Exception&) {
        // Any framework exception ends here: the half-read clip is dropped and the caller gets
        // null. Exceptions of other types pass through.
        ar.Abort();
        if (error)
            *error = BadClipMessage();
        return nullptr;
    }
    return clip;
}

bool AddSelectionData(TCCaret& caret, bool renderNow)
{
    CZelDoc* doc = caret.GetDocument();
    if (!doc || (caret.m_mode != TCCaret::kBlock && caret.m_mode != TCCaret::kObjects))
        return false;
    // The modified state is noted before copying and put back whether or not the copy succeeds, so
    // copying does not make the document count as changed.
    const bool modified = doc->IsModified();
    auto clip = std::make_unique<TCClipData>();
    const bool copied = caret.m_mode == TCCaret::kObjects ? clip->CopyObjectSelection(*doc)
                                                          : clip->CopyTextSelection(caret, caret.m_column != 0);
    doc->SetModifiedMark(modified);
    if (!copied)
        return false;
    // Rendered at once, the clip needs nothing more of its document.
    auto source = std::make_unique<ClipboardClip>(std::move(clip));
    if (renderNow) {
        // The order matters: RenderAll needs the document, and RenderPending then finds its
        // results stored and only cuts the tie.
        source->RenderAll();
        source->RenderPending();
    } else {
        // Makes PendingDocumentSerial report the source, since its formats are still to be
        // rendered.
        source->Clip()->m_boundToSource = 1;
    }
    fw::SetClipboardClip(std::move(source));
    return true;
}

TCClipData* CurrentClipboardClipData()
{
    // The cast gives null for an empty clipboard and for a source of another class. The clip stays
    // owned by its source, so the pointer must not outlive it there.
    auto* source = dynamic_cast<ClipboardClip*>(fw::CurrentClipboardClip());
    return source ? source->Clip() : nullptr;
}

std::unique_ptr<TCClipData> ReadClipboardClip(CZelDoc* target, QString* error)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    const QString mime = fw::ClipboardFormatMime(PrivateClipFormat());
    // No clip in the private format gives null with error untouched; error is set only when bytes
    // were there but could not be read.
    if (!data || !data->hasFormat(mime))
        return nullptr;
    return ReadClipBytes(data->data(mime), target, error);
}

void InstallClipServices()
{
    TCRangeCommandServices& range = RangeCommandServices();
    range.internalClipKind = [] {
        TCClipData* clip = CurrentClipboardClipData();
        return clip ? int(clip->m_clipKind) : -1;
    };
    // Copies the selection into a temporary clip and merges it into the live one. AppendClip moves
    // the lines out of the temporary, which is then dropped.
    range.appendSelectionToClip = [](TCCaret& caret) {
        TCClipData* clip = CurrentClipboardClipData();
        TCClipData fresh;
        if (!clip || !fresh.CopyTextSelection(caret, caret.m_column != 0))
            return false;
        return clip->AppendClip(fresh);
    };
    range.deleteInternalClip = [] { fw::ClearClipboardClip(); };
    InstallClipHtmlHooks();
    TableManagerServices().clipKindAndIdMode = [](const TCClipData& clip, int& kind, int& idMode) {
        kind = clip.m_clipKind;
        idMode = clip.m_mode;
    };
}
