/*
 * Copies an embedded object's storage tree into memory, writes it back unchanged, and keeps the
 * links between a Document and its items. ReadItem finds the storage by the item's number and
 * builds a StorageImage recursively; WriteItem replays that image into another root. The type name
 * and class id are answered from the image alone. A document and its items point at each other
 * without ownership, so either may be destroyed first and clears the other's pointer.
 */
#include "framework/clientitem.h"

#include "framework/codepage.h"
#include "framework/document.h"
#include "framework/records.h"

namespace fw {

namespace {

// The item's own storage is depth 0, so 32 levels may nest below it and the next one throws. The
// limit bounds the recursion on a damaged file.
std::shared_ptr<const StorageImage> ReadImage(Storage& from, int depth)
{
    if (depth > StorageImage::kMaxDepth)
        throw FileException(FileException::Cause::InvalidFile, from.GetName());
    auto image = std::make_shared<StorageImage>();
    image->classId = from.GetClass();
    for (const ElementInfo& info : from.Elements()) {
        StorageImage::Entry entry;
        entry.name = info.name;
        entry.type = info.type;
        if (info.type == ElementType::Storage) {
            std::unique_ptr<Storage> child = from.OpenStorage(info.name);
            entry.child = ReadImage(*child, depth + 1);
        } else {
            std::unique_ptr<Stream> stream = from.OpenStream(info.name);
            const uint64_t length = stream->GetLength();
            // The reader checked the stream's chain against the file: its length is there.
            entry.bytes.resize(size_t(length));
            // Read may deliver less than asked, so the loop goes on until the declared length is
            // filled; a read of zero before that means the stream ended early.
            size_t got = 0;
            while (got < entry.bytes.size()) {
                const size_t n = stream->Read(entry.bytes.data() + got, entry.bytes.size() - got);
                if (!n)
                    throw FileException(FileException::Cause::EndOfFile, info.name);
                got += n;
            }
        }
        image->entries.push_back(std::move(entry));
    }
    return image;
}

} // namespace

std::shared_ptr<const StorageImage> StorageImage::Read(Storage& from)
{
    return ReadImage(from, 0);
}

void StorageImage::Write(Storage& to) const
{
    to.SetClass(classId);
    for (const Entry& entry : entries) {
        if (entry.type == ElementType::Storage) {
            // The storage is created even when the entry has no child image, which leaves it empty
            // but present.
            std::unique_ptr<Storage> child = to.CreateStorage(entry.name);
            if (entry.child)
                entry.child->Write(*child);
        } else {
            std::unique_ptr<Stream> stream = to.CreateStream(entry.name);
            if (!entry.bytes.empty())
                stream->Write(entry.bytes.data(), entry.bytes.size());
        }
    }
}

ClientItem::~ClientItem()
{
    if (m_document)
        m_document->RemoveItem(this);
}

QString ClientItem::GetItemStorageName() const
{
    return QStringLiteral("Embedding %1").arg(m_itemNumber);
}

// The image is assigned only after the whole tree has been read, so an exception leaves the item
// with the storage and state it had before.
bool ClientItem::ReadItem(Storage& root)
{
    const QString name = GetItemStorageName();
    if (!root.Exists(name)) {
        m_storage.reset();
        return false;
    }
    // A stream of that name is no item storage: OpenStorage refuses it.
    std::unique_ptr<Storage> storage = root.OpenStorage(name);
    m_storage = StorageImage::Read(*storage);
    m_itemState = kLoadedState;
    return true;
}

void ClientItem::WriteItem(Storage& root) const
{
    if (!m_storage)
        return;
    std::unique_ptr<Storage> storage = root.CreateStorage(GetItemStorageName());
    m_storage->Write(*storage);
}

QString ClientItem::GetStoredUserType() const
{
    if (!m_storage)
        return QString();
    // The name starts with the control character 1. The octal form matters: in a hex escape the
    // following C would be taken as another digit.
    for (const StorageImage::Entry& entry : m_storage->entries)
        if (entry.type == ElementType::Stream && entry.name == QStringLiteral("\001CompObj"))
            return ReadCompObjUserType(entry.bytes);
    return QString();
}

ClassId ClientItem::GetStoredClassId() const
{
    return m_storage ? m_storage->classId : ClassId{};
}

// Returns an empty string until the ANSI name has been read; from then on any missing or
// implausible field falls back to that name instead of failing.
QString ReadCompObjUserType(const std::vector<uint8_t>& stream)
{
    // Header (28 bytes), the ANSI user type, the clipboard format, a reserved ANSI string, then
    // optionally the Unicode marker and the same three in UTF-16.
    const RecordView v(stream);
    size_t off = 28;
    // Reads a 32-bit length and that many bytes, moving off past both. The length counts the
    // terminator: 6 at offset 28 covers five characters and a zero, and off ends at 38. A length
    // of 0 or 1 leaves the output empty.
    auto ansiString = [&](QString* out) -> bool {
        if (!v.Has(off, 4))
            return false;
        const uint32_t length = v.U32(off);
        off += 4;
        if (length > v.size() - off)
            return false;
        if (out && length > 1)
            *out = AnsiToUnicode(QByteArrayView(stream.data() + off, qsizetype(length - 1)));
        off += length;
        return true;
    };
    QString ansi;
    if (!ansiString(&ansi))
        return QString();
    // The clipboard format: none, a format number, or a name.
    if (!v.Has(off, 4))
        return ansi;
    // The two marker values are followed by a 4-byte format number, hence 8 bytes to skip. Any
    // other value is itself the length of a format name, so off stays put and ansiString reads it
    // again; 0 means no format.
    const uint32_t marker = v.U32(off);
    if (marker == 0xFFFFFFFF || marker == 0xFFFFFFFE)
        off += 8;
    else if (!ansiString(nullptr))
        return ansi;
    if (!ansiString(nullptr) || !v.Has(off, 8) || v.U32(off) != 0x71B239F4)
        return ansi;
    off += 4;
    const uint32_t units = v.U32(off);
    off += 4;
    // Dividing the remaining size, rather than doubling units, keeps a huge count from
    // overflowing. One unit would be the terminator alone.
    if (units <= 1 || units > (v.size() - off) / 2)
        return ansi;
    QString unicode;
    // Stops one unit short to drop the terminator: units = 4 yields three characters.
    for (uint32_t i = 0; i + 1 < units; ++i)
        unicode.append(QChar(v.U16(off + 2 * i)));
    return unicode;
}

} // namespace fw

namespace fw {

// Items are not deleted here; clearing their pointer keeps their destructors from calling into a
// dead document.
Document::~Document()
{
    for (ClientItem* item : m_items)
        item->m_document = nullptr;
}

// An item belongs to at most one document: it leaves the old one first, and adding it again to the
// same one changes nothing.
void Document::AddItem(ClientItem* item)
{
    if (!item || item->m_document == this)
        return;
    if (item->m_document)
        item->m_document->RemoveItem(item);
    item->m_document = this;
    m_items.push_back(item);
}

void Document::RemoveItem(ClientItem* item)
{
    if (!item || item->m_document != this)
        return;
    std::erase(m_items, item);
    item->m_document = nullptr;
}

} // namespace fw
