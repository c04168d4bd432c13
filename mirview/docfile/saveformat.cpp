// Saving in another format: the own format, the older own layouts (7.0 and 4.50, through a
// private copy in the own format that docmigrate converts), plain and Unicode text, RTF, page
// images, PDF and HTML. PostScript and the outside converters' formats are written by their own
// code; until it is part of this program those codes write nothing and answer 0.
#include <utility>

#include <QDir>
#include <QTemporaryDir>

#include "docfile/textwriter.h"
#include "docmigrate.h"
#include "docfile/zeldoc.h"
#include "editing/macrorecord.h"
#include "editing/viewinterface.h"
#include "editing/zelop.h"
#include "framework/prompt.h"
#include "interchange/htmlwriter.h"
#include "interchange/rtfwriter.h"
#include "layout/opendocs.h"
#include "model/pagearray.h"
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
constexpr int kHtml = 11;
constexpr int kOld45 = 4;
constexpr int kOld70 = 28;
constexpr int kBackConversionFailedMessage = 161;
constexpr int kPasswordDroppedQuestion = 163;
constexpr int kOwnCopyFailedMessage = 165;
constexpr int kWebLayoutCommand = 4742;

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

// The own-format copy an older-format export converts: written without the password (no older
// file is protected), as a document of no source format. Written straight to the private file:
// it is neither the document's file nor a file the user chose, so no lock, notice or policy
// applies to it.
bool SaveOwnFormatCopy(CZelDoc& doc, const QString& path)
{
    const uint32_t flags = doc.m_flags;
    const uint8_t check = doc.m_passwordCheck;
    const int16_t format = doc.m_sourceFormat;
    const bool remember = doc.m_remember;
    doc.m_flags &= ~CZelDoc::kPassword;
    doc.m_passwordCheck = 0;
    doc.m_sourceFormat = 0;
    doc.m_remember = false;
    const bool ok = doc.SaveToCompoundFile(path);
    doc.m_flags = flags;
    doc.m_passwordCheck = check;
    doc.m_sourceFormat = format;
    doc.m_remember = remember;
    return ok;
}

std::u16string Utf16(const QString& s) { return s.toStdU16String(); }

// The 7.0 layout (one conversion of the copy) or the 4.50 layout (two, the second from the 7.0
// intermediate). The copy and the intermediate live in a private folder (0700) that goes with
// everything in it whichever way the export ends; the user's file is replaced only by a complete
// result (docmigrate writes beside it and renames).
int SaveInOlderFormat(CZelDoc& doc, const QString& path, int code)
{
    if ((doc.m_flags & CZelDoc::kPassword)
        && ShowResourceMessage(kPasswordDroppedQuestion, 0, fw::MB_YESNO | fw::MB_ICONQUESTION) != fw::IDYES)
        return 0;
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/mirsave-XXXXXX"));
    if (!folder.isValid()) {
        ShowResourceMessage(kOwnCopyFailedMessage, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
        return 0;
    }
    const QString copy = folder.filePath(QStringLiteral("TempFile.m90"));
    const QString intermediate = folder.filePath(QStringLiteral("TempFile.m70"));
    if (code == kOld70)
        doc.RelayoutAllPages(true);
    const bool copied = SaveOwnFormatCopy(doc, copy);
    bool ok = false;
    if (!copied) {
        ShowResourceMessage(kOwnCopyFailedMessage, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
    } else if (code == kOld70) {
        ok = ConvertZel2005ToZelXp(Utf16(copy).c_str(), Utf16(path).c_str()) >= 1;
    } else {
        // A failed first conversion leaves nothing for the second: one message, not two.
        ok = ConvertZel2005ToZelXp(Utf16(copy).c_str(), Utf16(intermediate).c_str()) >= 1
             && ConvertZel97toZel95(Utf16(intermediate).c_str(), Utf16(path).c_str()) >= 1;
    }
    if (copied && !ok)
        ShowResourceMessage(kBackConversionFailedMessage, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
    if (code == kOld70)
        doc.RelayoutAllPages(true);
    if (!ok)
        return 0;
    // The document now lives in the file written: its lock entry moves there.
    doc.ReleaseOpenLock();
    doc.TakeOpenLock(path);
    doc.m_sourceFormat = int16_t(code);
    return 1;
}

// HTML is written from web layout, the layout a page has in a browser, and never from the
// master pages; a document in page layout goes back to it after. A document without a web page
// is written from its pages.
int SaveAsHtml(CZelDoc& doc, const QString& path)
{
    // The active view's operation object, whose view switches the layout.
    TCZelOp* op = GetFirstViewEngine(&doc);
    if (!op)
        op = doc.GetZelOp();
    if (!op)
        return 0;
    const MasterModeOff masterOff(doc);
    SetHtmlSaveRunning(true);
    struct MarkOff {
        ~MarkOff() { SetHtmlSaveRunning(false); }
    } markOff;
    TCViewInterface* view = op->GetView();
    const bool toWeb = view && !(doc.m_flags & CZelDoc::kWebLayout) && doc.GetWebPages() && doc.GetWebPages()->GetAt(0);
    if (toWeb)
        view->RunViewCommand(kWebLayoutCommand);
    const int ok = ExportDocumentHtml(*op, path);
    if (toWeb && (doc.m_flags & CZelDoc::kWebLayout))
        view->RunViewCommand(kWebLayoutCommand);
    return ok;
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
    case kHtml: return SaveAsHtml(*this, path);
    case kOld45:
    case kOld70: return SaveInOlderFormat(*this, path, code);
    default:
        // HWP (5), Word (10), the page-image save (18) and PostScript (24) are
        // written by code not part of this program yet.
        return 0;
    }
}
