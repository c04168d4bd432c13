// What every plug-in of this group shares: its texts, its option constant, which slots it
// fills, and the common wrappers' answers for null tables, memory blocks and failed saves.
#include <gtest/gtest.h>

#include <cerrno>
#include <dlfcn.h>

#include "filtertest.h"

using namespace filtertest;

namespace {

struct PluginRow {
    const char* name;
    const char* extensions;
    const char* description;
    int option;
    bool atOffset;
    bool saves;
    bool memory;
    bool query;
};

const PluginRow kPlugins[] = {
    {"bmpfilter", "<null slot>", "<null slot>", 1, true, true, false, true},
    {"tiffilter", ".tif.tiff", "TIFF format", 0, true, true, true, false},
    {"pngfilter", ".png", "PNG format", 0, true, false, false, false},
    {"pcxfilter", ".pcx.dcx", "PCX/DCX format", 0, true, true, false, false},
    {"tgafilter", ".tga", "True-vision Targa format", 1, true, true, false, false},
    {"psdfilter", ".psd", "Photo-shop Image format", 0, true, true, false, false},
    {"xbmfilter", ".xbm.xpm", "XBM/XPM format", 0, true, true, false, true},
    {"xwdfilter", ".xwd", "XWD format", 1, false, true, false, false},
    {"rasfilter", ".ras", "RAS format", 1, false, true, false, false},
};

TEST(ImageFilters, TableOfEveryPlugin)
{
    QTemporaryDir dir;
    QString pcx = dir.path() + "/seed.pcx";
    {
        // A small valid picture in some format, to prove the memory slot refuses real data.
        FilterModule pcxFilter("pcxfilter");
        ASSERT_TRUE(pcxFilter.Ok()) << pcxFilter.Error();
        HGLOBALMEM dib = ImageToDib(SeedImage(5, 5, 16), 8);
        ASSERT_NE(pcxFilter.SaveFile(pcx, dib), 0);
        GlobalMemFree(dib);
    }
    for (const PluginRow& row : kPlugins) {
        SCOPED_TRACE(row.name);
        FilterModule m(row.name);
        ASSERT_TRUE(m.Ok()) << m.Error();
        ImageFilterTable* t = m.Table();
        EXPECT_EQ(m.Extensions(), row.extensions);
        EXPECT_EQ(m.Description(), row.description);
        ASSERT_NE(t->FilterOption, nullptr);
        EXPECT_EQ(t->FilterOption(7, 8, 9, 10), row.option);
        ASSERT_NE(t->ReleaseFilter, nullptr);
        EXPECT_EQ(t->ReleaseFilter(nullptr), 0);
        ASSERT_NE(t->LoadImageFile, nullptr);
        ASSERT_NE(t->SaveImageFile, nullptr);
        ASSERT_NE(t->LoadImageAtOffset, nullptr);
        ASSERT_NE(t->LoadImageMemory, nullptr);
        EXPECT_EQ(t->QuerySaveFormat != nullptr, row.query);
        if (!row.memory) {
            EXPECT_EQ(m.LoadMemory(ReadAll(pcx)), nullptr);
        }
        if (!row.atOffset) {
            EXPECT_EQ(m.LoadAtOffset(pcx, 0), nullptr);
        }
        // Missing files and null images.
        EXPECT_EQ(m.LoadFile(dir.path() + "/missing.file"), nullptr);
        EXPECT_EQ(m.SaveFile(dir.path() + "/null.x", nullptr), 0);

        if (!row.saves) {
            HGLOBALMEM dib = ImageToDib(SeedImage(4, 4, 1000), 24);
            EXPECT_EQ(m.SaveFile(dir.path() + "/readonly.png", dib), 0);
            EXPECT_FALSE(QFile::exists(dir.path() + "/readonly.png"));
            GlobalMemFree(dib);
        }
    }
}

TEST(ImageFilters, ReleaseAnswersOneForATable)
{
    for (const PluginRow& row : kPlugins) {
        SCOPED_TRACE(row.name);
        void* handle = dlopen(ModulePath(row.name).c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr);
        auto reg = reinterpret_cast<RegisterImageFilterFn>(dlsym(handle, "RegisterImageFilter"));
        ASSERT_NE(reg, nullptr);
        ImageFilterTable* t = reg();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->ReleaseFilter(t), 1);
        dlclose(handle);
    }
}

TEST(ImageFilters, FailedSaveLeavesNoFileAndKeepsTheEncodersError)
{
    QTemporaryDir dir;
    // Each of these refuses the picture it is given: a depth it does not write.
    struct Case {
        const char* plugin;
        const char* file;
        int bpp;
    } cases[] = {
        {"tgafilter", "four.tga", 4}, {"psdfilter", "four.psd", 4}, {"xbmfilter", "deep.xbm", 24},
        {"bmpfilter", "deep.ico", 24}, {"rasfilter", "ok.ras", 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plugin);
        FilterModule m(c.plugin);
        ASSERT_TRUE(m.Ok());
        HGLOBALMEM dib = ImageToDib(SeedImage(16, 16, c.bpp == 4 ? 16 : 1000), c.bpp);
        QString path = dir.path() + "/" + c.file;
        errno = 0;
        int result = m.SaveFile(path, dib);
        int err = errno;
        GlobalMemFree(dib);
        if (QByteArray(c.plugin) == "rasfilter") {
            // The control row: a depth this plug-in writes.
            EXPECT_NE(result, 0);
            EXPECT_TRUE(QFile::exists(path));
            continue;
        }
        EXPECT_EQ(result, 0);
        EXPECT_EQ(err, EINVAL);
        EXPECT_FALSE(QFile::exists(path));
    }
}

} // namespace
