/*
 * Reads wave images from memory and plays one sound at a time through the default audio output.
 * PlaySound has ReadWaveImage check the bytes, stops the current sound, copies the samples and
 * starts a sink that reads the copy. The running sound lives in a single static slot until the
 * next one or a purge. The device count is cached after its first use, until a recount.
 */
#include "framework/sound/sound.h"

#include <algorithm>
#include <memory>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

namespace fw {

namespace {

uint32_t U32(std::span<const uint8_t> b, size_t off)
{
    return uint32_t(b[off]) | uint32_t(b[off + 1]) << 8 | uint32_t(b[off + 2]) << 16 | uint32_t(b[off + 3]) << 24;
}
uint16_t U16(std::span<const uint8_t> b, size_t off) { return uint16_t(b[off] | b[off + 1] << 8); }

int g_devices = -1;

// The sound playing now: its samples, the buffer over them and the sink.
struct Playing {
    // The order matters: members are destroyed last to first, so the sink goes before the buffer
    // it reads, and the buffer before its bytes.
    QByteArray samples;
    std::unique_ptr<QBuffer> buffer;
    std::unique_ptr<QAudioSink> sink;
};
std::unique_ptr<Playing>& Current()
{
    static std::unique_ptr<Playing> current;
    return current;
}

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
        if (id == 0x20746D66u /* "fmt " */ && !haveFormat) {
            if (avail < 16)
                return false;
            const uint16_t format = U16(bytes, body);
            w.channels = U16(bytes, body + 2);
            w.sampleRate = U32(bytes, body + 4);
            w.bitsPerSample = U16(bytes, body + 14);
            if (format != 1 || (w.channels != 1 && w.channels != 2) || (w.bitsPerSample != 8 && w.bitsPerSample != 16) ||
                w.sampleRate < 1000 || w.sampleRate > 384000)
                return false;
            haveFormat = true;
        } else if (id == 0x61746164u /* "data" */ && !haveData) {
            w.samples = bytes.subspan(body, avail);
            haveData = true;
        }
        // A chunk that claims more than is left is the last one; its present bytes were already
        // taken above.
        if (size > end - body)
            break;
        // Chunks are padded to even length: a size of 5 moves off by 8 + 5 + 1 = 14.
        off = body + size + (size & 1);
    }
    if (!haveFormat || !haveData)
        return false;
    const size_t frame = size_t(w.channels) * (w.bitsPerSample / 8);
    // Drops a partial last frame: 10 bytes of 16-bit stereo, at 4 per frame, become 8. The format
    // checks keep frame above zero.
    w.samples = w.samples.first(w.samples.size() / frame * frame);
    *out = w;
    return true;
}

int RecountWaveOutDevices()
{
    g_devices = int(QMediaDevices::audioOutputs().size());
    return g_devices;
}

int WaveOutDeviceCount() { return g_devices < 0 ? RecountWaveOutDevices() : g_devices; }

bool PlaySound(const std::vector<uint8_t>* data, unsigned flags)
{
    if (flags & SND_PURGE) {
        if (Current() && Current()->sink)
            Current()->sink->stop();
        Current().reset();
        return true;
    }
    if (!(flags & SND_MEMORY) || !data || WaveOutDeviceCount() == 0)
        return false;
    WaveImage w;
    if (!ReadWaveImage(*data, &w) || w.samples.empty())
        return false;
    // A new sound replaces the one playing.
    PlaySound(nullptr, SND_PURGE);
    QAudioFormat format;
    format.setSampleRate(int(w.sampleRate));
    format.setChannelCount(w.channels);
    format.setSampleFormat(w.bitsPerSample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    // The earlier sound is already stopped, so a failure from here on leaves silence.
    if (device.isNull() || !device.isFormatSupported(format))
        return false;
    auto playing = std::make_unique<Playing>();
    // w.samples points into the caller's bytes, which may be gone while the sink still plays, so
    // they are copied.
    playing->samples = QByteArray(reinterpret_cast<const char*>(w.samples.data()), qsizetype(w.samples.size()));
    playing->buffer = std::make_unique<QBuffer>(&playing->samples);
    playing->buffer->open(QIODevice::ReadOnly);
    playing->sink = std::make_unique<QAudioSink>(device, format);
    playing->sink->start(playing->buffer.get());
    if (playing->sink->error() != QAudio::NoError)
        return false;
    Current() = std::move(playing);
    return true;
}

bool IsSoundPlaying()
{
    // A sink that has run out of samples is idle rather than active, so a finished sound counts as
    // not playing although its slot is still filled.
    return Current() && Current()->sink && Current()->sink->state() == QAudio::ActiveState;
}

} // namespace fw
