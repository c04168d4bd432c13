/*
 * Translates between the numeric choices of a device mode and their outside names: job option
 * keywords for colour, sides and paper source, and Qt page sizes for paper codes. The paper and
 * source tables are searched from the top in both directions, so the first matching row decides. A
 * value without a counterpart yields an empty string, zero or a default such as A4.
 */
#include "framework/print/devmode.h"

namespace fw {

namespace {
struct PaperCode {
    int16_t code;
    QPageSize::PageSizeId id;
};
constexpr PaperCode kPapers[] = {
    {DMPAPER_LETTER, QPageSize::Letter}, {DMPAPER_LEGAL, QPageSize::Legal}, {DMPAPER_A3, QPageSize::A3},
    {DMPAPER_A4, QPageSize::A4},         {DMPAPER_A5, QPageSize::A5},       {DMPAPER_B5, QPageSize::B5},
    {4, QPageSize::Ledger},             {39, QPageSize::FanFoldUS},
};
// The standard bins by their names; the first name of a bin is the one sent.
struct SourceName {
    int16_t bin;
    const char* keyword;
};
// "envelope" stands for two bins: both send it, but reading it back gives DMBIN_ENVELOPE, whose
// row comes first.
constexpr SourceName kSources[] = {
    {DMBIN_AUTO, "auto"},         {DMBIN_UPPER, "top"},          {DMBIN_LOWER, "bottom"},
    {DMBIN_MIDDLE, "middle"},     {DMBIN_MANUAL, "manual"},      {DMBIN_ENVELOPE, "envelope"},
    {DMBIN_ENVMANUAL, "envelope"}, {DMBIN_LARGECAPACITY, "large-capacity"}, {DMBIN_FORMSOURCE, "main"},
};
} // namespace

QString DevMode::ColorModeKeyword(int16_t color)
{
    switch (color) {
    case DMCOLOR_MONOCHROME: return QStringLiteral("monochrome");
    case DMCOLOR_COLOR: return QStringLiteral("color");
    default: return QString();
    }
}

QString DevMode::SidesKeyword(int16_t duplex)
{
    switch (duplex) {
    case DMDUP_SIMPLEX: return QStringLiteral("one-sided");
    case DMDUP_VERTICAL: return QStringLiteral("two-sided-long-edge");
    case DMDUP_HORIZONTAL: return QStringLiteral("two-sided-short-edge");
    default: return QString();
    }
}

int16_t DevMode::ColorOf(const QString& keyword)
{
    // Every grey or one-ink mode is monochrome to the job; anything else prints in colour.
    return keyword.contains(QLatin1String("monochrome")) || keyword.contains(QLatin1String("bi-level"))
               ? DMCOLOR_MONOCHROME
               : DMCOLOR_COLOR;
}

int16_t DevMode::DuplexOf(const QString& keyword)
{
    if (keyword == QLatin1String("two-sided-long-edge"))
        return DMDUP_VERTICAL;
    if (keyword == QLatin1String("two-sided-short-edge"))
        return DMDUP_HORIZONTAL;
    return DMDUP_SIMPLEX;
}

QString DevMode::SourceKeyword(int16_t bin, const QStringList& destinationSources)
{
    // Bin 257 is entry 1 of the list; value() gives an empty string for an index past the end.
    if (bin >= DMBIN_USER)
        return destinationSources.value(bin - DMBIN_USER);
    for (const SourceName& s : kSources)
        if (s.bin == bin)
            return QString::fromLatin1(s.keyword);
    return QString();
}

int16_t DevMode::SourceOf(const QString& keyword, const QStringList& destinationSources)
{
    // Standard names win: a queue that lists "auto" itself still gets DMBIN_AUTO, not a DMBIN_USER
    // number.
    for (const SourceName& s : kSources)
        if (keyword == QLatin1String(s.keyword))
            return s.bin;
    const qsizetype i = destinationSources.indexOf(keyword);
    // The bound keeps the sum within int16_t: the largest index taken, 32510, becomes 32766. A
    // name not found has index -1 and gives 0.
    return i >= 0 && i < 0x7FFF - DMBIN_USER ? int16_t(DMBIN_USER + i) : int16_t(0);
}

QPageSize DevMode::PageSizeOf(int16_t paper)
{
    for (const PaperCode& p : kPapers)
        if (p.code == paper)
            return QPageSize(p.id);
    return QPageSize(QPageSize::A4);
}

int16_t DevMode::PaperCodeOf(const QPageSize& size)
{
    for (const PaperCode& p : kPapers)
        if (p.id == size.id())
            return p.code;
    return 0;
}

} // namespace fw
