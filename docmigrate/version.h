// Version detection: the 37-byte signature at the start of a flat file or of the "Contents"
// stream of a compound file, and the marks of other programs' files.
#pragma once

#include <cstdint>
#include <memory>

#include <QString>

namespace fw {
class CompoundFile;
class Storage;
} // namespace fw

namespace dcmg {

inline constexpr int kSignatureLength = 37;
inline constexpr int kXpHeaderLength = 56;
inline constexpr uint32_t kTagDocumentRecord = 0x10000000;
inline constexpr uint32_t kTagAttachList = 0x11011100;
inline constexpr uint32_t kTagPageCount = 0x12000000;
inline constexpr uint32_t kXpDocumentRecordSize = 304;
inline constexpr uint32_t kDocFlagPassword = 0x400;

// The signature of a version code 3 to 10 (10: "9.01"), 37 bytes; null for other codes.
const uint8_t* Signature(int version);
// The current format's older signature (9.00), beside Signature(10)'s 9.01.
const uint8_t* Signature900();
// The "Contents" header of an XP (7.0) document: the 5.00 signature and the version words.
void MakeXpHeader(uint8_t header[kXpHeaderLength]);

// Whether n bytes (a file's first bytes, zeros behind a short file) read as text.
bool LooksLikeText(const uint8_t* bytes, int n);

// The file as a compound file, read-only; null when it is none or cannot be opened. Detection
// never writes into the user's file.
std::unique_ptr<fw::CompoundFile> OpenDocStorage(const QString& path);
// Whether the stream exists and holds at least one byte.
bool StreamHasData(fw::Storage& storage, const QString& name);
// How many of "PAGE0", "PAGE1", ... hold data, counting until the first that does not.
int CountPageStreams(fw::Storage& storage);
// Whether an XP document with an empty "Contents" can be repaired: its page streams, master page,
// attributes and anchored frames survive.
bool CanRebuildXpContents(fw::Storage& storage);
// Writes a new "Contents" for such a document (header, document record, no attachments, one
// master page and the body pages found); the caller commits. False when no page stream exists
// or the stream cannot be made.
bool RebuildXpContents(fw::Storage& storage);

} // namespace dcmg
