// Sounds from memory, as the platform's PlaySound plays them: wave images (RIFF/WAVE) played
// asynchronously on the default output, a new sound stopping the one before, a purge stopping
// whatever plays. Only uncompressed PCM plays; other encodings and damaged files play nothing,
// silently. The number of output devices is counted once. Backed by Qt Multimedia; playback needs
// the application's event loop. User-interface thread only.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace fw {

// The format and samples of a RIFF/WAVE image, every chunk bounded by the bytes present.
struct WaveImage {
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 0;
    std::span<const uint8_t> samples;
};
// False for anything but PCM with 8 or 16 bits per sample and one or two channels.
bool ReadWaveImage(std::span<const uint8_t> bytes, WaveImage* out);

enum : unsigned { SND_ASYNC = 0x1, SND_MEMORY = 0x4, SND_PURGE = 0x40 };

// Output devices, counted at the first call and kept.
int WaveOutDeviceCount();
// Counts them again (a test that starts its own sound server).
int RecountWaveOutDevices();
// SND_PURGE stops what plays; SND_MEMORY plays the wave image. False when nothing was played.
bool PlaySound(const std::vector<uint8_t>* data, unsigned flags);
// Whether a sound is playing (started and not yet at its end or stopped).
bool IsSoundPlaying();

} // namespace fw
