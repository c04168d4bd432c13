// Test support for the format plug-ins: load a plug-in module the way the image engine does
// (by file name, from the build's bin folder), call its slots, and compare the packed DIBs it
// returns with pictures that outside tools (netpbm, ImageMagick, libtiff's tools) produce.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <string>

#include "imagefilter.h"

namespace filtertest {

// One loaded plug-in with its registered table; releases the table and unloads on destruction.
class FilterModule {
public:
    explicit FilterModule(const std::string& name);
    ~FilterModule();
    FilterModule(const FilterModule&) = delete;
    FilterModule& operator=(const FilterModule&) = delete;

    bool Ok() const { return m_table != nullptr; }
    const std::string& Error() const { return m_error; }
    ImageFilterTable* Table() const { return m_table; }
    void* Handle() const { return m_handle; }

    HGLOBALMEM LoadFile(const QString& path) const;
    HGLOBALMEM LoadAtOffset(const QString& path, int64_t offset) const; // opens and closes the file
    HGLOBALMEM LoadMemory(const QByteArray& bytes) const;
    int SaveFile(const QString& path, HGLOBALMEM image) const;
    std::string Extensions() const; // "<null slot>" when the slot is null
    std::string Description() const;

private:
    void* m_handle = nullptr;
    ImageFilterTable* m_table = nullptr;
    std::string m_error;
};

// Full path of a plug-in module in the build tree.
std::string ModulePath(const std::string& name);

// The packed DIB as a QImage (Format_RGB32), or a null image when the block is not a sound
// DIB of the form plug-ins must return (size checks included). Frees nothing.
QImage DibToImage(HGLOBALMEM dib, std::string* why = nullptr);
// Same, and frees the block.
QImage TakeDib(HGLOBALMEM dib, std::string* why = nullptr);
// A packed DIB of the given depth (1, 4, 8, 24 or 32) holding the picture; for 1-8 bits the
// picture's colours make the table (at most 2^bpp of them).
HGLOBALMEM ImageToDib(const QImage& image, int bpp);

// "" when both have the same size and RGB pixels; else a description of the first difference.
std::string Compare(const QImage& actual, const QImage& expected);

// A small deterministic picture of the given size with at most `colors` distinct colours
// (2, 8, 16, 256, or above for a full-colour ramp); odd widths exercise row padding.
QImage SeedImage(int width, int height, int colors);

// Whether an outside program is on PATH.
bool HaveTool(const QString& program);
// Runs a program; stdin from `in` and stdout to `out` when given. True on exit code 0.
bool RunTool(const QString& program, const QStringList& args, const QString& in = {},
             const QString& out = {});
// Reads a picture written by an outside tool (PNG, PNM, ...) as Format_RGB32.
QImage ReadReference(const QString& path);
// Reads a binary PGM or PPM of any maximum value, each sample rounded to 8 bits as the plug-ins
// round 16-bit samples: (v * 255 + max / 2) / max. Null when it is no such file.
QImage ReadPnmRounded(const QString& path);

QByteArray ReadAll(const QString& path);
bool WriteAll(const QString& path, const QByteArray& bytes);

// Frees what a load slot returned: a packed DIB, or a vector holder with its metafile.
void FreePicture(HGLOBALMEM picture);
// A DOS EPS binary header around a small PostScript body and the given TIFF preview.
QByteArray WrapInDosEps(const QByteArray& tiff);

// Sets an environment variable for the life of the guard, then restores what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name, m_old;
    bool m_had = false;
};

} // namespace filtertest

namespace filtertest {

// Saves `seed` into `dir` in `seedFormat` ("PPM", "PGM", "PBM" or "PNG"), then runs
// `tool args`, where "{in}" stands for the seed's path and "{out}" for the result's; without
// "{in}" the seed goes to stdin, without "{out}" stdout goes to the result. Returns the
// result's path, or an empty string when the tool failed.
QString MakeWithTool(const QString& dir, const QImage& seed, const QString& seedFormat, const QString& tool,
                     QStringList args, const QString& outName);
// Runs `tool args` on an existing file in the same way (for converting back to PNM/PNG) and
// reads the result as a picture.
QImage ConvertWithTool(const QString& dir, const QString& in, const QString& tool, QStringList args);

} // namespace filtertest

// Skips the running test when an outside program is missing.
#define FILTERTEST_REQUIRE_TOOL(tool)                                                     \
    do {                                                                                  \
        if (!filtertest::HaveTool(tool))                                                  \
            GTEST_SKIP() << (tool) << " is not installed";                                \
    } while (0)
