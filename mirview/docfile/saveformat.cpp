// Saving in another format: the own format, plain and Unicode text, RTF, page images and PDF. The
// older own layouts, HTML, PostScript and the outside converters' formats are written by
// their own code; until it is part of this program those codes write nothing and answer 0.
#include <utility>

#include "docfile/textwriter.h"
#include "docfile/zeldoc.h"
#include "editing/macrorecord.h"
#include "editing/zelop.h"
#include "framework/prompt.h"
#include "interchange/rtfwriter.h"
#include "layout/opendocs.h"
#include "model/modelprompt.h"
#include "pictures/pageimages.h"

namespace {

constexpr int kPathOpenElsewhereMessage = 176;
constexpr int kTiffPages = 19;
constexpr int kPcxPages = 20;
constexpr int kWmfPages = 21;
constexpr int kUtf16Text = 23;
constexpr int kPdf = 25;
constexpr int kOwnFormat = 26;
constexpr int kUtf8Text = 32;
constexpr int kPlainText = 7;
constexpr int kRtf = 9;

bool IsOwnFormat(int code) { return (code >= 0 && code <= 3) || code == 12 || code == kOwnFormat; }

// Codes that a document in web layout is written from page layout.
bool NeedsPageLayout(int code) { return (code >= 4 && code <= 10) || (code >= 13 && code <= 25) || code > kOwnFormat; }

// The text walks run on the body or web pages, never the master pages.
class MasterModeOff {
public:
    explicit MasterModeOff(CZelDoc& doc) : m_doc(doc), m_flags(doc.m_flags & CZelDoc::kMasterPageMode)
    {
        doc.m_flags &= ~CZelDoc::kMasterPageMode;
    }
    ~MasterModeOff() { m_doc.m_flags |= m_flags; }
    MasterModeOff(const MasterModeOff&) = delete;
    MasterModeOff& operator=(const MasterModeOff&) = delete;

private:
    CZelDoc& m_doc;
    uint32_t m_flags;
};

int WriteText(CZelDoc& doc, const QString& path, bool utf16, bool utf8, const QByteArray& prefix)
{
    const MasterModeOff masterOff(doc);
    TCTextWriter writer;
    writer.Bind(&doc);
    if (!writer.OpenOutput(path, true))
        return 0;
    writer.SetPrefix(prefix);
    writer.m_utf16 = utf16;
    writer.m_utf8 = utf8;
    const int status = writer.WriteAndCount();
    return status == TCDocWalker::kComplete && writer.Committed() ? 1 : 0;
}

} // namespace

bool CZelDoc::ExportUnicodeText(const QString& path)
{
    return WriteText(*this, path, true, false, QByteArray("\xFF\xFE", 2)) != 0;
}

bool CZelDoc::ExportUtf8Text(const QString& path, bool withMark)
{
    return WriteText(*this, path, false, true, withMark ? QByteArray("\xEF\xBB\xBF", 3) : QByteArray()) != 0;
}

int CZelDoc::SaveInFormat(const QString& path, int code, bool noMark)
{
    // Two documents never share a file.
    if (CZelDoc* other = FindOpenDocumentByPath(path, false); other && other != this) {
        if (!m_autoSaving)
            ShowModelMessage(kPathOpenElsewhereMessage);
        return 0;
    }
    if ((m_flags & kWebLayout) && NeedsPageLayout(code) && GetZelOp())
        GetZelOp()->SwitchWebLayout(false);

    if (IsOwnFormat(code)) {
        if (!OnSaveDocument(path))
            return 0;
        m_sourceFormat = int16_t(code);
        return 1;
    }
    switch (code) {
    case 6:
    case 8:
        AppMessageBox(QStringLiteral("Not implemented yet"), fw::MB_OK);
        return 0;
    case kPlainText: return WriteText(*this, path, false, false, {});
    case kUtf16Text: return ExportUnicodeText(path) ? 1 : 0;
    case kUtf8Text: return ExportUtf8Text(path, !noMark) ? 1 : 0;
    case kTiffPages:
    case kPcxPages:
    case kWmfPages: {
        const int resolution = code == kWmfPages ? 300 : 200;
        const int format = code == kTiffPages ? kExportTiff : code == kPcxPages ? kExportPcx : kExportWmf;
        MacroRecordSaveAs(path, int16_t(code), resolution, 0);
        return ExportPagesAsImages(*this, path, resolution, format) > 0 ? 1 : 0;
    }
    case kPdf: return ExportPdf(*this, path, 600) ? 1 : 0;
    case kRtf: return ExportDocumentRtf(*this, path);
    default:
        // The older own layouts (4, 28), HWP (5), Word (10), HTML (11), the page-image
        // save (18) and PostScript (24) are written by code not part of this program yet.
        return 0;
    }
}
