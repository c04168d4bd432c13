/*
 * Turns the presentation templates of a folder into small page layouts, keeps those in a cache
 * file and shows them as pictures in two dialogs. LoadPresentDescriptions drives the work: it
 * reads the cache, lists the folder, reuses entries whose write time still matches, opens the
 * other templates to build their layouts and rewrites the cache when something differs. Frame
 * edges are kept in ten-thousandths of the page, so DrawPageLayout can scale them to whatever size
 * is wanted. Each dialog fills its record's descriptions, and an accepted choice is an index into
 * them. The cache writer and reader must agree field by field, and a change of format needs a new
 * version number.
 */
#include "present/presentstyles.h"

#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QStringDecoder>

#include "app/appenv.h"
#include "app/zelapp.h"
#include "docfile/doctemplate.h"
#include "docfile/zeldoc.h"
#include "drawing/drawhelpers.h"
#include "editing/charnode.h"
#include "fields/field.h"
#include "fields/fieldarray.h"
#include "framework/archive.h"
#include "framework/file.h"
#include "framework/gdi/muldiv.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/modelhooks.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "pathstore.h"
#include "pictures/archivewrite.h"
#include "present/pagepictures.h"

namespace {

constexpr int kWizardFolderName = 21909, kStyleFolderName = 21910;
constexpr uint32_t kCacheVersion = 256;
// Five 32-bit values, the kind and four edges; this must follow WriteLayout.
constexpr size_t kEntryBytes = 20;

// The text differs per kind, so a style cache is never read as a wizard cache, whose descriptions
// also carry a page count.
QString Signature(PresentTemplateKind kind)
{
    return kind == PresentTemplateKind::Style ? QStringLiteral("Present Style Cache\n") : QStringLiteral("Present Wizard Cache\n");
}

// The frames of a body page in list order (the page's text flow left out).
std::vector<TCFrame*> PageFrames(TCPage& page)
{
    // Both lists can be the same object; the test on the second one keeps its frames from being
    // collected twice.
    std::vector<TCFrame*> frames;
    CollectPageFrames(frames, &page.GetBodyFrames(), page.m_pageNumber, false);
    if (page.GetAnchoredFrameList() != &page.GetBodyFrames())
        CollectPageFrames(frames, page.GetAnchoredFrameList(), page.m_pageNumber, false);
    std::erase_if(frames, [](TCFrame* f) { return f->m_type == TCFrame::kBodyText; });
    return frames;
}

void AppendLayout(CZelDoc& doc, TCPage& page, bool skipPlaced, TCPresentPageLayout& layout)
{
    // Negative sizes become 0 before the cast, as -1 would turn into 4294967295.
    layout.paperWidth = uint32_t(std::max(0, page.m_paper.m_width));
    layout.paperHeight = uint32_t(std::max(0, page.m_paper.m_height));
    for (TCFrame* frame : PageFrames(page)) {
        TCLayoutEntry entry;
        // Frames placed with the text keep an empty entry in a wizard page.
        if (!skipPlaced || !(frame->m_flags & 0x300))
            entry.kind = uint32_t(ClassifyLayoutFrame(entry, &doc, frame, int(layout.paperWidth), int(layout.paperHeight)));
        // An entry is added for a skipped frame too, so entry n still belongs to frame n of
        // PageFrames.
        layout.entries.push_back(entry);
    }
}

// The template file's last-write time as 100 ns units since 1601.
uint64_t FileTime(const QFileInfo& info)
{
    // 11644473600000 is the number of milliseconds from 1601 to 1970, and 10000 units of 100 ns
    // make one millisecond. The start of 1970 therefore gives 116444736000000000.
    const qint64 ms = info.lastModified().toMSecsSinceEpoch();
    return uint64_t(ms + 11644473600000LL) * 10000u;
}

// A bounded reader of the cache bytes.
class CacheReader {
public:
    // Only a view is kept, so the bytes must outlive the reader.
    explicit CacheReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    // Cannot wrap below zero, because m_pos moves only after a check that enough bytes are left.
    size_t Left() const { return m_bytes.size() - m_pos; }
    // Reads least significant byte first. When too few bytes are left, it returns false and
    // changes neither the value nor the position.
    bool U32(uint32_t& v)
    {
        if (Left() < 4)
            return false;
        // Each byte is widened to unsigned first; a byte of 0x80 or more shifted by 24 as a signed
        // int would not fit.
        v = uint32_t(m_bytes[m_pos]) | uint32_t(m_bytes[m_pos + 1]) << 8 | uint32_t(m_bytes[m_pos + 2]) << 16
            | uint32_t(m_bytes[m_pos + 3]) << 24;
        m_pos += 4;
        return true;
    }
    bool U8(uint8_t& v)
    {
        if (Left() < 1)
            return false;
        v = m_bytes[m_pos++];
        return true;
    }
    bool U16(uint16_t& v)
    {
        if (Left() < 2)
            return false;
        v = uint16_t(m_bytes[m_pos] | m_bytes[m_pos + 1] << 8);
        m_pos += 2;
        return true;
    }
    // The framework's Unicode string form.
    bool String(QString& s)
    {
        // The form is a 0xFF byte, the 16-bit mark 0xFFFE, the length and then UTF-16 units. "abc"
        // starts with FF FE FF 03 and goes on with six bytes. After a failure the position may be
        // in the middle of the string, so the caller has to give up.
        uint8_t mark = 0;
        uint16_t unicode = 0;
        if (!U8(mark) || mark != 0xFF || !U16(unicode) || unicode != 0xFFFE)
            return false;
        uint32_t length = 0;
        uint8_t b = 0;
        if (!U8(b))
            return false;
        length = b;
        // Lengths up to 254 fit in the first byte. 0xFF there means that a 16-bit length follows,
        // and 0xFFFF in that one means that a 32-bit length follows.
        if (b == 0xFF) {
            uint16_t w = 0;
            if (!U16(w))
                return false;
            length = w;
            if (w == 0xFFFF && !U32(length))
                return false;
        }
        // Checked before the string is resized, so a damaged length cannot ask for a huge buffer.
        // Dividing what is left avoids the overflow that doubling the length could cause, and the
        // reads in the loop can then not run short.
        if (length > Left() / 2)
            return false;
        s.resize(qsizetype(length));
        for (uint32_t i = 0; i < length; ++i) {
            uint16_t u = 0;
            U16(u);
            s[qsizetype(i)] = QChar(u);
        }
        return true;
    }
    bool Layout(TCPresentPageLayout& layout)
    {
        // The entry count is compared with the bytes left after the three header values, before
        // the list is resized. With 100 bytes left at most five entries are accepted.
        uint32_t n = 0;
        if (!U32(n) || !U32(layout.paperWidth) || !U32(layout.paperHeight) || n > Left() / kEntryBytes)
            return false;
        layout.entries.resize(n);
        for (TCLayoutEntry& e : layout.entries) {
            uint32_t l = 0, t = 0, r = 0, b = 0;
            // The results can be ignored, since the size check above already covers these five
            // reads for each entry.
            U32(e.kind), U32(l), U32(t), U32(r), U32(b);
            // The edges are signed: a frame may begin left of the page or above it.
            e.left = int32_t(l), e.top = int32_t(t), e.right = int32_t(r), e.bottom = int32_t(b);
        }
        return true;
    }

private:
    std::span<const uint8_t> m_bytes;
    size_t m_pos = 0;
};

// The field order must match CacheReader::Layout.
void WriteLayout(fw::Archive& ar, const TCPresentPageLayout& layout)
{
    ar << uint32_t(layout.entries.size()) << layout.paperWidth << layout.paperHeight;
    for (const TCLayoutEntry& e : layout.entries)
        ar << e.kind << e.left << e.top << e.right << e.bottom;
}

} // namespace

// Walks the text of a box line by line and lets the first node with kind 4 and nonzero flags
// decide, by the name of the field its value refers to. Later fields are not looked at. Anything
// that is not a text box, and a box without such a node, gives 1.
int GetPlaceholderKind(CZelDoc* doc, TCFrame* frame)
{
    if (!doc || !frame || frame->m_type != TCFrame::kTextBox)
        return 1;
    TCLineList* lines = frame->GetLineList();
    TCFieldArray* fields = doc->GetFieldArray();
    for (TCLine* line = frame->GetFirstLine(); line; line = lines ? lines->GetNext(line) : nullptr) {
        const TCCharNodeArray* nodes = line->GetNodes();
        for (int i = 0; nodes && i < nodes->GetSize(); ++i) {
            TCCharNode node;
            if (!nodes->GetAt(&node, i) || node.kind != 4 || node.flags == 0)
                continue;
            const TCField* field = fields ? fields->FindById(node.value) : nullptr;
            QString name = field ? field->GetName() : QString();
            // A field without a name is judged by its second text instead.
            if (name.isEmpty() && field)
                name = field->GetSecondText();
            // Only the beginning is compared, so "$Table1" also gives 2. The numbers returned here
            // are the ones DrawPageLayout switches on.
            if (name.startsWith(QStringLiteral("$Table")))
                return 2;
            if (name.startsWith(QStringLiteral("$Image")))
                return 3;
            if (name.startsWith(QStringLiteral("$Chart")))
                return 4;
            if (name.startsWith(QStringLiteral("$3D")))
                return 7;
            if (name.startsWith(QStringLiteral("$Organization")))
                return 8;
            if (name.startsWith(QStringLiteral("$OLE")))
                return 10;
            // The first such node ends the search even when its name is unknown or its field
            // cannot be found.
            return 1;
        }
        if (!lines)
            break;
    }
    return 1;
}

// Fills the entry's edges relative to the page and returns the kind; storing the kind in the entry
// is left to the caller.
int ClassifyLayoutFrame(TCLayoutEntry& entry, CZelDoc* doc, TCFrame* frame, int pageWidth, int pageHeight)
{
    const TRect& r = frame->m_rect;
    // A page size of 0 would otherwise be a divisor below.
    const int w = std::max(1, pageWidth), h = std::max(1, pageHeight);
    // A left edge of 300 on a page 1200 wide becomes 2500. Nothing is clamped, so a frame reaching
    // over the page edge gives values below 0 or above 10000, which DrawPageLayout clips.
    entry.left = fw::MulDiv(r.left, 10000, w);
    entry.top = fw::MulDiv(r.top, 10000, h);
    entry.right = fw::MulDiv(r.right, 10000, w);
    entry.bottom = fw::MulDiv(r.bottom, 10000, h);
    switch (frame->m_type) {
    case TCFrame::kGroup: return 11;
    case TCFrame::kTextBox: return GetPlaceholderKind(doc, frame);
    case 5: case 6: case 7: case 8: case 9: case 10: return 9;
    case 11: case 13: return 3;
    case 15: return 2;
    case 17: return 4;
    case 22: return 6;
    // Kind 0 keeps its place in the list but is not drawn.
    default: return 0;
    }
}

// Fills only the pages; path and file time are left to the caller. Without body pages it returns
// false and leaves the output as it was.
bool BuildPresentDescription(PresentTemplateKind kind, CZelDoc& doc, TCPresentDescription& out)
{
    TCPageArray* body = doc.GetBodyPages();
    if (!body || body->GetSize() == 0)
        return false;
    out.pages.clear();
    // A style is described by its first page alone, a wizard template by each of its body pages.
    const int count = kind == PresentTemplateKind::Style ? 1 : body->GetSize();
    for (int i = 0; i < count; ++i) {
        TCPresentPageLayout layout;
        AppendLayout(doc, *body->GetAt(i), kind == PresentTemplateKind::Wizard, layout);
        out.pages.push_back(std::move(layout));
    }
    return true;
}

std::vector<uint8_t> WritePresentCache(PresentTemplateKind kind, const std::vector<TCPresentDescription>& descriptions)
{
    // The file is declared outside the inner block, so the archive on it is closed and gone before
    // the bytes are taken.
    fw::MemFile file;
    {
        fw::Archive ar(&file, fw::Archive::Store);
        WriteFrameworkString(ar, Signature(kind));
        ar << kCacheVersion << uint32_t(descriptions.size());
        for (const TCPresentDescription& d : descriptions) {
            // Only the part behind the last slash is stored, and ReadPresentCache puts the current
            // folder in front again. A path without a slash is stored whole, since -1 + 1 starts
            // at 0.
            WriteFrameworkString(ar, d.path.mid(d.path.lastIndexOf(QLatin1Char('/')) + 1));
            ar << d.timeLow << d.timeHigh;
            // A style has no page count in the cache: the reader expects exactly one layout, which
            // is what BuildPresentDescription produces for it.
            if (kind == PresentTemplateKind::Wizard)
                ar << uint32_t(d.pages.size());
            for (const TCPresentPageLayout& layout : d.pages) {
                WriteLayout(ar, layout);
                if (kind == PresentTemplateKind::Style)
                    break;
            }
        }
        ar.Close();
    }
    return file.Bytes();
}

// Reads everything into a local list and hands it over only at the end, so a false return always
// leaves the output empty, never half filled.
bool ReadPresentCache(PresentTemplateKind kind, std::span<const uint8_t> bytes, const QString& folder,
                      std::vector<TCPresentDescription>& out)
{
    out.clear();
    CacheReader r(bytes);
    QString signature;
    uint32_t version = 0, count = 0;
    // The order matters: the signature and version are compared before the count is read, as its
    // place is known only for this format.
    if (!r.String(signature) || signature != Signature(kind) || !r.U32(version) || version != kCacheVersion || !r.U32(count))
        return false;
    // Each description needs at least its name's marker and length, two halves and a count.
    if (count > r.Left() / 16)
        return false;
    std::vector<TCPresentDescription> read;
    for (uint32_t i = 0; i < count; ++i) {
        TCPresentDescription d;
        QString name;
        // The name is appended to the template folder, so it has to be a plain file name:
        // separators, ".." and control characters make the whole cache invalid.
        if (!r.String(name) || name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
            || name.contains(QStringLiteral("..")) || std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20; }))
            return false;
        d.path = folder + QStringLiteral("/") + name;
        if (!r.U32(d.timeLow) || !r.U32(d.timeHigh))
            return false;
        // A layout takes at least 12 bytes, its entry count and two paper sizes. That limits the
        // page count before the list is resized.
        uint32_t pages = 1;
        if (kind == PresentTemplateKind::Wizard && (!r.U32(pages) || pages > r.Left() / 12))
            return false;
        d.pages.resize(pages);
        for (TCPresentPageLayout& layout : d.pages)
            if (!r.Layout(layout))
                return false;
        read.push_back(std::move(d));
    }
    out = std::move(read);
    return true;
}

// The cleaned path has single forward slashes, so paths built from it can be compared with the
// absolute paths of the folder listing.
QString PresentTemplateFolder(PresentTemplateKind kind)
{
    const QString name = fw::LoadResourceString(kind == PresentTemplateKind::Style ? kStyleFolderName : kWizardFolderName);
    return QDir::cleanPath(TRegGetSysGroupFormPath(1) + QStringLiteral("/") + name);
}

QString PresentCachePath(PresentTemplateKind kind)
{
    QString path;
    GetUserDataPath(path, kind == PresentTemplateKind::Style ? 2 : 3);
    return path;
}

// The two functions belong together: a document returned by the first is given back through the
// second. Passing them in as a pair lets LoadPresentDescriptions work with another source of
// documents.
TCTemplateOpener ProgramTemplateOpener()
{
    return {[](const QString& path) { return TheApp().OpenThroughTemplate(path); },
            [](CZelDoc* doc) {
                if (TCDocTemplate* docs = TheApp().GetDocTemplate())
                    docs->CloseDocument(doc);
            }};
}

// Returns a reference, so a caller can reset the count as well as read it. LoadPresentDescriptions
// adds one for each document it manages to open, which shows how much the cache saved.
int& PresentTemplatesOpened()
{
    static int opened = 0;
    return opened;
}

// Returns the descriptions in the order of the folder listing, by name without regard to case.
// Templates that cannot be opened or have no body pages are left out, so the result can be shorter
// than the listing.
std::vector<TCPresentDescription> LoadPresentDescriptions(PresentTemplateKind kind, const TCTemplateOpener& opener)
{
    const QString folder = PresentTemplateFolder(kind);
    const QString cachePath = PresentCachePath(kind);
    std::vector<TCPresentDescription> cached;
    // A cache of 64 MiB or more is not read at all and counts as missing.
    if (QFile cache(cachePath); !cachePath.isEmpty() && cache.open(QIODevice::ReadOnly) && cache.size() < (64 << 20)) {
        const QByteArray bytes = cache.readAll();
        // The result is not needed: after a failure the list is empty, and each template is simply
        // opened again.
        ReadPresentCache(kind, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), size_t(bytes.size())), folder, cached);
    }
    // The folder is listed by its path: the working folder stays as it is.
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.frm")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    std::vector<TCPresentDescription> result;
    bool changed = false;
    for (const QFileInfo& info : files) {
        const QString path = info.absoluteFilePath();
        const uint64_t time = FileTime(info);
        auto it = std::find_if(cached.begin(), cached.end(),
                               [&](const TCPresentDescription& d) { return d.path.compare(path, Qt::CaseInsensitive) == 0; });
        // The time is compared for equality, not for being newer, so a template replaced by an
        // older file is read again as well.
        if (it != cached.end() && (uint64_t(it->timeHigh) << 32 | it->timeLow) == time) {
            result.push_back(std::move(*it));
            // A used entry is taken out of the list. What remains at the end belongs to files that
            // are gone or have another time.
            cached.erase(it);
            continue;
        }
        // Set before the template is opened. One that fails to open gets no entry, so it is tried
        // again on the next call and the cache is written again too.
        changed = true;
        CZelDoc* doc = opener.open ? opener.open(path) : nullptr;
        if (!doc)
            continue;
        ++PresentTemplatesOpened();
        TCPresentDescription d;
        const bool built = BuildPresentDescription(kind, *doc, d);
        // The document is closed before the result is tested, so a failed build does not leave it
        // open. The description holds plain numbers and does not need it any longer.
        if (opener.close)
            opener.close(doc);
        if (!built)
            continue;
        d.path = path;
        d.timeLow = uint32_t(time);
        d.timeHigh = uint32_t(time >> 32);
        result.push_back(std::move(d));
    }
    // Covers deleted templates: with three entries and two files left, both are reused and nothing
    // is opened, but the third entry remains here and has to leave the cache.
    changed = changed || !cached.empty();
    if (changed && !cachePath.isEmpty()) {
        // Written beside the old file and moved over it; a cache that cannot be written is rebuilt next time.
        const std::vector<uint8_t> bytes = WritePresentCache(kind, result);
        QSaveFile save(cachePath);
        if (save.open(QIODevice::WriteOnly)) {
            save.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
            save.commit();
        }
    }
    return result;
}

// Takes a path in name and replaces it with the text to show. The file name is the fallback; a
// table in the template directory can supply a translated name for the language of the user
// interface.
void GetTemplateDisplayName(PresentTemplateKind kind, QString& name)
{
    QString base = QFileInfo(name).fileName();
    // Cuts at the first dot, not the last: "Plan.v2.frm" becomes "Plan". The keys in the table
    // have to be written the same way.
    if (const int dot = int(base.indexOf(QLatin1Char('.'))); dot >= 0)
        base.truncate(dot);
    // Set before the table is looked for, so each early return below leaves a usable name.
    name = base;
    const int language = ModelHooks().uiLanguage ? ModelHooks().uiLanguage() : 1033;
    const char* section = language == 1042 ? "Korean" : language == 1033 ? "English" : language == 1041 ? "Japanese"
                        : language == 2052 ? "Chinese" : nullptr;
    if (!section)
        return;
    const QString file = QDir(TRegGetSysGroupFormPath(1))
                             .filePath(kind == PresentTemplateKind::Style ? QStringLiteral("PresentStyle.dat") : QStringLiteral("PresentWizard.dat"));
    QFile ini(file);
    if (!ini.open(QIODevice::ReadOnly) || ini.size() > (1 << 20))
        return;
    // The table is in the system's ANSI code page.
    QStringDecoder decode("windows-949");
    const QString text = decode(ini.readAll());
    bool inSection = false;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // "[English]" has its bracket at 8, and 7 characters from position 1 give "English".
            // Each heading sets the flag anew, so the next section ends the wanted one.
            inSection = line.mid(1, line.indexOf(QLatin1Char(']')) - 1).compare(QLatin1String(section), Qt::CaseInsensitive) == 0;
            continue;
        }
        const int eq = int(line.indexOf(QLatin1Char('=')));
        // Lines without an equals sign, or with nothing before it, are passed over.
        if (!inSection || eq <= 0 || line.left(eq).trimmed().compare(base, Qt::CaseInsensitive) != 0)
            continue;
        const QString value = line.mid(eq + 1).trimmed().left(260);
        if (!value.isEmpty())
            name = value;
        // The first matching key ends the search, even if its value is empty; the file name then
        // stays.
        return;
    }
}

// Draws a miniature page into the item rectangle: a border that shows the selection, the white
// page centred inside it and a simple symbol for each entry. The pen and brush are left changed.
void DrawPageLayout(QPainter& p, const QRect& item, const TCPresentPageLayout& layout, bool selected)
{
    const QPalette pal;
    QRect r = item.adjusted(2, 2, -2, -2);
    p.setPen(QPen(selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    r.adjust(3, 3, -3, -3);
    const int pw = std::max(1, int(layout.paperWidth)), ph = std::max(1, int(layout.paperHeight));
    QRect page = r;
    // Compares the two proportions by multiplying crosswise, without rounding. For paper of 210 ×
    // 297 in an area of 134 × 104, 39798 exceeds 21840, so the height is the limit and the page
    // becomes about 74 wide.
    if (r.width() * ph > r.height() * pw)
        page.setWidth(fw::MulDiv(r.height(), pw, ph));
    else
        page.setHeight(fw::MulDiv(r.width(), ph, pw));
    page.moveCenter(r.center());
    p.fillRect(page, Qt::white);
    p.setPen(QPen(Qt::darkGray, 1));
    p.drawRect(page.adjusted(0, 0, -1, -1));
    const QColor gray(128, 128, 128), light(192, 192, 192);
    for (const TCLayoutEntry& e : layout.entries) {
        // The edges go from ten-thousandths back to pixels of the miniature. Swapped edges are put
        // in order before the clipping, which keeps frames that reach over the paper inside it.
        QRect f = QRect(QPoint(page.left() + fw::MulDiv(e.left, page.width(), 10000), page.top() + fw::MulDiv(e.top, page.height(), 10000)),
                        QPoint(page.left() + fw::MulDiv(e.right, page.width(), 10000), page.top() + fw::MulDiv(e.bottom, page.height(), 10000)))
                      .normalized()
                      .intersected(page);
        if (f.isEmpty())
            continue;
        // Positions are percentages of the frame, so the symbols stretch with it.
        auto at = [&](int x, int y) { return QPoint(f.left() + f.width() * x / 100, f.top() + f.height() * y / 100); };
        auto box = [&](int x1, int y1, int x2, int y2) { p.drawRect(QRect(at(x1, y1), at(x2, y2))); };
        p.setBrush(Qt::NoBrush);
        // The numbers come from ClassifyLayoutFrame and GetPlaceholderKind; a new kind has to be
        // added there and here, or it ends up in the default case.
        switch (e.kind) {
        case 0:
        case 5:
            break;
        case 1:
        case 11:
            p.setPen(light);
            p.drawRect(f);
            break;
        case 2:
            // The grid has four rows and three columns. Each cell is one pixel larger than its
            // share, so neighbouring lines meet despite the rounding.
            p.setPen(gray);
            for (int row = 0; row < 4; ++row)
                for (int col = 0; col < 3; ++col)
                    p.drawRect(f.left() + f.width() * col / 3, f.top() + f.height() * row / 4, f.width() / 3 + 1, f.height() / 4 + 1);
            break;
        case 3: {
            const QImage picture = LoadResourceBitmap(645);
            // If the bitmap cannot be loaded, a light block still marks the place of the picture.
            if (!picture.isNull())
                p.drawImage(f, picture);
            else
                p.fillRect(f, light);
            break;
        }
        case 4:
            p.setPen(gray);
            box(10, 40, 30, 100);
            box(40, 10, 60, 100);
            box(70, 60, 90, 100);
            p.drawRect(f);
            break;
        case 6:
            p.fillRect(f, pal.color(QPalette::ToolTipBase));
            p.setPen(light);
            p.drawRect(f);
            break;
        case 7: {
            p.setPen(Qt::NoPen);
            // The three faces share their corners, such as (70, 30), so the block closes without
            // gaps. They are filled without an outline and told apart by shade.
            const QPoint front[] = {at(0, 30), at(70, 30), at(70, 100), at(0, 100)};
            const QPoint top[] = {at(30, 0), at(100, 0), at(70, 30), at(0, 30)};
            const QPoint side[] = {at(70, 30), at(100, 0), at(100, 70), at(70, 100)};
            p.setBrush(pal.color(QPalette::Light));
            p.drawPolygon(front, 4);
            p.setBrush(pal.color(QPalette::Button));
            p.drawPolygon(top, 4);
            p.setBrush(pal.color(QPalette::Dark));
            p.drawPolygon(side, 4);
            break;
        }
        case 8: {
            p.setPen(gray);
            box(40, 10, 60, 30);
            box(10, 60, 30, 90);
            box(40, 60, 60, 90);
            box(70, 60, 90, 90);
            p.setPen(pal.color(QPalette::Dark));
            // The stem runs from the upper box to the middle one and crosses the line at 50 that
            // leads down to the two outer boxes.
            p.drawLine(at(50, 30), at(50, 70));
            const QPoint line[] = {at(20, 70), at(20, 50), at(80, 50), at(80, 70)};
            p.drawPolyline(line, 4);
            break;
        }
        case 9:
            p.setPen(light);
            p.drawEllipse(QRect(at(30, 30), f.bottomRight()));
            p.drawRect(QRect(f.topLeft(), at(70, 70)));
            break;
        // Kind 10 is drawn here as a plain block, as is any unknown number from a cache, since the
        // reader does not check kinds.
        default:
            p.fillRect(f, gray);
            break;
        }
    }
}

namespace {

QIcon LayoutIcon(const TCPresentPageLayout& layout, QSize size)
{
    QPixmap pm(size);
    // A new pixmap has undefined content, so it is cleared before the layout is drawn, which
    // leaves parts of the item uncovered.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    DrawPageLayout(p, QRect(QPoint(0, 0), size), layout, false);
    return QIcon(pm);
}

QListWidget* PictureList(QWidget* parent, QSize grid)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QStringLiteral("1468"));
    list->setViewMode(QListView::IconMode);
    list->setResizeMode(QListView::Adjust);
    list->setMovement(QListView::Static);
    // The icons are 6 pixels smaller than the grid each way, which leaves space between them.
    list->setIconSize(grid - QSize(6, 6));
    list->setGridSize(grid);
    // Room for three columns and three rows: a grid of 150 × 120 gives at least 474 × 368.
    list->setMinimumSize(grid.width() * 3 + 24, grid.height() * 3 + 8);
    return list;
}

} // namespace

// The layout style dialog: the first page of every style template as a picture.
class CPresentStyleDlg : public QDialog {
public:
    // The record is held by reference and must outlive the dialog. The templates are loaded right
    // here, so construction can take a while when many of them are not in the cache.
    explicit CPresentStyleDlg(TCPresentStyleRecord& record) : m_record(record)
    {
        setObjectName(QString::number(TCPresentStyleRecord::kTemplateId));
        setWindowTitle(fw::LoadResourceString(23212));
        auto* layout = new QVBoxLayout(this);
        m_list = PictureList(this, QSize(150, 120));
        m_list->setAccessibleName(fw::LoadResourceString(23218));
        m_name = new QLabel(this);
        m_name->setObjectName(QStringLiteral("1463"));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
        m_ok = buttons->addButton(fw::LoadResourceString(23213), QDialogButtonBox::AcceptRole);
        m_ok->setObjectName(QStringLiteral("1467"));
        layout->addWidget(m_list);
        layout->addWidget(m_name);
        layout->addWidget(buttons);
        m_record.descriptions = LoadPresentDescriptions(PresentTemplateKind::Style, ProgramTemplateOpener());
        // A description without pages still gets an item, with an empty icon, because the row
        // number is used as the index into the descriptions.
        for (const TCPresentDescription& d : m_record.descriptions)
            m_list->addItem(new QListWidgetItem(d.pages.empty() ? QIcon() : LayoutIcon(d.pages.front(), m_list->iconSize()), QString()));
        // Connected before the first row is selected below, so that selection also fills in the
        // name and enables the button.
        connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
            QString name = row >= 0 ? m_record.descriptions[size_t(row)].path : QString();
            if (!name.isEmpty())
                GetTemplateDisplayName(PresentTemplateKind::Style, name);
            m_name->setText(name);
            m_ok->setEnabled(row >= 0);
        });
        connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { Choose(); });
        connect(m_ok, &QPushButton::clicked, this, [this] { Choose(); });
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        // Without templates no row is ever selected, and the button stays disabled.
        m_ok->setEnabled(false);
        if (m_list->count() > 0)
            m_list->setCurrentRow(0);
    }

private:
    // Shared by the button and a double click. The result is written only here, so cancelling
    // leaves it as the caller set it.
    void Choose()
    {
        if (m_list->currentRow() < 0)
            return;
        m_record.result = m_list->currentRow();
        accept();
    }
    TCPresentStyleRecord& m_record;
    QListWidget* m_list;
    QLabel* m_name;
    QPushButton* m_ok;
};

// The presentation wizard: the wizard templates by name, with pictures of the chosen one's pages.
class CPresentWizardDlg : public QDialog {
public:
    // As in the style dialog, the record must outlive the dialog, and the rows of the name list
    // match the descriptions one to one, which both handlers below rely on.
    explicit CPresentWizardDlg(TCPresentWizardRecord& record) : m_record(record)
    {
        setObjectName(QString::number(TCPresentWizardRecord::kTemplateId));
        setWindowTitle(fw::LoadResourceString(23214));
        auto* layout = new QHBoxLayout(this);
        m_names = new QListWidget(this);
        m_names->setObjectName(QStringLiteral("1454"));
        m_names->setAccessibleName(fw::LoadResourceString(23219));
        m_pages = PictureList(this, QSize(120, 90));
        m_pages->setAccessibleName(fw::LoadResourceString(23220));
        auto* right = new QVBoxLayout;
        right->addWidget(m_pages);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
        right->addWidget(buttons);
        layout->addWidget(m_names);
        layout->addLayout(right);
        m_record.descriptions = LoadPresentDescriptions(PresentTemplateKind::Wizard, ProgramTemplateOpener());
        for (const TCPresentDescription& d : m_record.descriptions) {
            QString name = d.path;
            GetTemplateDisplayName(PresentTemplateKind::Wizard, name);
            m_names->addItem(name);
        }
        // The pictures are built anew for each selected template, so only the pages of the current
        // one are held as icons.
        connect(m_names, &QListWidget::currentRowChanged, this, [this](int row) {
            m_pages->clear();
            if (row < 0)
                return;
            for (const TCPresentPageLayout& layout : m_record.descriptions[size_t(row)].pages)
                m_pages->addItem(new QListWidgetItem(LayoutIcon(layout, m_pages->iconSize()), QString()));
        });
        connect(buttons, &QDialogButtonBox::accepted, this, [this] {
            // The row is the index into the descriptions, or -1 when no template is selected.
            m_record.result = m_names->currentRow();
            accept();
        });
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        if (m_names->count() > 0)
            m_names->setCurrentRow(0);
    }

private:
    TCPresentWizardRecord& m_record;
    QListWidget* m_names;
    QListWidget* m_pages;
};

// The dialog has no parent, so the caller owns it and must delete it before the record goes away.
QDialog* CreatePresentStyleDialog(TCPresentStyleRecord& record) { return new CPresentStyleDlg(record); }
QDialog* CreatePresentWizardDialog(TCPresentWizardRecord& record) { return new CPresentWizardDlg(record); }

// Links each template id to a function that runs the matching dialog modally and returns the
// framework's result code.
void RegisterPresentTemplateDialogs()
{
    fw::ui::RegisterDialog<TCPresentStyleRecord>(TCPresentStyleRecord::kTemplateId, [](TCPresentStyleRecord& r) {
        CPresentStyleDlg dialog(r);
        const int result = dialog.exec() == QDialog::Accepted ? fw::IDOK : fw::IDCANCEL;
        // After a cancel the descriptions are dropped; after OK they stay, because the caller
        // needs them to look up the chosen index.
        if (result != fw::IDOK)
            r.descriptions.clear();
        return result;
    });
    fw::ui::RegisterDialog<TCPresentWizardRecord>(TCPresentWizardRecord::kTemplateId, [](TCPresentWizardRecord& r) {
        CPresentWizardDlg dialog(r);
        const int result = dialog.exec() == QDialog::Accepted ? fw::IDOK : fw::IDCANCEL;
        if (result != fw::IDOK)
            r.descriptions.clear();
        return result;
    });
}
