// fw::DevMode: the device mode of one printer, the choices a job sends with it (paper,
// orientation, copies, collation, colour, duplex, paper source), and which of them the printer
// announces it can apply itself (fields). CUPS queues announce copies and collation; PDF output
// announces neither, so the job makes copies by repeating pages. Colour, duplex and paper source
// reach a queue as the job's standard options (print-color-mode, sides, media-source).
#pragma once

#include <cstdint>

#include <QPageSize>
#include <QString>
#include <QStringList>

namespace fw {

enum : uint32_t {
    DM_ORIENTATION = 0x00000001, DM_PAPERSIZE = 0x00000002, DM_COPIES = 0x00000100,
    DM_DEFAULTSOURCE = 0x00000200, DM_COLOR = 0x00000800, DM_DUPLEX = 0x00001000, DM_COLLATE = 0x00008000
};
enum : int16_t { DMORIENT_PORTRAIT = 1, DMORIENT_LANDSCAPE = 2 };
enum : int16_t { DMPAPER_LETTER = 1, DMPAPER_LEGAL = 5, DMPAPER_A3 = 8, DMPAPER_A4 = 9, DMPAPER_A5 = 11, DMPAPER_B5 = 13 };
enum : int16_t { DMCOLOR_MONOCHROME = 1, DMCOLOR_COLOR = 2 };
enum : int16_t { DMDUP_SIMPLEX = 1, DMDUP_VERTICAL = 2, DMDUP_HORIZONTAL = 3 };
enum : int16_t {
    DMBIN_UPPER = 1, DMBIN_LOWER = 2, DMBIN_MIDDLE = 3, DMBIN_MANUAL = 4, DMBIN_ENVELOPE = 5, DMBIN_ENVMANUAL = 6,
    DMBIN_AUTO = 7, DMBIN_LARGECAPACITY = 11, DMBIN_FORMSOURCE = 15, DMBIN_USER = 256
};

struct DevMode {
    QString deviceName;   // at most 31 units compare (the stored name field)
    uint32_t fields = 0;
    int16_t orientation = DMORIENT_PORTRAIT;
    int16_t paperSize = DMPAPER_A4;
    int16_t copies = 1;
    int16_t collate = 0;
    int16_t color = DMCOLOR_COLOR;
    int16_t duplex = DMDUP_SIMPLEX;
    int16_t defaultSource = 0;
    bool operator==(const DevMode&) const = default;

    // The page size of a standard paper code; A4 for codes we do not know.
    static QPageSize PageSizeOf(int16_t paper);
    // The standard paper code of a page size; 0 when it has none.
    static int16_t PaperCodeOf(const QPageSize& size);

    // The job's standard options for the colour and duplex values: "monochrome" or "color";
    // "one-sided", "two-sided-long-edge" or "two-sided-short-edge". Empty for a value we do not
    // know.
    static QString ColorModeKeyword(int16_t color);
    static QString SidesKeyword(int16_t duplex);
    static int16_t ColorOf(const QString& keyword);
    static int16_t DuplexOf(const QString& keyword);
    // A paper source: the standard bins have standard names; DMBIN_USER + i is entry i of the
    // destination's own list. Empty for a bin that has no name.
    static QString SourceKeyword(int16_t bin, const QStringList& destinationSources);
    // The bin of a source name: a standard bin when the name is one, else DMBIN_USER + its index
    // in the destination's list; 0 when it is neither.
    static int16_t SourceOf(const QString& keyword, const QStringList& destinationSources);
};

} // namespace fw
