/*
 * Keeps the pictures of a document in a numbered store, where an item holds its name, its use
 * counts and, when embedded, the picture itself. AddPicture reuses an item of the same name or
 * appends a new one, and the number it returns is what PictureAt and SavePictureAt look up. An
 * item's tail is the name followed by the picture, so the name length at 52 decides where the
 * picture starts. LoadBackground finds its metafile's folder through a library loaded at run time
 * and adds the file the same way.
 */
#include "imagestore.h"

#include <dlfcn.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>

#include "framework/codepage.h"
#include "framework/records.h"
#include "pathstore.h"
#include "xpdocument.h"

namespace dcmg {

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kItemSize = 56;

QByteArray ItemName(const XpElement& item)
{
    const size_t n = std::min<size_t>(item.U16(52), item.tail.size());
    return QByteArray(reinterpret_cast<const char*>(item.tail.data()), qsizetype(n));
}

// The picture part of the tail (header and data) after the name.
std::vector<uint8_t> ItemPicture(const XpElement& item)
{
    const size_t name = std::min<size_t>(item.U16(52), item.tail.size());
    return {item.tail.begin() + ptrdiff_t(name), item.tail.end()};
}

// Windows file time: 100 ns steps since 1601.
uint64_t FileTime(const QDateTime& t)
{
    // The added term is the milliseconds from 1601 to 1970, so the Unix epoch gives
    // 116444736000000000.
    return uint64_t(t.toMSecsSinceEpoch() + 11644473600000LL) * 10000;
}

// The tail's picture part for a picture: the placeable header and the bits of a metafile, or the
// packed DIB. The header's box is the metafile's when withBounds, else zero.
std::vector<uint8_t> PicturePart(const ConverterPicture& p, bool withBounds, uint32_t* headerLength)
{
    // A packed DIB brings its own 40-byte header, so its bytes go in unchanged.
    if (p.kind == ConverterPicture::kPackedDib) {
        *headerLength = 40;
        return p.bytes;
    }
    std::vector<uint8_t> part(32, 0);
    fw::PutU32(part.data(), kPlaceableKey);
    if (withBounds && p.kind == ConverterPicture::kWindowsMetafile) {
        const QRect box = MetafileBounds(p.bytes.data(), p.bytes.size());
        fw::PutU16(part.data() + 6, uint16_t(box.left()));
        fw::PutU16(part.data() + 8, uint16_t(box.top()));
        // The header holds edges, not sizes; QRect::right() would be one short of left + width.
        fw::PutU16(part.data() + 10, uint16_t(box.left() + box.width()));
        fw::PutU16(part.data() + 12, uint16_t(box.top() + box.height()));
    }
    fw::PutU16(part.data() + 14, 1000);
    part.insert(part.end(), p.bytes.begin(), p.bytes.end());
    *headerLength = 32;
    return part;
}

void SetPicture(XpElement& item, const ConverterPicture& p, bool withBounds)
{
    uint32_t header = 0;
    const std::vector<uint8_t> part = PicturePart(p, withBounds, &header);
    // The name must already be in the tail, because the picture is appended right behind it.
    item.tail.insert(item.tail.end(), part.begin(), part.end());
    item.SetU32(36, header);
    item.SetU32(40, uint32_t(part.size() - header));
    item.SetU32(44, p.kind == ConverterPicture::kWindowsMetafile ? 9 : 0);
}

} // namespace

QRect MetafileBounds(const uint8_t* bits, size_t length)
{
    std::optional<QPoint> origin;
    std::optional<QSize> extent;
    // Records start after the 18-byte metafile header: a 32-bit length in 16-bit words, a function
    // number, then the parameters. The walk ends early once the first window origin and the first
    // extent are known.
    for (size_t at = 18; at + 6 <= length && !(origin && extent);) {
        const uint64_t words = fw::GetU32(bits + at);
        const uint16_t function = fw::GetU16(bits + at + 4);
        // A record under 3 words cannot hold its own length and function, and a length of 0 would
        // keep the loop in place for ever.
        if (words < 3 || words * 2 > length - at)
            break;
        if (words >= 5 && (function == 0x020B || function == 0x020C)) {
            // Parameters are stored last first, so y comes before x and height before width.
            const int16_t first = int16_t(fw::GetU16(bits + at + 6)), second = int16_t(fw::GetU16(bits + at + 8));
            if (function == 0x020B && !origin)
                origin = QPoint(second, first);
            else if (function == 0x020C && !extent)
                extent = QSize(second, first);
        }
        at += size_t(words) * 2;
    }
    const QPoint o = origin.value_or(QPoint());
    const QSize e = extent.value_or(QSize(0, 0));
    // A negative extent is turned round: origin (0, 100) with extent (200, −100) gives a 200 × 100
    // box at (0, 0).
    const int x1 = o.x(), x2 = o.x() + e.width(), y1 = o.y(), y2 = o.y() + e.height();
    return QRect(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1));
}

int FindPicture(const TCXpImgStack& store, const QByteArray& name)
{
    if (name.isEmpty())
        return 0;
    for (const XpElement& item : store.m_items)
        if (ItemName(item) == name)
            return int(item.U32(0));
    return 0;
}

int AddPicture(TCXpImgStack& store, const QByteArray& name, const ConverterPicture* picture, bool embed)
{
    if (!name.isEmpty()) {
        for (XpElement& item : store.m_items) {
            if (ItemName(item) != name)
                continue;
            const bool hasData = item.U32(32) != 0;
            if (hasData && embed && picture) {
                // The stored header carries the metafile's box when the item was created with its
                // picture and zeros when the picture came later, so both forms are compared.
                uint32_t header = 0;
                // Another picture under the same name is not this one.
                if (PicturePart(*picture, false, &header) != ItemPicture(item)
                    && PicturePart(*picture, true, &header) != ItemPicture(item))
                    continue;
            }
            item.SetU32(28, item.U32(28) + 1);
            if (embed) {
                item.SetU32(32, item.U32(32) + 1);
                // The count at 28 covers all uses, the one at 32 the embedded ones; the data is
                // attached when the latter rises from 0 to 1, so later uses do not append it
                // again.
                if (item.U32(32) == 1 && picture)
                    SetPicture(item, *picture, false);
            }
            return int(item.U32(0));
        }
    }
    XpElement item;
    item.tag = kTagImageItem;
    item.present = true;
    item.fixed.assign(kItemSize, 0);
    // Numbers start at 1, which leaves 0 free to mean no picture in FindPicture.
    const int index = int(store.m_items.size()) + 1;
    item.SetU32(0, uint32_t(index));
    const QFileInfo file(fw::AnsiToUnicode(name));
    const bool exists = !name.isEmpty() && file.exists() && file.isFile();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A missing file, or one whose birth time is unknown, gets the current time instead.
    const QDateTime created = exists && file.birthTime().isValid() ? file.birthTime() : now;
    const QDateTime modified = exists && file.lastModified().isValid() ? file.lastModified() : now;
    item.SetU32(8, exists ? uint32_t(file.size()) : 0);
    const uint64_t c = FileTime(created), m = FileTime(modified);
    item.SetU32(12, uint32_t(c)), item.SetU32(16, uint32_t(c >> 32));
    item.SetU32(20, uint32_t(m)), item.SetU32(24, uint32_t(m >> 32));
    item.SetU32(28, 1);
    item.SetU32(32, embed ? 1 : 0);
    item.SetU16(52, uint16_t(name.size()));
    item.tail.assign(name.begin(), name.end());
    if (embed && picture)
        SetPicture(item, *picture, true);
    store.m_items.push_back(std::move(item));
    // Renewed on every append: the first one makes the stack record present, and the count at 0
    // has to match the items.
    store.m_record.tag = kTagImageStack;
    store.m_record.present = true;
    store.m_record.SetU32(0, uint32_t(store.m_items.size()));
    return index;
}

std::optional<std::vector<uint8_t>> PictureAt(const TCXpImgStack& store, int index)
{
    for (const XpElement& item : store.m_items) {
        if (int(item.U32(0)) != index)
            continue;
        const uint32_t header = item.U32(36);
        // An item added without picture data has header length 0 and ends here.
        if (header != 40 && header != 32)
            return std::nullopt;
        std::vector<uint8_t> picture = ItemPicture(item);
        if (picture.size() < header)
            return std::nullopt;
        return picture;
    }
    return std::nullopt;
}

int SavePictureAt(const TCXpImgStack& store, int index, const QString& path)
{
    for (const XpElement& item : store.m_items) {
        if (int(item.U32(0)) != index)
            continue;
        QFile file(path);
        // NewOnly makes the open fail when the path already exists, so an existing file is not
        // overwritten and the result is 0.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return 0;
        const std::vector<uint8_t> picture = ItemPicture(item);
        return file.write(reinterpret_cast<const char*>(picture.data()), qint64(picture.size())) == qint64(picture.size()) ? 1 : 0;
    }
    return 0;
}

namespace {

QString PresentationFolder()
{
    Dl_info info{};
    QString folder;
    // The address of this function tells which binary it was loaded from; the path library is
    // tried in that folder first, then on the loader's search path.
    if (dladdr(reinterpret_cast<const void*>(&PresentationFolder), &info) && info.dli_fname)
        folder = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() + QLatin1Char('/');
    void* library = dlopen((folder + QStringLiteral("libpathstore.so")).toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        library = dlopen("libpathstore.so", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return QString();
    QString present;
    using ByOrdinal = void* (*)(unsigned);
    if (auto byOrdinal = reinterpret_cast<ByOrdinal>(dlsym(library, "PathStoreProcByOrdinal")))
        if (auto get = reinterpret_cast<TRegGetPathFn>(byOrdinal(kOrdTRegGetPresentPath)))
            present = get(1);
    dlclose(library);
    return present;
}

} // namespace

int LoadBackground(TCXpImgStack& store, int number)
{
    if (number == -1)
        return 0;
    QString folder = PresentationFolder();
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // Number 0 gives back01.wmf: the files count from 1, padded to two digits.
    const QString path = folder + QStringLiteral("back%1.wmf").arg(number + 1, 2, 10, QLatin1Char('0'));
    std::optional<ConverterPicture> picture;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        QByteArray bytes = file.readAll();
        // The 22-byte placeable header is cut off because PicturePart writes its own and
        // MetafileBounds counts its 18 header bytes from the start of the bare metafile.
        if (bytes.size() >= 4 && fw::GetU32(reinterpret_cast<const uint8_t*>(bytes.constData())) == kPlaceableKey)
            bytes.remove(0, 22);
        picture = ConverterPicture{ConverterPicture::kWindowsMetafile, {bytes.begin(), bytes.end()}};
    }
    // A file that cannot be opened still gets an item, with its name and counts but no picture.
    return AddPicture(store, fw::UnicodeToAnsi(path), picture ? &*picture : nullptr, true);
}

} // namespace dcmg
