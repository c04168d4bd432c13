/*
 * Turns RIFF/WAVE bytes into a format and a view of the samples, and hands both to output
 * callbacks shared by the whole program. A play request goes through ReadWaveImage first, and an
 * image that fails its checks is dropped before the play callback. The callbacks must be set
 * before the device count is first asked for, because that answer is kept.
 */
#include "present/showsound.h"

#include <algorithm>

namespace {

uint32_t U32(std::span<const uint8_t> b, size_t off)
{
    return uint32_t(b[off]) | uint32_t(b[off + 1]) << 8 | uint32_t(b[off + 2]) << 16 | uint32_t(b[off + 3]) << 24;
}
uint16_t U16(std::span<const uint8_t> b, size_t off) { return uint16_t(b[off] | b[off + 1] << 8); }

} // namespace

bool ReadWaveImage(std::span<const uint8_t> bytes, WaveImage* out)
{
    if (bytes.size() < 12 || U32(bytes, 0) != 0x46464952u /* RIFF */ || U32(bytes, 8) != 0x45564157u /* WAVE */)
        return false;
    // The RIFF size may claim more than is there: only the bytes present count.
    const size_t end = std::min(bytes.size(), size_t(U32(bytes, 4)) + 8);
    bool haveFormat = false, haveData = false;
    WaveImage w;
    for (size_t off = 12; off + 8 <= end;) {
        const uint32_t id = U32(bytes, off);
        const size_t size = U32(bytes, off + 4);
        const size_t body = off + 8;
        const size_t avail = std::min(size, end - body);
        if (id == 0x20746D66u /* "fmt " */) {
            if (avail < 16)
                return false;
            const uint16_t format = U16(bytes, body);
            w.channels = U16(bytes, body + 2);
            w.sampleRate = U32(bytes, body + 4);
            w.bitsPerSample = U16(bytes, body + 14);
            if (format != 1 || (w.channels != 1 && w.channels != 2) ||
                (w.bitsPerSample != 8 && w.bitsPerSample != 16) || w.sampleRate == 0 || w.sampleRate > 384000)
                return false;
            haveFormat = true;
        } else if (id == 0x61746164u /* "data" */) {
            // The span points into the caller's bytes without copying, so they must outlive it.
            w.samples = bytes.subspan(body, avail);
            haveData = true;
        }
        if (size > end - body)
            break;
        // Chunk bodies are padded to even length: a 5-byte body at 20 puts the next header at 26.
        off = body + size + (size & 1);
    }
    if (!haveFormat || !haveData)
        return false;
    // Only whole frames stay: 16-bit stereo has 4-byte frames, so 10 bytes become 8.
    const size_t frame = size_t(w.channels) * (w.bitsPerSample / 8);
    w.samples = w.samples.first(w.samples.size() / frame * frame);
    *out = w;
    return true;
}

TCSoundOutput& SoundOutput()
{
    static TCSoundOutput output;
    return output;
}

int WaveOutDeviceCount()
{
    static const int count = SoundOutput().deviceCount ? SoundOutput().deviceCount() : 0;
    return count;
}

bool PlayWaveFromMemory(const std::vector<uint8_t>* data, unsigned flags)
{
    TCSoundOutput& out = SoundOutput();
    // Purge is tested first, so it needs no data and wins over kSoundMemory.
    if (flags & kSoundPurge) {
        if (out.stop)
            out.stop();
        return true;
    }
    if (!(flags & kSoundMemory) || !data || !out.play)
        return false;
    WaveImage w;
    if (!ReadWaveImage(*data, &w))
        return false;
    out.play(w);
    return true;
}
