// zeljpg2: the outside JPEG library of the image engine's table, standing in through Qt's JPEG
// codec. Reads from a path, an open file at an offset or a memory block; writes at quality 90.
#include "qtcodec.h"

using namespace filterkit;

namespace {

constexpr int kQuality = 90;

HGLOBALMEM Decode(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return nullptr;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    if (!qtcodec::SizeAcceptable(reader))
        return nullptr;
    return qtcodec::ImageToDib(reader.read());
}

HGLOBALMEM LoadImageFile(const char16_t* path, tagIMAGECALLBACK*) { return Decode(qtcodec::ReadPath(path)); }
HGLOBALMEM LoadImageAtOffset(int fd, int64_t offset, tagIMAGECALLBACK*) { return Decode(qtcodec::ReadFrom(fd, offset)); }
HGLOBALMEM LoadImageMemory(HGLOBALMEM bytes, tagIMAGECALLBACK*) { return Decode(qtcodec::ReadBlock(bytes)); }

int SaveImageFile(const char16_t* path, HGLOBALMEM image, tagIMAGECALLBACK*)
{
    return SaveFileWith(path, image, [](int fd, const DibView& dib) {
        return qtcodec::WriteEncoded(fd, qtcodec::DibToImage(dib), "jpeg", kQuality);
    });
}

int GetFilterExtensions(char* buffer) { return CopyText(buffer, ".jpg.jpeg"); }
int GetFilterDescription(char* buffer) { return CopyText(buffer, "JPEG format"); }

} // namespace

ImageFilterTable* RegisterImageFilter()
{
    return NewTable<LoadImageFile, SaveImageFile, LoadImageAtOffset, OptionZero, GetFilterExtensions, GetFilterDescription, LoadImageMemory>();
}
