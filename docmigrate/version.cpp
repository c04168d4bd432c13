/*
 * Tells which program version wrote a file, how many pages it has and whether it is password
 * protected, from its first bytes or from the streams of a compound file. The exported functions
 * take a UTF-16 path and turn failures into codes, so no exception leaves them. Flat files are
 * matched against a signature table built on first use; compound files go through OpenDocStorage
 * to the same comparison on their "Contents" stream. Where that stream is empty but the pages
 * survive, detection reports the XP version, and RebuildXpContents can write a new stream into a
 * storage the caller provides.
 */
#include "version.h"

#include <QChar>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

#include "docmigrate.h"
#include "framework/archive.h"
#include "framework/codepage.h"
#include "framework/records.h"
#include "framework/storage/compoundfile.h"
#include "outside/docstore/docstore.h"

namespace dcmg {

namespace {

// These bounds size the signature table and index it together with kFormatNumbers; a new version
// code needs a new entry there as well.
constexpr int kFirstVersion = 3, kLastVersion = 10;
// Codes 3 to 10 in order, and 9.00 beside 9.01 for the current format.
const char* const kFormatNumbers[] = {"2.00", "3.00", "4.00", "4.50", "5.00", "6.00", "7.00", "9.01"};

struct SignatureTable {
    uint8_t sig[kLastVersion - kFirstVersion + 1][kSignatureLength];
    uint8_t sig900[kSignatureLength];
    SignatureTable()
    {
        // The text is 17 characters, a four-character number and 14 more, 35 in all; the two bytes
        // after it complete the 37. A number of another length would break the fixed copy.
        auto make = [](uint8_t* out, const char* number) {
            const QByteArray text = QByteArray("ORVANTA Zelmirth ") + number + " Document File";
            std::memcpy(out, text.constData(), 35);
            out[35] = 0x07;
            out[36] = 0x1A;
        };
        for (int v = kFirstVersion; v <= kLastVersion; ++v)
            make(sig[v - kFirstVersion], kFormatNumbers[v - kFirstVersion]);
        make(sig900, "9.00");
    }
};

const SignatureTable& Signatures()
{
    // Built at the first call and then shared; C++ makes the initialization of a local static
    // thread-safe.
    static const SignatureTable table;
    return table;
}

bool StartsWith(const uint8_t* bytes, const char* text)
{
    // No length is checked: the caller's buffer must hold at least as many bytes as the text has.
    return std::memcmp(bytes, text, std::strlen(text)) == 0;
}

// Every unit below 0x80 passes, control characters and zero included, so the zeros behind a short
// file do not count against it.
bool IsTextUnit(char16_t u) { return u < 0x80 || QChar(u).isLetterOrNumber(); }

} // namespace

const uint8_t* Signature(int version)
{
    if (version < kFirstVersion || version > kLastVersion)
        return nullptr;
    return Signatures().sig[version - kFirstVersion];
}

const uint8_t* Signature900() { return Signatures().sig900; }

// Writes all 56 bytes: the signature fills 0 to 36, the version words sit at 42 and 44, and the
// rest stays zero.
void MakeXpHeader(uint8_t header[kXpHeaderLength])
{
    std::memset(header, 0, kXpHeaderLength);
    std::memcpy(header, Signature(7), kSignatureLength);
    fw::PutU16(header + 42, 7);
    fw::PutU16(header + 44, 7);
}

bool LooksLikeText(const uint8_t* bytes, int n)
{
    // The bytes FF FE mark little-endian UTF-16. For 37 bytes the loop looks at (37 - 2) / 4 = 8
    // units.
    if (n >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        for (int i = 0; i < (n - 2) / 4; ++i)
            if (!IsTextUnit(char16_t(bytes[2 + 2 * i] | bytes[3 + 2 * i] << 8)))
                return false;
        return true;
    }
    const QString units = fw::AnsiToUnicode(QByteArrayView(reinterpret_cast<const char*>(bytes), n)).left(128);
    if (units.isEmpty())
        return false;
    return std::all_of(units.begin(), units.end(), [](QChar c) { return IsTextUnit(c.unicode()); });
}

std::unique_ptr<fw::CompoundFile> OpenDocStorage(const QString& path)
{
    // Both kinds of failure become null, so callers test one pointer; other exceptions pass
    // through.
    try {
        return fw::CompoundFile::Open(path, fw::CompoundFile::Access::Read);
    } catch (const fw::Exception&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool StreamHasData(fw::Storage& storage, const QString& name)
{
    // A stream that exists but cannot be opened counts as having no data.
    try {
        return storage.Exists(name) && storage.OpenStream(name)->GetLength() != 0;
    } catch (const fw::Exception&) {
        return false;
    }
}

int CountPageStreams(fw::Storage& storage)
{
    int n = 0;
    // A gap ends the count: with PAGE0, PAGE1 and PAGE3 the result is 2.
    while (StreamHasData(storage, QStringLiteral("PAGE%1").arg(n)))
        ++n;
    return n;
}

bool CanRebuildXpContents(fw::Storage& storage)
{
    for (const char* name : {"PAGE0", "MasterPAGE0", "Attribute", "Anchored Frame"})
        if (!StreamHasData(storage, QString::fromLatin1(name)))
            return false;
    return true;
}

bool RebuildXpContents(fw::Storage& storage)
{
    // Counted before "Contents" is created, so a storage without pages is left untouched.
    const int pages = CountPageStreams(storage);
    if (pages == 0)
        return false;
    std::unique_ptr<fw::Stream> stream;
    try {
        stream = storage.CreateStream(QStringLiteral("Contents"));
    } catch (const fw::Exception&) {
        return false;
    }
    // Declared after the stream, so it is destroyed first and does not outlive what it writes to.
    fw::Archive ar(stream.get(), fw::Archive::Store, 4096);
    uint8_t header[kXpHeaderLength];
    MakeXpHeader(header);
    ar.Write(header, sizeof header);
    // Makes one element of the given size, lets the caller fill its fixed part and writes it. The
    // calls below set the order in the stream: the document record comes right after the header,
    // where isPassWordFile looks for it.
    auto put = [&ar](uint32_t tag, uint32_t size, auto fill) {
        ElementPtr e = NewElement(tag, size);
        AllocElementParts(e.get());
        fill(e->fixed);
        TWriteElement(ar, e.get());
    };
    put(kTagDocumentRecord, kXpDocumentRecordSize, [](uint8_t* p) {
        fw::PutU32(p + 4, 32767);
        fw::PutU32(p + 12, 0xFFFFFFFF);
    });
    put(kTagAttachList, 4, [](uint8_t*) {});
    // Two elements share this tag and position tells them apart: first the single master page,
    // then the body pages.
    put(kTagPageCount, 4, [](uint8_t* p) { fw::PutU32(p, 1); });
    put(kTagPageCount, 4, [pages](uint8_t* p) { fw::PutU32(p, uint32_t(pages)); });
    // Closed explicitly, so buffered data reaches the stream before success is reported.
    ar.Close();
    return true;
}

} // namespace dcmg

using namespace dcmg;

// Returns 2 to 10 for a known version and -3 otherwise. Unless the first byte is zero, 37 bytes
// are read, so a shorter file must come in a padded buffer.
extern "C" int16_t GetHeaderVersion(const uint8_t* header)
{
    if (!header || header[0] == 0)
        return -3;
    char copy[kSignatureLength + 1] = {};
    std::memcpy(copy, header, kSignatureLength);
    // The extra zero in the copy ends the string. A zero inside the signature makes it shorter
    // than 37, which leaves the short mark for code 2 as the one possible match.
    const size_t length = std::strlen(copy);
    if (length < 4 && std::strcmp(copy, "XQZ") == 0)
        return 2;
    if (length < size_t(kSignatureLength))
        return -3;
    // The 9.00 signature is not in the per-version table; both it and 9.01 give code 10.
    if (std::memcmp(copy, Signatures().sig900, kSignatureLength) == 0)
        return 10;
    for (int v = kLastVersion; v >= kFirstVersion; --v)
        if (std::memcmp(copy, Signature(v), kSignatureLength) == 0)
            return int16_t(v);
    return -3;
}

namespace {

// The buffer must hold 37 zeroed bytes. Besides version codes it returns -6 for an unopenable
// storage, -5 for an unopenable "Contents", -3 for an unknown kind and -7 to -10 for other
// programs' files.
int16_t CompoundVersion(const QString& path, uint8_t* buffer)
{
    std::unique_ptr<fw::CompoundFile> file = OpenDocStorage(path);
    if (!file)
        return -6;
    std::unique_ptr<fw::Storage> root;
    try {
        root = file->Root();
    } catch (const fw::Exception&) {
        return -6;
    }
    const QString contents = QStringLiteral("Contents");
    // Only a storage without "Contents" is tested for the streams of other programs.
    if (!root->Exists(contents)) {
        if (StreamHasData(*root, QStringLiteral("WordDocument")))
            return -8;
        if (StreamHasData(*root, QStringLiteral("Workbook")))
            return -9;
        if (StreamHasData(*root, QStringLiteral("PowerPoint Document")))
            return -10;
        if (StreamHasData(*root, QStringLiteral("FileHeader")) && StreamHasData(*root, QStringLiteral("DocInfo")))
            return -7;
        return -3;
    }
    std::unique_ptr<fw::Stream> stream;
    try {
        stream = root->OpenStream(contents);
    } catch (const fw::Exception&) {
        return -5;
    }
    if (stream->GetLength() == 0) {
        // An XP document that lost its "Contents" while its pages survive: conversion rebuilds
        // the stream in its own copy; the user's file is never written here.
        return CanRebuildXpContents(*root) && CountPageStreams(*root) > 0 ? 7 : -3;
    }
    try {
        // After a failed read the buffer keeps its zeros where nothing arrived, so a cut signature
        // ends as -3.
        fw::Archive ar(stream.get(), fw::Archive::Load, 4096);
        ar.Read(buffer, kSignatureLength);
    } catch (const fw::Exception&) {
        // What was read stays.
    }
    return GetHeaderVersion(buffer);
}

} // namespace

extern "C" int16_t GetZelFileVersion(const char16_t* path16)
{
    try {
        if (!path16)
            return -4;
        const QString path = QString::fromUtf16(path16);
        const QFileInfo info(path);
        if (!info.exists())
            return -4;
        // Zeroed, because an empty or short file fills only part of it and the comparisons below
        // read on.
        uint8_t buffer[kSignatureLength] = {};
        if (fw::CompoundFile::IsCompoundFile(path) || info.isDir())
            return CompoundVersion(path, buffer);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        if (file.size() != 0 && file.read(reinterpret_cast<char*>(buffer), kSignatureLength) < 0)
            return -1;
        file.close();
        // Own signatures come first and the text test last, since the marks tested in between are
        // themselves readable text.
        if (const int16_t v = GetHeaderVersion(buffer); v != -3)
            return v;
        if (StartsWith(buffer, "HWP Document File"))
            return -7;
        if (StartsWith(buffer, "<!-- INCOPS") || StartsWith(buffer, "<!-- FasooSecure"))
            return -11;
        if (LooksLikeText(buffer, kSignatureLength))
            return -12;
        return -3;
    } catch (...) {
        return -1;
    }
}

extern "C" int16_t GetZelFilePageNum(const char16_t* path16)
{
    try {
        if (!path16)
            return 0;
        const QString path = QString::fromUtf16(path16);
        if (!fw::CompoundFile::IsCompoundFile(path)) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
                return 0;
            // The 4.50 document header follows the signature: first and last page numbers.
            const QByteArray head = file.read(kSignatureLength + 962);
            if (head.size() < kSignatureLength + 962
                || GetHeaderVersion(reinterpret_cast<const uint8_t*>(head.constData())) != 6)
                return 0;
            const auto* doc = reinterpret_cast<const uint8_t*>(head.constData()) + kSignatureLength;
            // Both ends count: first page 3 and last page 10 give 8. The 16-bit cast wraps the
            // difference before it becomes signed.
            return int16_t(uint16_t(fw::GetU16(doc + 272) - fw::GetU16(doc + 270) + 1));
        }
        std::unique_ptr<fw::CompoundFile> file = OpenDocStorage(path);
        if (!file)
            return 0;
        std::unique_ptr<fw::Storage> root = file->Root();
        uint8_t buffer[kSignatureLength] = {};
        if (!root->Exists(QStringLiteral("Contents")))
            return 0;
        std::unique_ptr<fw::Stream> stream = root->OpenStream(QStringLiteral("Contents"));
        // Of the compound files only version 7 gets a page count; others answer 0, the same as a
        // failure.
        if (stream->Read(buffer, kSignatureLength) != size_t(kSignatureLength) || GetHeaderVersion(buffer) != 7)
            return 0;
        return int16_t(CountPageStreams(*root));
    } catch (...) {
        return 0;
    }
}

// Returns 20 with a password, 0 without, -1 when the file is absent or cannot be opened, -3
// without "Contents" and -5 for what is not a readable XP document.
extern "C" int16_t isPassWordFile(const char16_t* path16)
{
    try {
        if (!path16)
            return -1;
        const QString path = QString::fromUtf16(path16);
        if (!QFileInfo::exists(path))
            return -1;
        // A flat file is no XP document: the same answer as a compound file of another kind.
        if (!fw::CompoundFile::IsCompoundFile(path))
            return -5;
        std::unique_ptr<fw::CompoundFile> file = OpenDocStorage(path);
        if (!file)
            return -1;
        std::unique_ptr<fw::Storage> root = file->Root();
        if (!root->Exists(QStringLiteral("Contents")))
            return -3;
        std::unique_ptr<fw::Stream> stream;
        try {
            stream = root->OpenStream(QStringLiteral("Contents"));
        } catch (const fw::Exception&) {
            return -5;
        }
        fw::Archive ar(stream.get(), fw::Archive::Load, 4096);
        uint8_t header[kXpHeaderLength] = {};
        if (ar.Read(header, sizeof header) != sizeof header)
            return -5;
        const int v = GetHeaderVersion(header);
        if (v != 7 && v != 8)
            return -5;
        // Created with size 0 and read at whatever size is stored, up to 65536. At least four
        // bytes must be there, because the flags are read from the first word.
        ElementPtr e = NewElement(kTagDocumentRecord, 0);
        if (!TReadElementAnySize(ar, e.get(), 1u << 16) || !e->fixed || e->fixedSize < 4)
            return -5;
        return (fw::GetU32(e->fixed) & kDocFlagPassword) ? 20 : 0;
    } catch (...) {
        return -5;
    }
}
