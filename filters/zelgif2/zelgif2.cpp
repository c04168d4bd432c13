// zelgif2: the outside GIF library of the image engine's table, standing in through Qt's GIF
// reader. Gives the first image; when the callback record asks for frames, an animated file's
// further images come back as a frame list with the first image's delay. There is no GIF writer.
#include <cstdlib>
#include <vector>

#include "qtcodec.h"

using namespace filterkit;

namespace {

constexpr size_t kMaxFrames = 4096;
// Qt's reader paints every image onto a picture of the whole logical screen, 32 bits a pixel. An
// LZW code of 12 bits stands for at most 4,096 pixels, so a file that holds less than a byte for
// every 4,096 pixels of its screen is a damaged or hostile one.
constexpr uint64_t kScreenBytesPerCodedByte = 4096 * 4;
// What an animation may hold at once: every frame kept so far, the reader's screen and its copy
// for restoring, and the frame being converted. Frames beyond it are not read (the animation
// plays the ones before); the first image is bounded by the file instead.
constexpr uint64_t kMaxAnimationBytes = 160ull << 20;

// The transparent colour of an indexed picture (its first fully transparent table entry) as a
// COLORREF, or -1.
int32_t TransparentColour(const QImage& image)
{
    if (image.format() != QImage::Format_Indexed8)
        return -1;
    for (QRgb c : image.colorTable())
        if (qAlpha(c) == 0)
            return int32_t(uint32_t(qRed(c)) | (uint32_t(qGreen(c)) << 8) | (uint32_t(qBlue(c)) << 16));
    return -1;
}

struct Frame {
    HGLOBALMEM image;
    int width, height, delay;
    int32_t transparent;
};

// Head, then one record per frame; the block takes the frames' handles.
HGLOBALMEM MakeFrameList(const std::vector<Frame>& frames, uint8_t background)
{
    HGLOBALMEM block = GlobalMemAlloc(kGmemZeroInit, kFrameListHeadSize + kFrameRecordSize * frames.size());
    if (!block)
        return nullptr;
    auto* p = static_cast<uint8_t*>(GlobalMemLock(block));
    PutLe32(p, kFrameListMagic);
    PutLe32(p + 4, uint32_t(frames.size()));
    PutLe32(p + 12, background);
    for (size_t i = 0; i < frames.size(); ++i) {
        uint8_t* r = p + kFrameListHeadSize + kFrameRecordSize * i;
        PutLe32(r + 8, uint32_t(frames[i].width));
        PutLe32(r + 12, uint32_t(frames[i].height));
        PutLe32(r + 16, uint32_t(frames[i].delay));
        PutLe32(r + 20, uint32_t(frames[i].transparent));
        const uint64_t handle = reinterpret_cast<uintptr_t>(frames[i].image);
        PutLe32(r + kFrameHandleOffset, uint32_t(handle));
        PutLe32(r + kFrameHandleOffset + 4, uint32_t(handle >> 32));
    }
    GlobalMemUnlock(block);
    return block;
}

HGLOBALMEM Decode(const QByteArray& bytes, tagIMAGECALLBACK* callback)
{
    if (bytes.size() < 13 || !bytes.startsWith("GIF8"))
        return nullptr;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    if (!qtcodec::SizeAcceptable(reader))
        return nullptr;
    // The reader answers the first image's size; it paints onto the logical screen, which the
    // header gives.
    const auto* head = reinterpret_cast<const uint8_t*>(bytes.constData());
    const QSize first = reader.size();
    const uint64_t screenBytes = uint64_t(std::max<int>(Le16(head + 6), first.width())) *
                                 uint64_t(std::max<int>(Le16(head + 8), first.height())) * 4;
    if (!FileCanHold(screenBytes, uint64_t(bytes.size()), kScreenBytesPerCodedByte))
        return nullptr;
    HGLOBALMEM image = nullptr;
    {
        // Let go of before the next frame is read, so the reader paints it without a copy.
        const QImage firstImage = reader.read();
        image = qtcodec::ImageToDib(firstImage);
        if (!image || !callback)
            return image;
        callback->transparentColor = TransparentColour(firstImage);
    }
    if (!callback->requestFrames || reader.imageCount() < 2)
        return image;
    const int pause = std::max(0, reader.nextImageDelay()) / 10;
    std::vector<Frame> frames;
    uint64_t held = GlobalMemSize(image);
    while (frames.size() < kMaxFrames && reader.canRead()) {
        if (held + 2 * screenBytes + GlobalMemSize(image) > kMaxAnimationBytes)
            break;
        const int delay = std::max(0, reader.nextImageDelay()) / 10;
        const QImage frame = reader.read();
        HGLOBALMEM h = frame.isNull() ? nullptr : qtcodec::ImageToDib(frame);
        if (!h)
            break;
        held += GlobalMemSize(h);
        frames.push_back({h, frame.width(), frame.height(), delay, TransparentColour(frame)});
    }
    HGLOBALMEM list = frames.empty() ? nullptr : MakeFrameList(frames, uint8_t(bytes[11]));
    if (!list) {
        for (const Frame& f : frames)
            GlobalMemFree(f.image);
        return image;
    }
    callback->pause = pause;
    callback->frames = list;
    return image;
}

HGLOBALMEM LoadImageFile(const char16_t* path, tagIMAGECALLBACK* cb) { return Decode(qtcodec::ReadPath(path), cb); }
HGLOBALMEM LoadImageAtOffset(int fd, int64_t offset, tagIMAGECALLBACK* cb) { return Decode(qtcodec::ReadFrom(fd, offset), cb); }
HGLOBALMEM LoadImageMemory(HGLOBALMEM bytes, tagIMAGECALLBACK* cb) { return Decode(qtcodec::ReadBlock(bytes), cb); }

int GetFilterExtensions(char* buffer) { return CopyText(buffer, ".gif"); }
int GetFilterDescription(char* buffer) { return CopyText(buffer, "GIF format"); }

} // namespace

ImageFilterTable* RegisterImageFilter()
{
    return NewTable<LoadImageFile, nullptr, LoadImageAtOffset, OptionZero, GetFilterExtensions, GetFilterDescription, LoadImageMemory>();
}
