/*
 * Loads a compound file into a tree of nodes, serves its streams and writes the whole tree anew on
 * commit. Load checks the header, allocation tables and directory at once; a stream's own sector
 * chain is checked at its first read. Handles share one Doc and its nodes, so a change through one
 * shows through the others. Writing first copies a stream into memory, leaving the source bytes
 * alone. Serialize merges changed and untouched streams into a new image, kept in memory or
 * renamed over the old file. Untouched streams go on reading the original source after a commit,
 * so it must live as long as the Doc.
 */
#include "compoundfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "framework/records.h"

namespace fw {
namespace cfb {

namespace {

// Values above kMaxRegSect are markers, not sector numbers. They lie beyond any table's end, so
// Chain refuses them by its range check without naming them one by one.
constexpr uint32_t kFreeSect = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFatSect = 0xFFFFFFFD;
constexpr uint32_t kDifSect = 0xFFFFFFFC;
constexpr uint32_t kMaxRegSect = 0xFFFFFFFA;
// Same value as kFreeSect but a different meaning: no directory entry, used for the sibling and
// child links.
constexpr uint32_t kNoStream = 0xFFFFFFFF;
// Streams below this size live in 64-byte mini sectors, the others in full sectors. Source and
// Serialize must decide by the same limit, or a start number would be looked up in the wrong
// table.
constexpr uint32_t kMiniCutoff = 4096;
constexpr uint32_t kMiniSectorSize = 64;
constexpr uint32_t kDirEntrySize = 128;
// The list starts at offset 76 of the header and fills it exactly: 76 + 109 * 4 = 512.
constexpr uint32_t kHeaderDifat = 109;
// With its terminator a name fills the entry's 64-byte field: (31 + 1) * 2.
constexpr size_t kMaxNameUnits = 31;
// Real documents nest a few levels; a deeper tree is a damaged or hostile file.
constexpr size_t kMaxDepth = 256;
constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

[[noreturn]] void Invalid(const QString& path, const std::string& why)
{
    throw StorageException(FileException::Cause::InvalidFile, path, why);
}

} // namespace

// Random access to bytes; ReadAt delivers exactly n bytes or throws InvalidFile.
struct ByteSource {
    virtual ~ByteSource() = default;
    virtual uint64_t Size() const = 0;
    virtual void ReadAt(uint64_t off, uint8_t* out, size_t n) const = 0;
    QString path;
};

struct MemSource : ByteSource {
    explicit MemSource(std::vector<uint8_t> b) : bytes(std::move(b)) {}
    uint64_t Size() const override { return bytes.size(); }
    void ReadAt(uint64_t off, uint8_t* out, size_t n) const override
    {
        // The offset is tested first so that the subtraction cannot wrap. With 100 bytes, offset
        // 90 and n 20, 20 is more than the 10 left and the read is refused.
        if (off > bytes.size() || n > bytes.size() - off)
            Invalid(path, "read past the end of the file");
        if (n)
            std::memcpy(out, bytes.data() + off, n);
    }
    std::vector<uint8_t> bytes;
};

// A file read with pread, so nothing is read before it is needed.
struct FdSource : ByteSource {
    // The source owns the descriptor. Open hands it over before the checks that may throw, so a
    // refused file is closed here.
    ~FdSource() override
    {
        if (fd >= 0)
            ::close(fd);
    }
    uint64_t Size() const override { return size; }
    void ReadAt(uint64_t off, uint8_t* out, size_t n) const override
    {
        if (off > size || n > size - off)
            Invalid(path, "read past the end of the file");
        while (n) {
            // pread takes its own offset and may deliver less than asked, hence the loop. The
            // descriptor's file position is not used, so streams reading in turn do not disturb
            // each other.
            ssize_t got = ::pread(fd, out, n, off_t(off));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw StorageException(FileException::Cause::HardIO, path, std::strerror(errno));
            // The range was checked against the size taken at opening, so an early end means the
            // file has shrunk since.
            if (got == 0)
                Invalid(path, "file shorter than expected");
            out += got;
            off += uint64_t(got);
            n -= size_t(got);
        }
    }
    int fd = -1;
    uint64_t size = 0;
};

// The bytes of one sector chain, read through to the underlying source on demand.
struct ChainSource : ByteSource {
    uint64_t Size() const override { return size; }
    void ReadAt(uint64_t off, uint8_t* out, size_t n) const override
    {
        if (off > size || n > size - off)
            Invalid(path, "read past the end of a stream");
        // Splits the read at unit borders, as neighbours in the chain need not be neighbours in
        // the file. With 512-byte units, 100 bytes from offset 1000 become 24 bytes at offset 488
        // of chain[1] and 76 bytes from the start of chain[2]. The chain must hold enough units
        // for size; the builders of this source see to that.
        while (n) {
            uint64_t idx = off / unit;
            uint32_t within = uint32_t(off % unit);
            size_t take = std::min<uint64_t>(n, unit - within);
            base->ReadAt(baseOffset + uint64_t(chain[idx]) * unit + within, out, take);
            out += take;
            off += take;
            n -= take;
        }
    }
    std::shared_ptr<ByteSource> base;
    std::vector<uint32_t> chain;
    uint32_t unit = 512;
    uint64_t baseOffset = 0; // where sector 0 starts in base
    uint64_t size = 0;
};

// An element of the tree. Parents own their children, and open handles share ownership, so a
// removed node stays valid memory for a handle still holding it; the removed flag is what makes
// that handle refuse.
struct Node {
    QString name;
    bool storage = false;
    ClassId clsid{};
    uint32_t stateBits = 0;
    Node* parent = nullptr;
    bool removed = false;
    std::vector<std::shared_ptr<Node>> children;
    // A stream's bytes: in the file (start, size) until the first write, then in data.
    uint64_t size = 0;
    // Counts sectors or mini sectors, depending on size, and refers to the file as it was opened.
    // Serialize works out new numbers in its own tables and leaves this one as it is.
    uint32_t start = kEndOfChain;
    std::shared_ptr<ByteSource> src;
    // Once set, this is the stream's content, and start and src no longer count.
    std::unique_ptr<std::vector<uint8_t>> data;
};

struct Doc {
    QString path;
    bool memory = false;
    bool writable = false;
    // Null in a newly created document. Its streams get an empty data vector at birth, so none of
    // them asks for a source.
    std::shared_ptr<ByteSource> file;
    uint32_t sectorSize = 512;
    uint64_t sectorCount = 0; // sectors after the header that the file holds (the last may be short)
    std::vector<uint32_t> fat;
    // Chains small streams in 64-byte units, as fat does for full sectors.
    std::vector<uint32_t> minifat;
    uint32_t rootStart = kEndOfChain;
    uint64_t rootSize = 0;
    std::shared_ptr<ByteSource> miniContainer;
    std::shared_ptr<Node> root;
    std::vector<uint8_t> memBytes;
    std::function<void()> commitHook;

    // Numbers from here on are refused: those past the file's end and, in a huge file, the
    // reserved markers.
    uint64_t MaxSector() const { return std::min<uint64_t>(sectorCount, uint64_t(kMaxRegSect) + 1); }

    // Follows a chain of `needed` sectors (or to its end when needed is 0) through table. Every id
    // must be below limit and appear once.
    std::vector<uint32_t> Chain(uint32_t start, uint64_t needed, const std::vector<uint32_t>& table, uint64_t limit,
                                const char* what) const
    {
        std::vector<uint32_t> chain;
        std::vector<bool> seen(std::min<uint64_t>(limit, table.size()), false);
        uint32_t cur = start;
        // With a known length the walk stops at that many sectors and does not look at what the
        // last one links to. With needed 0 it runs to the end marker, and a start that is the end
        // marker gives an empty chain.
        while (needed == 0 ? cur != kEndOfChain : chain.size() < needed) {
            // The end and free markers are also caught here, so a chain shorter than the stream's
            // size is an error, not a short read.
            if (cur >= seen.size())
                Invalid(path, std::string(what) + ": sector chain leaves the file or ends early");
            if (seen[cur])
                Invalid(path, std::string(what) + ": sector chain loops");
            seen[cur] = true;
            chain.push_back(cur);
            cur = table[cur];
        }
        return chain;
    }

    std::vector<uint8_t> ReadSector(uint32_t id) const
    {
        std::vector<uint8_t> b(sectorSize);
        if (id >= MaxSector())
            Invalid(path, "sector number out of range");
        // The header takes up the place of one sector, so sector 0 starts at sectorSize. A last
        // sector that is cut short makes ReadAt throw.
        file->ReadAt(uint64_t(id + 1) * sectorSize, b.data(), b.size());
        return b;
    }

    std::shared_ptr<ByteSource> MiniContainer()
    {
        // Small streams share this one reader. The root entry's start and size describe the
        // container, whose full sectors hold the mini sectors end to end.
        if (!miniContainer) {
            auto c = std::make_shared<ChainSource>();
            c->path = path;
            c->base = file;
            c->unit = sectorSize;
            c->baseOffset = sectorSize;
            c->size = rootSize;
            c->chain = Chain(rootStart, (rootSize + sectorSize - 1) / sectorSize, fat, MaxSector(), "mini stream");
            miniContainer = c;
        }
        return miniContainer;
    }

    // The reader of a stream still in the file, built (and its chain checked) on first use.
    const ByteSource& Source(Node& n)
    {
        if (!n.src) {
            auto c = std::make_shared<ChainSource>();
            c->path = path;
            c->size = n.size;
            // An empty stream has no chain, and its start is not looked at.
            if (n.size == 0) {
                c->base = file;
            } else if (n.size < kMiniCutoff) {
                c->base = MiniContainer();
                c->unit = kMiniSectorSize;
                c->baseOffset = 0;
                // Chain is bounded by the container's size, not just by the table. A container of
                // 1000 bytes has 16 mini sectors, so numbers 0 to 15 pass.
                uint64_t miniSectors = (rootSize + kMiniSectorSize - 1) / kMiniSectorSize;
                c->chain = Chain(n.start, (n.size + kMiniSectorSize - 1) / kMiniSectorSize, minifat, miniSectors,
                                 "small stream");
            } else {
                c->base = file;
                c->unit = sectorSize;
                c->baseOffset = sectorSize;
                c->chain = Chain(n.start, (n.size + sectorSize - 1) / sectorSize, fat, MaxSector(), "stream");
            }
            n.src = c;
        }
        return *n.src;
    }

    // Copies the stream into memory before its first change. A second call does nothing, so edits
    // already made are kept. If the read throws, the node is left as it was, since data is set
    // last.
    void Materialize(Node& n)
    {
        if (n.data)
            return;
        auto d = std::make_unique<std::vector<uint8_t>>(size_t(n.size));
        if (n.size)
            Source(n).ReadAt(0, d->data(), d->size());
        n.data = std::move(d);
        n.src.reset();
    }

    void Load();
    void Serialize(File& out);
    void CommitToDisk();
};

namespace {

int CompareNames(const QString& a, const QString& b)
{
    // Length decides before letters, so "Z" sorts before "AA". Letters then compare by upper case,
    // which makes "abc" and "ABC" the same name for lookups as well.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t ua = a[i].toUpper().unicode();
        char16_t ub = b[i].toUpper().unicode();
        if (ua != ub)
            return ua < ub ? -1 : 1;
    }
    return 0;
}

// Applied to names being created or given in a rename. Names read from a file do not pass through
// here.
void CheckName(const QString& name)
{
    bool bad = name.isEmpty() || size_t(name.size()) > kMaxNameUnits;
    for (QChar c : name)
        bad = bad || c == u'/' || c == u'\\' || c == u':' || c == u'!';
    if (bad)
        throw StorageException(FileException::Cause::BadPath, name, "invalid element name");
}

std::shared_ptr<Node> NewRoot()
{
    auto root = std::make_shared<Node>();
    root->name = QStringLiteral("Root Entry");
    root->storage = true;
    return root;
}

// Marks a removed subtree so handles into it stop working.
void MarkRemoved(Node& n)
{
    // Uses its own stack instead of recursion. The caller erases the node from its parent
    // afterwards, which may free it, so the marking has to come first.
    std::vector<Node*> todo{&n};
    while (!todo.empty()) {
        Node* cur = todo.back();
        todo.pop_back();
        cur->removed = true;
        for (auto& c : cur->children)
            todo.push_back(c.get());
    }
}

} // namespace

void Doc::Load()
{
    uint64_t fileSize = file->Size();
    if (fileSize < 512)
        Invalid(path, "file too short for a header");
    uint8_t hb[512];
    file->ReadAt(0, hb, sizeof hb);
    RecordView h(hb, sizeof hb);
    if (std::memcmp(hb, kSignature, 8) != 0)
        Invalid(path, "not a compound file");
    uint16_t major = h.U16(0x1A);
    uint16_t shift = h.U16(0x1E);
    // The shift is the power of two of the sector size: version 3 goes with 512 bytes, version 4
    // with 4096.
    if (!((major == 3 && shift == 9) || (major == 4 && shift == 12)))
        Invalid(path, "unsupported version or sector size");
    if (h.U16(0x1C) != 0xFFFE || h.U16(0x20) != 6)
        Invalid(path, "bad byte order or mini sector size");
    sectorSize = 1u << shift;
    // Rounds up so that a cut last sector counts. With 512-byte sectors, a file of 1537 bytes has
    // 1025 after the header, which makes 3 sectors, the last holding one byte.
    sectorCount = fileSize > sectorSize ? (fileSize - sectorSize + sectorSize - 1) / sectorSize : 0;
    const uint32_t perSector = sectorSize / 4;

    // Where the FAT sectors are: 109 in the header, the rest in the DIFAT chain.
    uint32_t numFat = h.U32(0x2C);
    // Checked before any table is sized from it, so a damaged count cannot ask for more memory
    // than the file's size warrants.
    if (numFat > sectorCount)
        Invalid(path, "more allocation sectors than the file holds");
    std::vector<uint32_t> fatSectors;
    fatSectors.reserve(numFat);
    for (uint32_t i = 0; i < kHeaderDifat && fatSectors.size() < numFat; ++i)
        fatSectors.push_back(h.U32(0x4C + 4 * i));
    uint32_t difat = h.U32(0x44);
    std::vector<bool> seenDifat;
    while (fatSectors.size() < numFat) {
        if (difat >= MaxSector())
            Invalid(path, "allocation index chain leaves the file or ends early");
        // Made when the first index sector is needed; a file whose FAT list fits the header does
        // without it.
        if (seenDifat.empty())
            seenDifat.assign(size_t(MaxSector()), false);
        if (seenDifat[difat])
            Invalid(path, "allocation index chain loops");
        seenDifat[difat] = true;
        auto s = ReadSector(difat);
        RecordView v(s);
        // The last number of an index sector links to the next one. With 512 bytes that leaves 127
        // entries for FAT sectors.
        for (uint32_t i = 0; i + 1 < perSector && fatSectors.size() < numFat; ++i)
            fatSectors.push_back(v.U32(4 * i));
        difat = v.U32(4 * (perSector - 1));
    }
    fat.assign(size_t(numFat) * perSector, kFreeSect);
    for (size_t i = 0; i < fatSectors.size(); ++i) {
        auto s = ReadSector(fatSectors[i]);
        RecordView v(s);
        for (uint32_t j = 0; j < perSector; ++j)
            fat[i * perSector + j] = v.U32(4 * j);
    }

    // The directory.
    auto dirChain = Chain(h.U32(0x30), 0, fat, MaxSector(), "directory");
    // The start was the end marker. Offsets into entry 0 are used below, so at least one sector is
    // required.
    if (dirChain.empty())
        Invalid(path, "empty directory");
    std::vector<uint8_t> dir;
    dir.reserve(dirChain.size() * sectorSize);
    for (uint32_t id : dirChain) {
        auto s = ReadSector(id);
        dir.insert(dir.end(), s.begin(), s.end());
    }
    const size_t entryCount = dir.size() / kDirEntrySize;
    RecordView d(dir);

    // The mini FAT.
    uint32_t miniStart = h.U32(0x3C);
    if (miniStart != kEndOfChain) {
        auto miniChain = Chain(miniStart, 0, fat, MaxSector(), "small-stream allocation table");
        minifat.reserve(miniChain.size() * perSector);
        for (uint32_t id : miniChain) {
            auto s = ReadSector(id);
            RecordView v(s);
            for (uint32_t j = 0; j < perSector; ++j)
                minifat.push_back(v.U32(4 * j));
        }
    }

    auto entryName = [&](size_t e) {
        size_t off = e * kDirEntrySize;
        // The length counts bytes with the terminator: 22 gives 22 / 2 - 1 = 10 characters. Zero
        // gives an empty name.
        uint16_t len = d.U16(off + 64);
        if (len > 64 || len % 2)
            Invalid(path, "bad element name length");
        return d.Utf16z(off, len ? len / 2 - 1 : 0);
    };
    if (d.U8(66) != 5)
        Invalid(path, "first directory entry is not the root");
    root = NewRoot();
    root->name = entryName(0);
    d.Bytes(80, root->clsid.data(), 16);
    root->stateBits = d.U32(96);
    rootStart = d.U32(116);
    // Version 3 uses the low 32 bits of the size field and ignores the upper half.
    rootSize = major == 3 ? d.U32(120) : d.U64(120);
    if (rootSize > fileSize)
        Invalid(path, "small-stream container larger than the file");

    // Walk each storage's sibling tree; every entry may be met once.
    std::vector<bool> seen(entryCount, false);
    seen[0] = true;
    // The parent is a plain pointer; it stays valid because the nodes live on the heap and hang
    // from root while the walk runs.
    struct Item {
        uint32_t entry;
        Node* parent;
        size_t depth;
    };
    std::vector<Item> todo;
    if (d.U32(76) != kNoStream)
        todo.push_back({d.U32(76), root.get(), 1});
    while (!todo.empty()) {
        Item it = todo.back();
        todo.pop_back();
        if (it.entry >= entryCount)
            Invalid(path, "directory link out of range");
        if (seen[it.entry])
            Invalid(path, "directory links loop");
        seen[it.entry] = true;
        size_t off = size_t(it.entry) * kDirEntrySize;
        uint8_t type = d.U8(off + 66);
        if (type != 1 && type != 2)
            Invalid(path, "bad directory entry type");
        auto n = std::make_shared<Node>();
        n->name = entryName(it.entry);
        n->storage = type == 1;
        n->parent = it.parent;
        d.Bytes(off + 80, n->clsid.data(), 16);
        n->stateBits = d.U32(off + 96);
        if (!n->storage) {
            n->start = d.U32(off + 116);
            n->size = major == 3 ? d.U32(off + 120) : d.U64(off + 120);
            // Bounds the memory a later copy of the stream would take. The chain itself is not
            // followed here, so a broken one shows at the first read.
            if (n->size > fileSize)
                Invalid(path, "stream larger than the file");
        }
        it.parent->children.push_back(n);
        // Siblings keep the depth of the entry that led to them, so a long sibling list does not
        // count as nesting.
        for (uint32_t link : {d.U32(off + 68), d.U32(off + 72)})
            if (link != kNoStream)
                todo.push_back({link, it.parent, it.depth});
        uint32_t child = d.U32(off + 76);
        if (n->storage && child != kNoStream) {
            if (it.depth + 1 > kMaxDepth)
                Invalid(path, "storages nested too deeply");
            todo.push_back({child, n.get(), it.depth + 1});
        }
    }
    // Keep the file's name order whatever order the tree walk met them in.
    std::vector<Node*> storages{root.get()};
    while (!storages.empty()) {
        Node* s = storages.back();
        storages.pop_back();
        std::stable_sort(s->children.begin(), s->children.end(),
                         [](const auto& a, const auto& b) { return CompareNames(a->name, b->name) < 0; });
        for (auto& c : s->children)
            if (c->storage)
                storages.push_back(c.get());
    }
}

namespace {

// Builds a storage's sibling tree over its sorted children: a balanced binary tree whose deepest,
// incomplete level is red and the rest black, so every path has the same number of black nodes.
struct TreeSlot {
    uint32_t left = kNoStream, right = kNoStream;
    bool red = false;
};

// The middle element becomes the root of its range, the halves its subtrees. Five children give a
// root with two subtrees of two, three levels deep, and the two nodes at depth 2 are red. A single
// child stays black, because height is then 1.
uint32_t BuildTree(const std::vector<uint32_t>& ids, size_t lo, size_t hi, size_t depth, size_t height,
                   std::vector<TreeSlot>& links)
{
    if (lo >= hi)
        return kNoStream;
    size_t mid = lo + (hi - lo) / 2;
    uint32_t id = ids[mid];
    links[id].left = BuildTree(ids, lo, mid, depth + 1, height, links);
    links[id].right = BuildTree(ids, mid + 1, hi, depth + 1, height, links);
    links[id].red = height > 1 && depth == height - 1;
    return id;
}

// Levels of the tree that BuildTree makes for n elements: 3 gives 2, 4 gives 3, 8 gives 4.
size_t TreeHeight(size_t n)
{
    size_t h = 0;
    while (n) {
        ++h;
        n /= 2;
    }
    return h;
}

// Buffered writes of whole sectors to a File, zero-padding each piece to the sector size.
class SectorWriter {
public:
    SectorWriter(File& out, uint32_t sectorSize) : m_out(out), m_sectorSize(sectorSize) {}
    void Put(const uint8_t* p, size_t n)
    {
        while (n) {
            size_t take = std::min(n, m_buf.size() - m_used);
            std::memcpy(m_buf.data() + m_used, p, take);
            m_used += take;
            p += take;
            n -= take;
            m_total += take;
            if (m_used == m_buf.size())
                Drain();
        }
    }
    // Counts from the total put so far, the header included. A stream of 100000 bytes ends 160
    // bytes into a sector, so 352 zeros follow. Nothing is added when the end already falls on a
    // border.
    void Pad()
    {
        static const uint8_t zeros[4096] = {};
        size_t rem = size_t(m_total % m_sectorSize);
        if (rem)
            Put(zeros, m_sectorSize - rem);
    }
    // Must be called after the last Put: the buffer is not written out on destruction.
    void Finish() { Drain(); }

private:
    void Drain()
    {
        if (m_used)
            m_out.Write(m_buf.data(), m_used);
        m_used = 0;
    }
    File& m_out;
    uint32_t m_sectorSize;
    std::vector<uint8_t> m_buf = std::vector<uint8_t>(1 << 16);
    size_t m_used = 0;
    uint64_t m_total = 0;
};

} // namespace

// Writes the tree as a version 3 file with 512-byte sectors, whatever version was loaded. Every
// position is worked out first, because the header comes first and holds the starts of tables
// written after it. The second half must then write the parts in the planned order. An empty tree
// makes a header, one directory sector and one FAT sector, 1536 bytes.
void Doc::Serialize(File& out)
{
    constexpr uint32_t ss = 512;
    constexpr uint32_t perSector = ss / 4;

    // Number the entries: the root first, then storage by storage.
    std::vector<Node*> entries{root.get()};
    std::vector<TreeSlot> links(1);
    std::vector<uint32_t> childOf(1, kNoStream);
    // The list grows while it is walked, so the loop goes by index. Children are appended behind
    // their storage and get their own turn later, and a node's place in the list is its directory
    // entry number.
    for (size_t i = 0; i < entries.size(); ++i) {
        Node* s = entries[i];
        if (!s->storage)
            continue;
        std::vector<Node*> kids;
        for (auto& c : s->children)
            kids.push_back(c.get());
        std::stable_sort(kids.begin(), kids.end(),
                         [](Node* a, Node* b) { return CompareNames(a->name, b->name) < 0; });
        std::vector<uint32_t> ids;
        for (Node* k : kids) {
            ids.push_back(uint32_t(entries.size()));
            entries.push_back(k);
        }
        // BuildTree writes to links by entry number, so the new entries need their slots before it
        // runs.
        links.resize(entries.size());
        childOf.resize(entries.size(), kNoStream);
        childOf[i] = BuildTree(ids, 0, ids.size(), 0, TreeHeight(ids.size()), links);
    }

    // Lay the sectors out: big streams, the small-stream container, the mini FAT, the directory,
    // then the FAT and the DIFAT.
    std::vector<uint32_t> start(entries.size(), kEndOfChain);
    std::vector<uint64_t> sizes(entries.size(), 0);
    uint64_t next = 0;
    std::vector<uint32_t> miniChains; // mini sector counts per small stream, in entry order
    uint64_t miniSectors = 0;
    std::vector<std::pair<uint64_t, uint64_t>> bigChains; // first sector, count
    for (size_t i = 1; i < entries.size(); ++i) {
        Node* n = entries[i];
        if (n->storage)
            continue;
        uint64_t size = n->data ? n->data->size() : n->size;
        // Version 3 directory entries take a 32-bit size.
        if (size > 0xFFFFFFFFull)
            throw StorageException(FileException::Cause::Generic, path, "stream too large for the file version");
        sizes[i] = size;
        // Start numbers count full sectors here and mini sectors below. 4096 bytes take 8 full
        // sectors; 100 bytes take 2 mini sectors; an empty stream takes nothing and keeps the end
        // marker as its start.
        if (size >= kMiniCutoff) {
            uint64_t count = (size + ss - 1) / ss;
            start[i] = uint32_t(next);
            bigChains.push_back({next, count});
            next += count;
        } else if (size > 0) {
            start[i] = uint32_t(miniSectors);
            miniSectors += (size + kMiniSectorSize - 1) / kMiniSectorSize;
        }
    }
    uint64_t miniBytes = miniSectors * kMiniSectorSize;
    uint64_t containerStart = next, containerCount = (miniBytes + ss - 1) / ss;
    next += containerCount;
    uint64_t miniFatStart = next, miniFatCount = (miniSectors + perSector - 1) / perSector;
    next += miniFatCount;
    uint64_t dirStart = next, dirCount = (entries.size() * kDirEntrySize + ss - 1) / ss;
    next += dirCount;
    uint64_t fatCount = 0, difatCount = 0;
    // The FAT must also cover its own sectors and the DIFAT's, so both counts are raised until
    // they hold still. With 128 other sectors the first pass finds 1 FAT sector, the second sees
    // 129 in all and finds 2, and the third confirms 2.
    for (;;) {
        uint64_t total = next + fatCount + difatCount;
        uint64_t f = (total + perSector - 1) / perSector;
        // Each DIFAT sector lists 127 FAT sectors, its last number being the link: 110 to 236 FAT
        // sectors need one, 237 need two.
        uint64_t d = f > kHeaderDifat ? (f - kHeaderDifat + perSector - 2) / (perSector - 1) : 0;
        if (f == fatCount && d == difatCount)
            break;
        fatCount = f;
        difatCount = d;
    }
    uint64_t fatStart = next, difatStart = next + fatCount;
    uint64_t totalSectors = difatStart + difatCount;
    // Tested before anything is written, so an oversized tree leaves the output empty.
    if (totalSectors > kMaxRegSect)
        throw StorageException(FileException::Cause::Generic, path, "file too large");

    std::vector<uint32_t> table(size_t(fatCount) * perSector, kFreeSect);
    // Links a run of neighbouring sectors. A run of 3 from sector 5 gives 5 to 6, 6 to 7 and the
    // end marker at 7. A count of 0 writes nothing.
    auto chainRun = [&](uint64_t first, uint64_t count) {
        for (uint64_t s = first; s < first + count; ++s)
            table[size_t(s)] = s + 1 == first + count ? kEndOfChain : uint32_t(s + 1);
    };
    for (auto [first, count] : bigChains)
        chainRun(first, count);
    chainRun(containerStart, containerCount);
    chainRun(miniFatStart, miniFatCount);
    chainRun(dirStart, dirCount);
    for (uint64_t s = fatStart; s < fatStart + fatCount; ++s)
        table[size_t(s)] = kFatSect;
    for (uint64_t s = difatStart; s < difatStart + difatCount; ++s)
        table[size_t(s)] = kDifSect;

    // Header.
    RecordBuffer h(512);
    h.Bytes(0, kSignature, 8);
    h.U16(0x18, 0x003E);
    h.U16(0x1A, 3);
    h.U16(0x1C, 0xFFFE);
    h.U16(0x1E, 9);
    h.U16(0x20, 6);
    h.U32(0x2C, uint32_t(fatCount));
    h.U32(0x30, uint32_t(dirStart));
    h.U32(0x38, kMiniCutoff);
    h.U32(0x3C, miniFatCount ? uint32_t(miniFatStart) : kEndOfChain);
    h.U32(0x40, uint32_t(miniFatCount));
    h.U32(0x44, difatCount ? uint32_t(difatStart) : kEndOfChain);
    h.U32(0x48, uint32_t(difatCount));
    for (uint32_t i = 0; i < kHeaderDifat; ++i)
        h.U32(0x4C + 4 * i, i < fatCount ? uint32_t(fatStart + i) : kFreeSect);

    SectorWriter w(out, ss);
    w.Put(h.data(), h.size());

    // Big streams, copied from the old file a piece at a time.
    std::vector<uint8_t> chunk;
    std::vector<uint8_t> mini(size_t(containerCount) * ss, 0);
    std::vector<uint32_t> miniTable(size_t(miniFatCount) * perSector, kFreeSect);
    // Goes through the entries in the order used for the layout, so big streams land at the
    // sectors noted in start. Small ones are gathered in mini and written after the last big one.
    for (size_t i = 1; i < entries.size(); ++i) {
        Node* n = entries[i];
        if (n->storage || sizes[i] == 0)
            continue;
        bool big = sizes[i] >= kMiniCutoff;
        if (big) {
            if (n->data) {
                w.Put(n->data->data(), n->data->size());
            } else {
                const ByteSource& src = Source(*n);
                chunk.resize(1 << 16);
                // Untouched streams pass through a 64 KB buffer, so a large one is not loaded
                // whole. 100000 bytes are copied as 65536 and 34464.
                for (uint64_t off = 0; off < sizes[i]; off += chunk.size()) {
                    size_t take = size_t(std::min<uint64_t>(chunk.size(), sizes[i] - off));
                    src.ReadAt(off, chunk.data(), take);
                    w.Put(chunk.data(), take);
                }
            }
            w.Pad();
        } else {
            uint8_t* dst = mini.data() + size_t(start[i]) * kMiniSectorSize;
            // A small stream is shorter than its last mini sector may be; the rest stays zero from
            // the vector's initial fill.
            if (n->data)
                std::memcpy(dst, n->data->data(), n->data->size());
            else
                Source(*n).ReadAt(0, dst, size_t(sizes[i]));
            uint64_t count = (sizes[i] + kMiniSectorSize - 1) / kMiniSectorSize;
            for (uint64_t s = start[i]; s < start[i] + count; ++s)
                miniTable[size_t(s)] = s + 1 == start[i] + count ? kEndOfChain : uint32_t(s + 1);
        }
    }
    w.Put(mini.data(), mini.size());
    RecordBuffer mt(miniTable.size() * 4);
    for (size_t i = 0; i < miniTable.size(); ++i)
        mt.U32(4 * i, miniTable[i]);
    w.Put(mt.data(), mt.size());

    // Directory.
    RecordBuffer dir(size_t(dirCount) * ss);
    // Covers the unused slots of the last directory sector too, as their links must say "none"
    // rather than 0, which is the root. Five entries fill 640 bytes, so 2 sectors with 8 slots are
    // written.
    for (size_t i = 0; i < dirCount * ss / kDirEntrySize; ++i) {
        size_t off = i * kDirEntrySize;
        dir.U32(off + 68, kNoStream);
        dir.U32(off + 72, kNoStream);
        dir.U32(off + 76, kNoStream);
        if (i >= entries.size())
            continue;
        Node* n = entries[i];
        QString name = n->name.left(qsizetype(kMaxNameUnits));
        dir.Utf16z(off, name, 32);
        dir.U16(off + 64, uint16_t((name.size() + 1) * 2));
        dir.U8(off + 66, i == 0 ? 5 : n->storage ? 1 : 2);
        // The colour byte is 0 for red and 1 for black.
        dir.U8(off + 67, links[i].red ? 0 : 1);
        dir.U32(off + 68, links[i].left);
        dir.U32(off + 72, links[i].right);
        dir.U32(off + 76, childOf[i]);
        dir.Bytes(off + 80, n->clsid.data(), 16);
        dir.U32(off + 96, n->stateBits);
        if (i == 0) {
            dir.U32(off + 116, containerCount ? uint32_t(containerStart) : kEndOfChain);
            // The root entry carries the small-stream container, so its size is that of the mini
            // sectors, not of any stream.
            dir.U32(off + 120, uint32_t(miniBytes));
        } else if (!n->storage) {
            dir.U32(off + 116, start[i]);
            dir.U32(off + 120, uint32_t(sizes[i]));
        } else {
            dir.U32(off + 116, 0);
        }
    }
    w.Put(dir.data(), dir.size());

    // FAT, then the DIFAT sectors that list the FAT sectors past the header's 109.
    RecordBuffer ft(table.size() * 4);
    for (size_t i = 0; i < table.size(); ++i)
        ft.U32(4 * i, table[i]);
    w.Put(ft.data(), ft.size());
    RecordBuffer df(size_t(difatCount) * ss);
    for (uint64_t k = 0; k < difatCount; ++k) {
        size_t base = size_t(k) * ss;
        for (uint32_t j = 0; j + 1 < perSector; ++j) {
            // Position in the list of all FAT sectors: DIFAT sector 0 starts with number 109,
            // sector 1 with 236.
            uint64_t fatIndex = kHeaderDifat + k * (perSector - 1) + j;
            df.U32(base + 4 * j, fatIndex < fatCount ? uint32_t(fatStart + fatIndex) : kFreeSect);
        }
        df.U32(base + 4 * (perSector - 1), k + 1 < difatCount ? uint32_t(difatStart + k + 1) : kEndOfChain);
    }
    w.Put(df.data(), df.size());
    w.Finish();
}

namespace {

// Writes to a file descriptor; every failure is a FileException.
class FdFile : public File {
public:
    FdFile(int fd, QString path) : m_fd(fd), m_path(std::move(path)) {}
    size_t Read(void*, size_t) override { return 0; }
    void Write(const void* buf, size_t n) override
    {
        auto* p = static_cast<const uint8_t*>(buf);
        while (n) {
            ssize_t put = ::write(m_fd, p, n);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                throw StorageException(errno == ENOSPC ? FileException::Cause::DiskFull : FileException::Cause::HardIO,
                                       m_path, std::strerror(errno));
            p += put;
            n -= size_t(put);
            m_pos += uint64_t(put);
        }
    }
    uint64_t Seek(int64_t, SeekFrom) override { return m_pos; }
    uint64_t GetPosition() const override { return m_pos; }
    uint64_t GetLength() const override { return m_pos; }
    void SetLength(uint64_t) override {}

private:
    int m_fd;
    QString m_path;
    uint64_t m_pos = 0;
};

FileException::Cause CauseOfErrno(int e)
{
    switch (e) {
    case ENOENT:
    case ENOTDIR:
        return FileException::Cause::FileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return FileException::Cause::AccessDenied;
    case ENOSPC:
        return FileException::Cause::DiskFull;
    case EMFILE:
    case ENFILE:
        return FileException::Cause::TooManyOpenFiles;
    default:
        return FileException::Cause::HardIO;
    }
}

} // namespace

// Puts the new image in place in one step: write a temporary file, sync it, then rename it over
// the target. A failure before the rename removes the temporary file and leaves the old one as it
// was. The old file's bytes stay readable through the descriptor Open took, which Serialize needs
// for untouched streams.
void Doc::CommitToDisk()
{
    QFileInfo info(path);
    // Through a symbolic link the file it points at is replaced (the temporary file goes beside
    // it), and the link stays a link.
    if (info.isSymLink()) {
        const QString resolved = info.canonicalFilePath();
        // canonicalFilePath is empty when the link's target does not exist; the target's plain
        // path then serves, and the file is created there.
        info = QFileInfo(resolved.isEmpty() ? info.symLinkTarget() : resolved);
    }
    QByteArray target = QFile::encodeName(info.absoluteFilePath());
    QByteArray dirName = QFile::encodeName(info.absolutePath());
    struct stat st {};
    bool existed = ::stat(target.constData(), &st) == 0;

    // A fresh temporary name beside the target, so the rename stays on one file system.
    std::random_device rd;
    QByteArray tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = dirName + "/." + QFile::encodeName(info.fileName()) + ".tmp" + QByteArray::number(quint64(rd()), 16);
        // O_EXCL refuses a name that is already taken, and the loop then tries another. Any other
        // error ends the attempts.
        fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        throw StorageException(CauseOfErrno(errno), path, std::string("cannot create a temporary file: ") + std::strerror(errno));
    try {
        // The rename brings the new file's mode along, so an existing file's permission bits are
        // copied first. A new file keeps 0666 less the process's umask.
        if (existed)
            ::fchmod(fd, st.st_mode & 07777);
        FdFile out(fd, path);
        Serialize(out);
        // The data must reach the disk before the rename does; otherwise a crash could leave the
        // name on a file with missing content.
        if (::fsync(fd) != 0)
            throw StorageException(CauseOfErrno(errno), path, std::string("sync failed: ") + std::strerror(errno));
        // Runs with the temporary file complete and the target untouched. If the hook throws, the
        // catch below cleans up as for a failed write.
        if (commitHook)
            commitHook();
    } catch (...) {
        ::close(fd);
        ::unlink(tmp.constData());
        throw;
    }
    if (::close(fd) != 0) {
        ::unlink(tmp.constData());
        throw StorageException(CauseOfErrno(errno), path, std::string("close failed: ") + std::strerror(errno));
    }
    if (::rename(tmp.constData(), target.constData()) != 0) {
        // Kept at once, because the unlink that follows may change errno.
        int e = errno;
        ::unlink(tmp.constData());
        throw StorageException(CauseOfErrno(e), path, std::string("cannot replace the file: ") + std::strerror(e));
    }
    // Make the rename itself durable.
    int dfd = ::open(dirName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place here, so a directory that cannot be opened or synced is not
    // reported as a failed commit.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

} // namespace cfb

using cfb::Doc;
using cfb::Node;

// ---- Stream

Stream::Stream(std::shared_ptr<Doc> doc, std::shared_ptr<Node> node) : m_doc(std::move(doc)), m_node(std::move(node)) {}
Stream::~Stream() = default;

void Stream::CheckAlive() const
{
    if (m_node->removed)
        throw StorageException(FileException::Cause::Generic, m_doc->path, "the stream was removed");
}

size_t Stream::Read(void* buf, size_t n)
{
    CheckAlive();
    uint64_t len = GetLength();
    // A position at or past the end reads 0 bytes and is no error; a read that crosses the end is
    // shortened.
    if (m_pos >= len || n == 0)
        return 0;
    n = size_t(std::min<uint64_t>(n, len - m_pos));
    if (m_node->data)
        std::memcpy(buf, m_node->data->data() + m_pos, n);
    else
        m_doc->Source(*m_node).ReadAt(m_pos, static_cast<uint8_t*>(buf), n);
    m_pos += n;
    return n;
}

void Stream::Write(const void* buf, size_t n)
{
    CheckAlive();
    if (!m_doc->writable)
        throw StorageException(FileException::Cause::AccessDenied, m_doc->path, "the file is open for reading");
    if (!n)
        return;
    // Tests the end position against the 32-bit limit without adding first. It comes before
    // Materialize, so a refused write leaves the stream unchanged.
    if (m_pos > 0xFFFFFFFFull || n > 0xFFFFFFFFull - m_pos)
        throw StorageException(FileException::Cause::DiskFull, m_doc->path, "stream too large");
    m_doc->Materialize(*m_node);
    auto& d = *m_node->data;
    // Filling with zeros covers a gap left by seeking past the end: length 10, position 20 and 5
    // bytes written give 25 bytes, of which 10 to 19 are zero.
    if (d.size() < m_pos + n)
        d.resize(size_t(m_pos + n), 0);
    std::memcpy(d.data() + m_pos, buf, n);
    m_pos += n;
    m_node->size = d.size();
}

uint64_t Stream::Seek(int64_t off, SeekFrom from)
{
    int64_t base = from == SeekFrom::Begin ? 0 : from == SeekFrom::Current ? int64_t(m_pos) : int64_t(GetLength());
    // Seeking past the end is allowed and does not lengthen the stream; a later write does.
    if (base + off < 0)
        throw StorageException(FileException::Cause::BadSeek, m_doc->path, "seek before the start");
    m_pos = uint64_t(base + off);
    return m_pos;
}

uint64_t Stream::GetLength() const { return m_node->data ? m_node->data->size() : m_node->size; }

void Stream::SetLength(uint64_t len)
{
    CheckAlive();
    if (!m_doc->writable)
        throw StorageException(FileException::Cause::AccessDenied, m_doc->path, "the file is open for reading");
    if (len > 0xFFFFFFFFull)
        throw StorageException(FileException::Cause::DiskFull, m_doc->path, "stream too large");
    // The position is left alone, so after a cut it may lie past the end, where Read gives 0.
    // Added bytes are zero.
    m_doc->Materialize(*m_node);
    m_node->data->resize(size_t(len), 0);
    m_node->size = len;
}

QString Stream::GetFilePath() const { return m_doc->path; }
QString Stream::GetName() const { return m_node->name; }

// ---- Storage

Storage::Storage(std::shared_ptr<Doc> doc, std::shared_ptr<Node> node) : m_doc(std::move(doc)), m_node(std::move(node)) {}
Storage::~Storage() = default;

void Storage::CheckAlive() const
{
    if (m_node->removed)
        throw StorageException(FileException::Cause::Generic, m_doc->path, "the storage was removed");
}

void Storage::CheckWritable() const
{
    CheckAlive();
    if (!m_doc->writable)
        throw StorageException(FileException::Cause::AccessDenied, m_doc->path, "the file is open for reading");
}

namespace {

std::vector<std::shared_ptr<Node>>::iterator FindChild(Node& parent, const QString& name)
{
    return std::find_if(parent.children.begin(), parent.children.end(),
                        [&](const auto& c) { return cfb::CompareNames(c->name, name) == 0; });
}

// Finds a child of the wanted kind. A missing name is FileNotFound, while a stream asked for as a
// storage, or the reverse, is AccessDenied, so callers can tell the two apart.
std::shared_ptr<Node> Lookup(Doc& doc, Node& parent, const QString& name, bool storage)
{
    auto it = FindChild(parent, name);
    if (it == parent.children.end())
        throw StorageException(FileException::Cause::FileNotFound, name, "no element of that name");
    if ((*it)->storage != storage)
        throw StorageException(FileException::Cause::AccessDenied, name, "element is of the other kind");
    return *it;
}

// Creates an element and discards one of the same name, whatever its kind and with all it
// contains. Handles into the old one throw from then on. The name is checked first, so a bad name
// removes nothing.
std::shared_ptr<Node> Replace(Node& parent, const QString& name, bool storage)
{
    cfb::CheckName(name);
    auto it = FindChild(parent, name);
    if (it != parent.children.end()) {
        cfb::MarkRemoved(**it);
        parent.children.erase(it);
    }
    auto n = std::make_shared<Node>();
    n->name = name;
    n->storage = storage;
    n->parent = &parent;
    if (!storage)
        n->data = std::make_unique<std::vector<uint8_t>>();
    parent.children.push_back(n);
    return n;
}

} // namespace

std::unique_ptr<Stream> Storage::CreateStream(const QString& name)
{
    CheckWritable();
    return std::unique_ptr<Stream>(new Stream(m_doc, Replace(*m_node, name, false)));
}

std::unique_ptr<Stream> Storage::OpenStream(const QString& name)
{
    CheckAlive();
    return std::unique_ptr<Stream>(new Stream(m_doc, Lookup(*m_doc, *m_node, name, false)));
}

std::unique_ptr<Storage> Storage::CreateStorage(const QString& name)
{
    CheckWritable();
    return std::unique_ptr<Storage>(new Storage(m_doc, Replace(*m_node, name, true)));
}

std::unique_ptr<Storage> Storage::OpenStorage(const QString& name)
{
    CheckAlive();
    return std::unique_ptr<Storage>(new Storage(m_doc, Lookup(*m_doc, *m_node, name, true)));
}

bool Storage::Exists(const QString& name) const
{
    CheckAlive();
    return FindChild(*m_node, name) != m_node->children.end();
}

std::vector<ElementInfo> Storage::Elements() const
{
    CheckAlive();
    std::vector<Node*> kids;
    for (auto& c : m_node->children)
        kids.push_back(c.get());
    // Sorted on every call, since new children are appended and a rename leaves the element where
    // it was.
    std::stable_sort(kids.begin(), kids.end(), [](Node* a, Node* b) { return cfb::CompareNames(a->name, b->name) < 0; });
    std::vector<ElementInfo> out;
    for (Node* k : kids) {
        ElementInfo e;
        e.name = k->name;
        e.type = k->storage ? ElementType::Storage : ElementType::Stream;
        e.size = k->storage ? 0 : k->data ? k->data->size() : k->size;
        e.classId = k->clsid;
        out.push_back(std::move(e));
    }
    return out;
}

void Storage::DestroyElement(const QString& name)
{
    CheckWritable();
    auto it = FindChild(*m_node, name);
    if (it == m_node->children.end())
        throw StorageException(FileException::Cause::FileNotFound, name, "no element of that name");
    cfb::MarkRemoved(**it);
    m_node->children.erase(it);
}

void Storage::RenameElement(const QString& oldName, const QString& newName)
{
    CheckWritable();
    cfb::CheckName(newName);
    auto it = FindChild(*m_node, oldName);
    if (it == m_node->children.end())
        throw StorageException(FileException::Cause::FileNotFound, oldName, "no element of that name");
    auto other = FindChild(*m_node, newName);
    // Finding the element itself is allowed, so "abc" can be renamed to "ABC", which compare as
    // equal.
    if (other != m_node->children.end() && other != it)
        throw StorageException(FileException::Cause::AccessDenied, newName, "an element of that name exists");
    (*it)->name = newName;
}

ClassId Storage::GetClass() const
{
    CheckAlive();
    return m_node->clsid;
}

void Storage::SetClass(const ClassId& id)
{
    CheckWritable();
    m_node->clsid = id;
}

QString Storage::GetName() const { return m_node->name; }
bool Storage::IsRoot() const { return m_node == m_doc->root; }

void Storage::Commit()
{
    CheckAlive();
    // Only the root writes. On a nested storage, or a file opened for reading, this does nothing
    // and reports nothing; changes in nested storages are saved when the root commits.
    if (IsRoot() && m_doc->writable) {
        if (m_doc->memory) {
            MemFile out(1 << 16);
            m_doc->Serialize(out);
            m_doc->memBytes = out.Bytes();
        } else
            m_doc->CommitToDisk();
    }
}

// ---- CompoundFile

CompoundFile::CompoundFile(std::shared_ptr<Doc> doc) : m_doc(std::move(doc)) {}
CompoundFile::~CompoundFile() = default;

std::unique_ptr<CompoundFile> CompoundFile::Create(const QString& path)
{
    auto doc = std::make_shared<Doc>();
    doc->path = path;
    doc->writable = true;
    doc->root = cfb::NewRoot();
    std::unique_ptr<CompoundFile> cf(new CompoundFile(doc));
    // Writes the empty file right away, so a path that cannot be written fails here, and a file
    // already at that path is replaced.
    cf->Commit();
    return cf;
}

std::unique_ptr<CompoundFile> CompoundFile::Open(const QString& path, Access access)
{
    QByteArray name = QFile::encodeName(path);
    // Opened for reading even when writing was asked for, since changes go to a new file at
    // commit. Write permission is merely checked below.
    int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw StorageException(cfb::CauseOfErrno(errno), path, std::strerror(errno));
    auto src = std::make_shared<cfb::FdSource>();
    src->fd = fd;
    src->path = path;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw StorageException(FileException::Cause::InvalidFile, path, "not a regular file");
    src->size = uint64_t(st.st_size);
    if (access == Access::ReadWrite && ::access(name.constData(), W_OK) != 0)
        throw StorageException(FileException::Cause::AccessDenied, path, "the file is read-only");
    auto doc = std::make_shared<Doc>();
    doc->path = path;
    doc->writable = access == Access::ReadWrite;
    doc->file = src;
    doc->Load();
    return std::unique_ptr<CompoundFile>(new CompoundFile(doc));
}

std::unique_ptr<CompoundFile> CompoundFile::OpenMemory(std::vector<uint8_t> bytes)
{
    auto doc = std::make_shared<Doc>();
    doc->memory = true;
    doc->writable = true;
    // A separate copy from the one the source reads. Commit replaces memBytes, while untouched
    // streams go on reading the bytes they were loaded from.
    doc->memBytes = bytes;
    doc->file = std::make_shared<cfb::MemSource>(std::move(bytes));
    doc->Load();
    return std::unique_ptr<CompoundFile>(new CompoundFile(doc));
}

std::unique_ptr<CompoundFile> CompoundFile::CreateInMemory()
{
    auto doc = std::make_shared<Doc>();
    doc->memory = true;
    doc->writable = true;
    doc->root = cfb::NewRoot();
    std::unique_ptr<CompoundFile> cf(new CompoundFile(doc));
    cf->Commit();
    return cf;
}

bool CompoundFile::HasSignature(const uint8_t* data, size_t size)
{
    return size >= 8 && std::memcmp(data, cfb::kSignature, 8) == 0;
}

// Compares the first eight bytes and nothing more, so a damaged file can pass here and still be
// refused by Open. A file that is too short or cannot be opened gives false.
bool CompoundFile::IsCompoundFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray head = f.read(8);
    return HasSignature(reinterpret_cast<const uint8_t*>(head.constData()), size_t(head.size()));
}

// Each call makes a new handle on the same root node.
std::unique_ptr<Storage> CompoundFile::Root() { return std::unique_ptr<Storage>(new Storage(m_doc, m_doc->root)); }

void CompoundFile::Commit() { Root()->Commit(); }

// Serializes the tree as it stands, uncommitted changes included, and leaves MemoryBytes at the
// last commit.
std::vector<uint8_t> CompoundFile::ToBytes() const
{
    MemFile out(1 << 16);
    m_doc->Serialize(out);
    return out.Bytes();
}

// The bytes of the last commit, or those given to OpenMemory before any. The next commit changes
// them under the reference.
const std::vector<uint8_t>& CompoundFile::MemoryBytes() const { return m_doc->memBytes; }
QString CompoundFile::GetPath() const { return m_doc->path; }
void CompoundFile::SetCommitHookForTest(std::function<void()> hook) { m_doc->commitHook = std::move(hook); }

} // namespace fw
