// Sounds of the slide show: the wave images that pages and items carry, played from memory
// asynchronously, a new one stopping the one before. Only PCM wave files play; other encodings
// and damaged files play nothing, silently. The number of output devices is counted once.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// The format and samples of a RIFF/WAVE image, every chunk bounded by the bytes present.
struct WaveImage {
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 0;
    std::span<const uint8_t> samples;
};
// False for anything but uncompressed PCM with 8 or 16 bits per sample and 1 or 2 channels.
bool ReadWaveImage(std::span<const uint8_t> bytes, WaveImage* out);

enum : unsigned { kSoundAsync = 0x1, kSoundMemory = 0x4, kSoundPurge = 0x40 };

// Where sounds go: the platform's audio output. Null entries: no output.
struct TCSoundOutput {
    std::function<int()> deviceCount;
    std::function<void(const WaveImage&)> play; // asynchronous
    std::function<void()> stop;
};
TCSoundOutput& SoundOutput();

// Output devices, counted at the first call and kept.
int WaveOutDeviceCount();
// kSoundPurge stops what plays; kSoundMemory plays the wave image (asynchronously). False when
// nothing was played.
bool PlayWaveFromMemory(const std::vector<uint8_t>* data, unsigned flags);
