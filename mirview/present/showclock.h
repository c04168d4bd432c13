// The one clock, random generator and pacing of the slide show's effects.
//
// Every effect step waits for the next tick of a 1/64 s clock, pauses 1 ms on fast processors or
// slows down while Ctrl is held; random effects draw from one seedable generator that the effects
// seed from the current time. Tests replace the clock, the sleep, the Ctrl query and the time
// (ScopedShowClock) so that frames are deterministic and nothing sleeps. User-interface thread.
#pragma once

#include <cstdint>
#include <functional>

#include <QRect>

struct TCShowClock {
    // Milliseconds advancing in steps of one tick (1/64 s).
    std::function<uint32_t()> tickCount;
    std::function<void(int ms)> sleep;
    std::function<bool()> ctrlDown;
    // Seconds for seeding (time(NULL)).
    std::function<uint32_t()> timeNow;
};
TCShowClock& ShowClock();
// The platform's own clock, sleep, keyboard and time.
TCShowClock DefaultShowClock();

// Replaces the show clock for a scope: ticks advance on every query, sleeps and Ctrl are counted
// and answered as told, the time is fixed. Restores the clock, the generator and the pacing flags.
class ScopedShowClock {
public:
    explicit ScopedShowClock(uint32_t fixedTime = 12345);
    ~ScopedShowClock();
    ScopedShowClock(const ScopedShowClock&) = delete;
    ScopedShowClock& operator=(const ScopedShowClock&) = delete;

    int sleeps = 0;       // 1 ms pauses
    int longSleeps = 0;   // Ctrl's slow motion pauses
    bool ctrl = false;
    uint32_t now = 0;

private:
    TCShowClock m_saved;
    uint32_t m_savedSeed;
    bool m_savedFast, m_savedMmx;
    QRect m_savedScreen;
};

// The run-time library's generator: rand() in 0..32767, srand(seed).
int ShowRand();
void ShowSrand(uint32_t seed);
uint32_t ShowRandState();
// Seeds with the current time, as the random effects do before they draw.
void ShowSeedWithTime();

// Waits until the tick count differs from start (a step lasts at least one tick); then, when Ctrl
// is held, pauses 200 ms.
void WaitNextTick(uint32_t start);
void SlowWhileCtrl();

// Pacing of item effects and flights: n != 0 sets the period and clears the counter; n = 0 counts
// a step and pauses 1 ms each period on a fast processor.
void PaceEveryN(int n);
// A 1 ms pause on a fast processor with MMX.
void PaceStep();
// The processor flags read once at start-up (family 6 or above; MMX). Tests may set them.
bool& ShowFastProcessor();
bool& ShowMmx();

// The show's monitor rectangle (0, 0, screen width, screen height), set by the show window.
QRect& ShowScreenRect();
