// Benchmarks of the Hanja library through its exports: the ranked candidates of all 2,350
// syllables, the ranked spellings of 10,000 words of the word list, and the first opening of the
// dictionaries with their index files and without them (rebuilt). Run only with MIR_BENCH=1.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "sinoconv/sinotest.h"

namespace {

using sinotest::Library;

bool Benchmarking()
{
    // The variable is tested for null first, because a std::string cannot be built from a null
    // pointer. Values other than exactly "1" leave the benchmark off.
    return std::getenv("MIR_BENCH") && std::string(std::getenv("MIR_BENCH")) == "1";
}

// Runs f once and measures elapsed time on the steady clock, which clock adjustments do not
// disturb.
template <class F>
double Microseconds(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

QStringList Syllables()
{
    QStringList all;
    // Covers the whole block of 11,172 precomposed syllables; the test narrows it down to the
    // 2,350 with IsHanguel.
    for (char16_t c = 0xAC00; c <= 0xD7A3; ++c)
        all << QString(QChar(c));
    return all;
}

} // namespace

TEST(HanjaBench, LookupsAndFirstOpens)
{
    if (!Benchmarking())
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    for (bool withIndex : {true, false}) {
        sinotest::Dictionary dictionary;
        // The files must be gone before the library makes its first lookup, which is what opens
        // the tables.
        if (!withIndex)
            for (const char* index : {"HJHNJI.DAT", "HJKORI.DAT", "HJUSRI.DAT"})
                QFile::remove(dictionary.File(index));
        Library lib;
        auto sorted = lib.Get<int (*)(char16_t, char16_t*, int)>("HangeulToSortedHanja");
        char16_t out[400];
        // The faces are looked up once per process; that is not the tables' opening.
        ASSERT_GE(lib.Get<int (*)(char16_t, char16_t*, int)>("HangeulToHanja")(u'가', out, 400), 1);
        // The first ranked lookup includes the opening of the tables, so this one call is the
        // figure wanted.
        const double open = Microseconds([&] { ASSERT_GE(sorted(u'가', out, 400), 1); });
        // Microseconds divided by 1000 give the milliseconds printed.
        std::printf("first open %s index files: %.1f ms\n", withIndex ? "with" : "without", open / 1000);
        if (!withIndex)
            continue;

        // Ranked candidates of every KS X 1001 syllable.
        auto isHanguel = lib.Get<int (*)(char16_t)>("IsHanguel");
        std::vector<char16_t> syllables;
        for (const QString& s : Syllables())
            if (isHanguel(s[0].unicode()))
                syllables.push_back(s[0].unicode());
        ASSERT_EQ(syllables.size(), 2350u);
        long candidates = 0;
        const double all = Microseconds([&] {
            for (char16_t s : syllables)
                candidates += sorted(s, out, 400);
        });
        std::printf("HangeulToSortedHanja: %zu syllables, %ld candidates, %.1f us per lookup\n", syllables.size(),
                    candidates, all / double(syllables.size()));

        // Ranked spellings of 10,000 words.
        QFile list(QStringLiteral("/usr/share/libhangul/hanja/hanja.txt"));
        ASSERT_TRUE(list.open(QIODevice::ReadOnly));
        QStringList keys;
        for (const QByteArray& raw : list.readAll().split('\n'))
            if (!raw.startsWith('#') && raw.contains(':')) {
                // The key is the part of the line before the first colon.
                const QString key = QString::fromUtf8(raw.left(raw.indexOf(':')));
                // Single syllables were measured above; only words of two or more units are kept.
                if (key.size() >= 2)
                    keys << key;
            }
        // The fixed seed and the plain modulo pick the same words on each run, so results can be
        // compared.
        std::mt19937 random(7);
        auto toCodes = lib.Get<int (*)(const char16_t*, uint16_t*, int, int)>("ScrStringToZelString");
        auto words = lib.Get<int (*)(const uint16_t*, uint16_t*, int, int, int*, char16_t*, int)>("GetHanjaWordSortedArray");
        std::vector<std::vector<uint16_t>> codes;
        for (int i = 0; i < 10000; ++i) {
            const QString& key = keys[int(random() % unsigned(keys.size()))];
            uint16_t code[sinotest::kConversionUnits];
            const int n = toCodes(reinterpret_cast<const char16_t*>(key.utf16()), code, 0, 0);
            // The extra unit keeps the terminator, which the lookup needs since it gets no length.
            // Converting here keeps that cost out of the timing.
            codes.emplace_back(code, code + n + 1);
        }
        // Room for 64 rows of 32 codes and 64 meanings of 128 units; these sizes must agree with
        // count and the widths passed below.
        static uint16_t rows[64 * 32];
        static char16_t meanings[64 * 128];
        long found = 0;
        const double lookups = Microseconds([&] {
            for (const auto& code : codes) {
                // Passed by pointer, so it is set to the full capacity again for each call.
                int count = 64;
                found += words(code.data(), rows, 0, 32, &count, meanings, 128) == 1;
            }
        });
        std::printf("GetHanjaWordSortedArray: %zu words, %ld found, %.1f us per lookup\n", codes.size(), found,
                    lookups / double(codes.size()));
        // Guards the timing: a run in which most lookups failed would measure the wrong thing.
        EXPECT_GT(found, 9000);
    }
}
