// Makes datebook's lunar year table from ICU's Korean (Dangi) calendar: for each lunar year 1901
// to 2050 the code of each month (29 or 30 days, and the leap month that follows it) and the
// year's total. The output is committed (datebook/lunartable.inc); a test runs this program again
// and compares, so the table cannot drift from its source.
//
//   mir_lunargen <output file>
#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kFirstYear = 1901;
constexpr int kLastYear = 2050;

struct Month {
    int days = 0;
    int leapDays = 0;
};

struct Year {
    Month months[13];
    bool seen = false;
};

int Code(const Month& m)
{
    if (m.days == 0)
        return 0;
    if (m.leapDays == 0)
        return m.days == 29 ? 1 : 2;
    if (m.days == 29)
        return m.leapDays == 29 ? 3 : 4;
    return m.leapDays == 29 ? 5 : 6;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mir_lunargen <output file>\n");
        return 2;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::TimeZone* zone = icu::TimeZone::createTimeZone("Asia/Seoul");
    std::unique_ptr<icu::Calendar> dangi(icu::Calendar::createInstance(zone->clone(), icu::Locale("ko_KR@calendar=dangi"), status));
    icu::GregorianCalendar solar(zone, status);
    if (U_FAILURE(status) || !dangi) {
        std::fprintf(stderr, "mir_lunargen: ICU's Korean calendar is not available (%s)\n", u_errorName(status));
        return 1;
    }

    static Year years[kLastYear + 2];
    // Walk every day from the first lunar new year before 1901 to past the end of 2050's lunar year;
    // a lunar year is named by the solar year in which its first day falls.
    int lunarYear = 0;
    for (solar.set(1901, UCAL_JANUARY, 1, 12, 0, 0);; solar.add(UCAL_DATE, 1, status)) {
        dangi->setTime(solar.getTime(status), status);
        const int month = dangi->get(UCAL_MONTH, status) + 1;
        const int day = dangi->get(UCAL_DATE, status);
        const bool leap = dangi->get(UCAL_IS_LEAP_MONTH, status) != 0;
        if (U_FAILURE(status)) {
            std::fprintf(stderr, "mir_lunargen: %s\n", u_errorName(status));
            return 1;
        }
        if (month == 1 && day == 1 && !leap) {
            lunarYear = solar.get(UCAL_YEAR, status);
            if (lunarYear > kLastYear)
                break;
            years[lunarYear].seen = true;
        }
        if (lunarYear < kFirstYear)
            continue;
        Month& m = years[lunarYear].months[month];
        (leap ? m.leapDays : m.days) += 1;
    }

    std::string out;
    out += "// Lunar year table, made by mir_lunargen from ICU's Korean calendar: do not edit.\n";
    out += "// Row k is lunar year 1900 + k: the codes of months 1 to 12 (1: 29 days, 2: 30 days; 3 to 6:\n";
    out += "// a normal month of 29, 29, 30, 30 days followed by a leap month of 29, 30, 29, 30) and the\n";
    out += "// year's total. The row of 1900 holds no data.\n";
    out += "{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},\n";
    for (int y = kFirstYear; y <= kLastYear; ++y) {
        const Year& year = years[y];
        if (!year.seen) {
            std::fprintf(stderr, "mir_lunargen: lunar year %d not found\n", y);
            return 1;
        }
        int total = 0;
        out += "{";
        for (int m = 1; m <= 12; ++m) {
            const int code = Code(year.months[m]);
            if (code == 0) {
                std::fprintf(stderr, "mir_lunargen: lunar %d-%d has no days\n", y, m);
                return 1;
            }
            total += year.months[m].days + year.months[m].leapDays;
            out += std::to_string(code) + ", ";
        }
        out += std::to_string(total) + "}, // " + std::to_string(y) + "\n";
    }

    FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "mir_lunargen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
