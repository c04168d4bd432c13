/*
 * Turns HTML from a file or the clipboard into an element tree. ReadFile decodes the bytes and
 * parses them whole; ReadClipboardText uses the header's byte offsets to cut out the fragment and
 * the context before it. Both ways pass through Begin, which sets up a fresh builder and
 * tokenizer, then FeedText and Finish. The returned root comes from the current builder, which the
 * next parse replaces, so a caller must be done with one tree before reading another.
 */
#include "interchange/htmlimport.h"

#include <QFile>

#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "framework/prompt.h"
#include "interchange/htmldecoding.h"
#include "interchange/htmllocations.h"
#include "interchange/htmlreaderservices.h"
#include "interchange/htmlreaderstate.h"
#include "interchange/htmltokenizer.h"
#include "interchange/htmltreebuilder.h"
#include "interchange/htmlutf8.h"

namespace {

// The message of a file that cannot be opened; the system's cause follows it.
const char16_t kOpenFailed[] = u"파일을 여는 도중 오류가 발생되었습니다.\n";

// A missing, malformed or overflowing number becomes 0, which Valid rejects, so absent header keys
// need no test of their own.
int64_t Offset(const QString& value)
{
    bool ok = false;
    const qint64 v = value.toLongLong(&ok);
    return ok ? v : 0;
}

bool Valid(int64_t start, int64_t end) { return start >= 1 && end >= 1 && start < end; }

} // namespace

// The colon must stand on the key's own line, or the value is empty. "StartHTML:0105\r\n" gives
// "0105", the carriage return going with the trim; a last line without a line feed runs to the end
// of the text.
QString ReadHeaderValue(const QString& text, qsizetype keyPos)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'), keyPos);
    if (colon < 0)
        return {};
    const qsizetype lineFeed = text.indexOf(QLatin1Char('\n'), keyPos);
    if (lineFeed >= 0 && lineFeed < colon)
        return {};
    const qsizetype end = lineFeed < 0 ? text.size() : lineFeed;
    return text.mid(colon + 1, end - colon - 1).trimmed();
}

CHtmlImport::CHtmlImport() : m_builder(std::make_unique<CHtmlTreeBuilder>()) {}

CHtmlImport::~CHtmlImport()
{
    // The tokenizer was given a pointer to the builder, so it goes first. The shared state is
    // cleared so that it keeps no group from this import.
    m_reader.reset();
    m_builder.reset();
    HtmlReaderState().currentGroup = nullptr;
}

CHtmlDocumentElement* CHtmlImport::ReadFile(TCZelOp* op, const QString& path)
{
    QFile file(path);
    const auto fail = [&](const QString& cause) -> CHtmlDocumentElement* {
        AppMessageBox(QString::fromUtf16(kOpenFailed) + cause, fw::MB_OK | fw::MB_ICONERROR);
        root = nullptr;
        return nullptr;
    };
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    // Tested before reading, so an oversized file is never loaded into memory.
    if (file.size() > kMaxFileBytes)
        return fail(QStringLiteral("File too large"));
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got before a failure, so the error has to be asked for
    // separately.
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    return ParseText(op, html::DecodeHtmlBytes(bytes));
}

CHtmlDocumentElement* CHtmlImport::ReadClipboardText(TCZelOp* op, const QByteArray& data)
{
    // constData of a null array still points to an empty string, so without this test no data
    // would be parsed as empty text.
    return ReadClipboardText(op, data.isNull() ? nullptr : data.constData());
}

CHtmlDocumentElement* CHtmlImport::ReadClipboardText(TCZelOp* op, const char* data)
{
    // Cleared first, so that an early return leaves no tree from an earlier read in root.
    root = nullptr;
    if (!data)
        return nullptr;
    const qsizetype size = html::SafeByteLength(data);
    const QString text = html::Utf8ToWide(data, size);
    qsizetype key = -1;
    for (const char* name : {"StartHTML", "StartFragment", "StartSelection"}) {
        key = html::FindNoCase(text, QString::fromLatin1(name));
        if (key >= 0)
            break;
    }
    // This system's clipboard carries the HTML alone: all of it is the fragment.
    if (key < 0)
        return ParseFragment(op, QString(), text);
    const QString startValue = ReadHeaderValue(text, key);
    if (startValue.isEmpty())
        return nullptr;
    // The header counts UTF-8 bytes while text holds UTF-16 units, so offsets are converted before
    // cutting: with three-byte syllables, byte 6 is index 2.
    const qsizetype htmlStart = html::Utf8OffsetToIndex(data, size, Offset(startValue));
    if (htmlStart < 0)
        return nullptr;
    // Keys are looked up before the HTML start alone, so a page that mentions such a name in its
    // content cannot supply a value.
    const QString header = text.left(htmlStart);
    HtmlClipboardHeader h;
    const struct {
        const char* name;
        QString* value;
    } keys[] = {{"Version", &h.version},         {"StartHTML", &h.startHtml},
                {"EndHTML", &h.endHtml},         {"StartFragment", &h.startFragment},
                {"EndFragment", &h.endFragment}, {"StartSelection", &h.startSelection},
                {"EndSelection", &h.endSelection}, {"SourceURL", &h.sourceUrl}};
    for (const auto& k : keys) {
        const qsizetype at = html::FindNoCase(header, QString::fromLatin1(k.name));
        if (at >= 0)
            *k.value = ReadHeaderValue(header, at);
    }
    int64_t start = Offset(h.startFragment);
    int64_t end = Offset(h.endFragment);
    // The fragment range is preferred, then the whole HTML, then the selection; a pair is used
    // only if both offsets are at least 1 and in order.
    if (!Valid(start, end)) {
        start = Offset(h.startHtml);
        end = Offset(h.endHtml);
    }
    if (!Valid(start, end)) {
        start = Offset(h.startSelection);
        end = Offset(h.endSelection);
    }
    if (!Valid(start, end))
        return nullptr;
    const qsizetype fragmentStart = html::Utf8OffsetToIndex(data, size, start);
    const qsizetype fragmentEnd = html::Utf8OffsetToIndex(data, size, end);
    if (fragmentStart < 0 || fragmentEnd < 0)
        return nullptr;
    if (!h.sourceUrl.isEmpty() && op && op->GetDocument()) {
        html::ParsedUrl url;
        if (html::ParseCanonicalUrl(h.sourceUrl, url)) {
            QString base;
            if (url.service == html::kServiceFile) {
                // file:///C:/x keeps the drive path; file:///home/x and file://server/x keep
                // their leading slash.
                const bool drive = h.sourceUrl.mid(4, 4) == QLatin1String(":///") && h.sourceUrl.size() > 9
                                   && h.sourceUrl[9] == QLatin1Char(':');
                base = h.sourceUrl.mid(drive ? 8 : 7);
            } else {
                base = h.sourceUrl;
            }
            // Set before parsing, because the picture scan in Begin resolves relative sources
            // against this location.
            op->GetDocument()->SetBaseLocation(&base);
        }
    }
    const QString context = fragmentStart > htmlStart ? text.mid(htmlStart, fragmentStart - htmlStart) : QString();
    const QString fragment = text.mid(fragmentStart, std::max<qsizetype>(fragmentEnd - fragmentStart, 0));
    return ParseFragment(op, context, fragment);
}

void CHtmlImport::Begin(TCZelOp* op, const QString& scanned)
{
    if (HtmlReaderState().loadPictures)
        if (auto scan = HtmlReaderServices().scanPictures)
            scan(op, scanned);
    // Each parse builds a tree of its own.
    m_reader.reset();
    m_builder = std::make_unique<CHtmlTreeBuilder>();
    m_reader = std::make_unique<CHtmlTokenizer>(m_builder.get());
    root = m_builder->GetRoot();
}

CHtmlDocumentElement* CHtmlImport::ParseText(TCZelOp* op, const QString& text)
{
    Begin(op, text);
    FeedText(op, text);
    return Finish(op);
}

// The context is parsed first so that the fragment lands inside the elements it was cut from.
// Marking happens between the two feeds, which limits it to the root and the elements the context
// left open.
CHtmlDocumentElement* CHtmlImport::ParseFragment(TCZelOp* op, const QString& context, const QString& fragment)
{
    Begin(op, context + fragment);
    FeedText(op, context);
    root->MarkContext();
    for (auto& e : root->openStack)
        e->MarkContext();
    // The position still stands at the end of the context; without the reset the start of the
    // fragment would be skipped.
    m_reader->Position() = 0;
    FeedText(op, fragment);
    return Finish(op);
}

void CHtmlImport::FeedText(TCZelOp* op, const QString& text)
{
    // This is the tokenizer's own position, held by reference and advanced before PutChar, so the
    // loop follows if the tokenizer moves it.
    qsizetype& pos = m_reader->Position();
    const qsizetype n = text.size();
    const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
    while (pos < n) {
        const char16_t ch = s[pos++];
        m_reader->PutChar(op, ch, text);
        if (ch != u'\n')
            continue;
        const CHtmlElement* inner = m_builder->GetOpenElement();
        // Raw elements and verbatim text keep their indentation. Elsewhere "a\n   b" reaches the
        // tokenizer as a, the line feed and b.
        if ((inner && inner->kind == HEK_RAW) || m_builder->KeepsTextVerbatim())
            continue;
        // Indentation after a line end is not text (but in preformatted text).
        while (pos < n && (s[pos] == u' ' || s[pos] == u'\t'))
            ++pos;
    }
}

CHtmlDocumentElement* CHtmlImport::Finish(TCZelOp* op)
{
    // Pending text is flushed while its element is still open, and then everything is closed.
    // Sizes are resolved last, on the tree that pruning has left.
    m_builder->FlushText(op, false);
    root->CloseAll(op);
    m_reader->ReleaseAttributeValues();
    m_reader->Position() = 0;
    root->PruneHidden();
    root->RebuildShapeTypes();
    root->ResolveSizes(kHtmlPageWidth, kHtmlPageHeight);
    HtmlReaderState().currentGroup = nullptr;
    return root;
}
