/*
 * Supplies the time, pauses and random numbers that the show's effects share. Callers reach the
 * clock through one replaceable set of functions, so a scoped object can swap in a deterministic
 * one and put the old one back. The seed, processor flags and step counter are plain globals
 * without locks, hence the single-thread rule.
 */
#include "present/showclock.h"

#include <chrono>
#include <ctime>
#include <thread>

#include <QElapsedTimer>
#include <QGuiApplication>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

uint32_t g_seed = 1;

struct CpuFlags {
    bool fast = false;
    bool mmx = false;
};

CpuFlags ReadCpuFlags()
{
    // On other processor families both flags stay false, so the pacing functions do not pause.
    CpuFlags f;
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        f.fast = ((eax >> 8) & 0xF) >= 6;
        f.mmx = (edx & (1u << 23)) != 0;
    }
#endif
    return f;
}

const CpuFlags& StartupFlags()
{
    static const CpuFlags flags = ReadCpuFlags();
    return flags;
}

// Writable copies: tests change these while the values read at start-up stay untouched.
bool g_fast = StartupFlags().fast;
bool g_mmx = StartupFlags().mmx;

struct Pacer {
    int period = 0;
    int count = 0;
} g_pacer;

} // namespace

TCShowClock DefaultShowClock()
{
    TCShowClock c;
    c.tickCount = [] {
        static QElapsedTimer timer;
        if (!timer.isValid())
            timer.start();
        // GetTickCount moves in steps of the system tick.
        const int64_t ticks = timer.elapsed() * 64 / 1000;
        return uint32_t(ticks * 1000 / 64);
    };
    c.sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    c.ctrlDown = [] {
        return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
               (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier);
    };
    c.timeNow = [] { return uint32_t(std::time(nullptr)); };
    return c;
}

TCShowClock& ShowClock()
{
    static TCShowClock clock = DefaultShowClock();
    return clock;
}

ScopedShowClock::ScopedShowClock(uint32_t fixedTime)
    : now(fixedTime), m_saved(ShowClock()), m_savedSeed(g_seed), m_savedFast(g_fast), m_savedMmx(g_mmx), m_savedScreen(ShowScreenRect())
{
    auto ticks = std::make_shared<uint32_t>(0);
    TCShowClock& c = ShowClock();
    // Moves on at every query, so WaitNextTick ends without sleeping when start came from an
    // earlier query.
    c.tickCount = [ticks] { return *ticks += 16; };
    // The lambdas hold this object's address, so it must stay in place while installed. The 200 ms
    // limit tells SlowWhileCtrl's pause from the 1 ms ones.
    c.sleep = [this](int ms) { (ms >= 200 ? longSleeps : sleeps) += 1; };
    c.ctrlDown = [this] { return ctrl; };
    c.timeNow = [this] { return now; };
}

ScopedShowClock::~ScopedShowClock()
{
    ShowClock() = m_saved;
    g_seed = m_savedSeed;
    g_fast = m_savedFast;
    g_mmx = m_savedMmx;
    g_pacer = Pacer{};
    ShowScreenRect() = m_savedScreen;
}

int ShowRand()
{
    g_seed = g_seed * 214013u + 2531011u;
    return int((g_seed >> 16) & 0x7FFF);
}

void ShowSrand(uint32_t seed) { g_seed = seed; }
uint32_t ShowRandState() { return g_seed; }
void ShowSeedWithTime() { ShowSrand(ShowClock().timeNow()); }

void SlowWhileCtrl()
{
    if (ShowClock().ctrlDown())
        ShowClock().sleep(200);
}

void WaitNextTick(uint32_t start)
{
    const TCShowClock& c = ShowClock();
    // Compares for equality, not order, so a wrap of the 32-bit count does no harm.
    while (c.tickCount() == start)
        c.sleep(1);
    SlowWhileCtrl();
}

void PaceEveryN(int n)
{
    if (n != 0) {
        g_pacer.period = n;
        g_pacer.count = 0;
        return;
    }
    // Before a period is set it is 0, and each step then counts as a full period.
    if (++g_pacer.count >= g_pacer.period) {
        g_pacer.count = 0;
        if (g_fast)
            ShowClock().sleep(1);
    }
}

void PaceStep()
{
    if (g_fast && g_mmx)
        ShowClock().sleep(1);
}

bool& ShowFastProcessor() { return g_fast; }
bool& ShowMmx() { return g_mmx; }

QRect& ShowScreenRect()
{
    static QRect r;
    return r;
}
