// The converters' image store operations on an XP image stack: adding a picture by name (shared
// with an item of the same name and the same bytes), finding, handing out and saving pictures,
// and the numbered presentation backgrounds. A picture handed out is a memory block: a packed DIB,
// or the 32-byte placeable header followed by the metafile's bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QRect>
#include <QString>

namespace dcmg {

class TCXpImgStack;

struct ConverterPicture {
    enum Kind { kPackedDib, kWindowsMetafile, kEnhancedMetafile };
    Kind kind = kPackedDib;
    std::vector<uint8_t> bytes; // the packed DIB, or the metafile's bits
};

// The window origin and extent a Windows metafile sets first, as a normalised rectangle; empty
// when the bits set neither.
QRect MetafileBounds(const uint8_t* bits, size_t length);

// The index (from 1) of the item holding the picture: an existing item of the same name is shared
// when it holds the same bytes or none yet; an empty name always makes a new item.
int AddPicture(TCXpImgStack& store, const QByteArray& name, const ConverterPicture* picture, bool embed);
// The first item of that name (byte for byte); none for an empty name.
int FindPicture(const TCXpImgStack& store, const QByteArray& name);
// The picture of the item with that index as a memory block; none for another kind of data.
std::optional<std::vector<uint8_t>> PictureAt(const TCXpImgStack& store, int index);
// Writes the item's picture data to a new file; 0 when there is no such item or no file.
int SavePictureAt(const TCXpImgStack& store, int index, const QString& path);
// Background picture number (0 is "back01.wmf") of the presentation-background folder; 0 for -1.
int LoadBackground(TCXpImgStack& store, int number);

} // namespace dcmg
