/*
 * Gives the settings block its defaults, repairs loaded values and converts the document path
 * between QString and fixed UTF-16 units. Callers reach the block through a view that points into
 * the environment's storage, or into a static fallback when there is no environment.
 */
#include "print/printoptions.h"

#include <algorithm>
#include <cstring>

#include "app/appenv.h"

TCPrintOptions TCPrintOptions::Current()
{
    if (TCAppEnv* env = GetAppEnv())
        return TCPrintOptions(env->PrintSettings());
    // Before start-up made the options object (tools, tests): settings of the process alone.
    static uint8_t own[kSize];
    // The static's initializer fills the fallback once, so later calls keep changed settings.
    static const bool made = (TCPrintOptions(own).SetDefaults(), true);
    (void)made;
    return TCPrintOptions(own);
}

void TCPrintOptions::SetDefaults()
{
    std::memset(m_p, 0, kSize);
    for (size_t off : {kCopies, kPreviewFirstPage, kPreviewLastPage, kFirstPageNumber})
        PutU16(off, 1);
    PutU16(kScalePercent, 100);
    for (size_t off : {size_t(12), size_t(kPagesPerSheet), size_t(kUpdateFields), size_t(kCollate)})
        m_p[off] = 1;
}

void TCPrintOptions::ClampLoaded()
{
    // The last unit is at byte 24 + 2 * 255 = 534, just before headerAlign at 536.
    PutU16(kDocumentPath + 2 * (kPathUnits - 1), 0);
    if (copies() < 1)
        setCopies(1);
    if (scalePercent() < 1)
        setScalePercent(1);
    if (oddEvenPages() > 2)
        setOddEvenPages(0);
    // The count is read as signed: 0x80 is -128 and becomes 1.
    setPagesPerSheet(int8_t(std::clamp<int>(pagesPerSheet(), 1, kMaxPagesPerSheet)));
}

QString TCPrintOptions::documentPath() const
{
    return fw::RecordView(m_p, kSize).Utf16z(kDocumentPath, kPathUnits);
}

void TCPrintOptions::setDocumentPath(const QString& path)
{
    std::memset(m_p + kDocumentPath, 0, 2 * kPathUnits);
    const QString cut = path.left(int(kPathUnits) - 1);
    for (int i = 0; i < cut.size(); ++i)
        PutU16(kDocumentPath + 2 * size_t(i), cut.at(i).unicode());
}

int32_t TCPrintOptions::HeaderAlignForPosition(int position)
{
    switch (position) {
    case 0: return 32;
    case 1: return 33;
    case 2: return 34;
    case 3: return 40;
    case 4: return 41;
    default: return 42;
    }
}
