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
} // namespace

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
