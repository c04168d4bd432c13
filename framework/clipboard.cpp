/*
 * Offers a clip on the Qt clipboard and renders its formats only when a reader asks for them.
 * Formats are numbers inside the program and MIME types outside, translated both ways through
 * fixed tables and a registry of named formats. SetClipboardClip wraps the clip in a mime data
 * object that Qt then owns, while g_current tracks the newest one so the program can recognise its
 * own clip. The registry and g_current are shared without a lock.
 */
#include "framework/clipboard.h"

#include <map>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>

namespace fw {

namespace {

// The two maps mirror each other and are filled together. Numbers are handed out upwards from
// 0xC000 and hold only within this process.
struct Registry {
    std::map<QString, unsigned> byName;
    std::map<unsigned, QString> names;
    unsigned next = 0xC000;
};

Registry& Formats()
{
    static Registry r;
    return r;
}

// The standard formats as MIME types that other programs understand.
const struct {
    unsigned format;
    const char* mime;
} kStandard[] = {
    {CF_UNICODETEXT, "text/plain;charset=utf-8"},
    {CF_TEXT, "text/plain"},
    {CF_DIB, "image/bmp"},
    {CF_BITMAP, "image/x-mirview-bitmap"},
    {CF_ENHMETAFILE, "image/emf"},
};

// Well-known names keep the MIME type other programs use for them.
const struct {
    const char* name;
    const char* mime;
} kKnownNames[] = {
    {"Rich Text Format", "text/rtf"},
    {"HTML Format", "text/html"},
    {"PNG", "image/png"},
};

class DelayedMimeData;
DelayedMimeData* g_current = nullptr;

// Renders a format the first time it is asked for and keeps the bytes; owns the clip.
class DelayedMimeData : public QMimeData {
public:
    explicit DelayedMimeData(std::unique_ptr<ClipSource> clip) : m_clip(std::move(clip)) { g_current = this; }
    // A replacement is constructed, and becomes g_current, before the clipboard drops the old
    // object. The check keeps the old one's destructor from clearing the new pointer.
    ~DelayedMimeData() override
    {
        if (g_current == this)
            g_current = nullptr;
    }
    ClipSource* Clip() const { return m_clip.get(); }

    // Types appear in the clip's own order without duplicates; formats that have no MIME type are
    // left out.
    QStringList formats() const override
    {
        QStringList list;
        for (unsigned f : m_clip->Formats()) {
            const QString mime = ClipboardFormatMime(f);
            if (!mime.isEmpty() && !list.contains(mime))
                list << mime;
            // Plain-text readers ask without a charset.
            if (f == CF_UNICODETEXT && !list.contains(QStringLiteral("text/plain")))
                list << QStringLiteral("text/plain");
        }
        return list;
    }
    bool hasFormat(const QString& mime) const override { return formats().contains(mime); }

protected:
    QVariant retrieveData(const QString& mime, QMetaType type) const override
    {
        (void)type;
        // The table maps plain text/plain to CF_TEXT, but when the clip offers CF_UNICODETEXT that
        // one is used instead, matching the extra type that formats() announces.
        unsigned format = ClipboardFormatOfMime(mime);
        const std::vector<unsigned> offered = m_clip->Formats();
        if (mime == QLatin1String("text/plain") &&
            std::find(offered.begin(), offered.end(), CF_UNICODETEXT) != offered.end())
            format = CF_UNICODETEXT;
        if (!format || std::find(offered.begin(), offered.end(), format) == offered.end())
            return {};
        // Later requests for the same format get the stored bytes, even if the source would render
        // differently by then. The cache is mutable because Qt calls this const.
        auto it = m_rendered.find(format);
        if (it == m_rendered.end())
            it = m_rendered.emplace(format, m_clip->Render(format)).first;
        // Both text formats are decoded as UTF-8, so Render must supply UTF-8 for CF_TEXT as well.
        if (format == CF_UNICODETEXT || format == CF_TEXT)
            return QString::fromUtf8(it->second);
        return it->second;
    }

private:
    std::unique_ptr<ClipSource> m_clip;
    mutable std::map<unsigned, QByteArray> m_rendered;
};

// A name outside the table becomes a lower-case slug: "My Format 2" gives
// application/x-mirview-my-format-2.
QString MimeOfName(const QString& name)
{
    for (const auto& k : kKnownNames)
        if (name == QLatin1String(k.name))
            return QString::fromLatin1(k.mime);
    QString slug;
    for (QChar c : name)
        slug += c.isLetterOrNumber() ? c.toLower() : QLatin1Char('-');
    return QStringLiteral("application/x-mirview-") + slug;
}

} // namespace

// Registering a name again returns its first number, so callers need not remember it. An empty
// name gives 0, which stands for no format throughout.
unsigned RegisterClipboardFormat(const QString& name)
{
    if (name.isEmpty())
        return 0;
    Registry& r = Formats();
    auto it = r.byName.find(name);
    if (it != r.byName.end())
        return it->second;
    const unsigned id = r.next++;
    r.byName.emplace(name, id);
    r.names.emplace(id, name);
    return id;
}

QString ClipboardFormatMime(unsigned format)
{
    for (const auto& s : kStandard)
        if (s.format == format)
            return QString::fromLatin1(s.mime);
    const Registry& r = Formats();
    auto it = r.names.find(format);
    return it == r.names.end() ? QString() : MimeOfName(it->second);
}

// Slugs cannot be turned back into names, so each registered name is converted and compared. A
// type from another program is therefore recognised only if its name has been registered here.
unsigned ClipboardFormatOfMime(const QString& mime)
{
    for (const auto& s : kStandard)
        if (mime == QLatin1String(s.mime))
            return s.format;
    for (const auto& [id, name] : Formats().names)
        if (MimeOfName(name) == mime)
            return id;
    return 0;
}

// A null clip leaves the clipboard as it is; emptying it is ClearClipboardClip's job.
void SetClipboardClip(std::unique_ptr<ClipSource> clip)
{
    if (!clip)
        return;
    // The clipboard owns the data and deletes it when it is replaced or another owner takes it.
    QGuiApplication::clipboard()->setMimeData(new DelayedMimeData(std::move(clip)), QClipboard::Clipboard);
}

// The pointer is borrowed and dies with the clipboard data, so fetch it anew instead of keeping
// it. Null means no clip set here is still alive.
ClipSource* CurrentClipboardClip()
{
    return g_current ? g_current->Clip() : nullptr;
}

void ClearClipboardClip()
{
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
    delete g_current;  // normally already gone with the clear
}

} // namespace fw
