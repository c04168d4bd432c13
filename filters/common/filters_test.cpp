// What every plug-in of this group shares: its texts, its option constant, which slots it
// fills, the common wrappers' answers for null tables, memory blocks and failed saves, slots that
// contain whatever a decoder throws, and saves that never harm the file already at the path.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <dlfcn.h>
#include <sys/stat.h>

#include "filtertest.h"
#include "mir_testdirs.h"

using namespace filtertest;

namespace {

// Expected answers of one plug-in. Apart from `query`, a false flag does not mean an empty slot:
// the table test demands a non-null pointer and then checks that calling it yields null or 0, the
// way NoMemoryLoad(), NoLoadAtOffset() and NoSave() answer.
struct PluginRow {
    const char* name;
    const char* extensions;
    const char* description;
    int option;
    bool atOffset;
    bool saves;
    bool memory;
    // Whether QuerySaveFormat is filled. It is the one slot whose pointer may be null here, as
    // NewTable() leaves it when no QuerySave is given.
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
        // Must succeed, because later rows read this file back. With a missing or empty seed, the
        // null answers expected below would prove nothing.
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
        // The four arguments are arbitrary. The answer has to be the row's constant whatever is
        // passed, as with OptionZero() and OptionOne().
        EXPECT_EQ(t->FilterOption(7, 8, 9, 10), row.option);
        ASSERT_NE(t->ReleaseFilter, nullptr);
        // A null table is answered with 0 and frees nothing, so `t` stays valid for the checks
        // that follow.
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

        // A real 24-bit picture is passed here, so the 0 cannot be put down to the null image
        // tried just above.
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
        // The module is opened by hand so that the test itself owns the table and can pass it to
        // ReleaseFilter.
        void* handle = dlopen(ModulePath(row.name).c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr);
        auto reg = reinterpret_cast<RegisterImageFilterFn>(dlsym(handle, "RegisterImageFilter"));
        ASSERT_NE(reg, nullptr);
        ImageFilterTable* t = reg();
        ASSERT_NE(t, nullptr);
        // ReleaseTable() frees the block, so `t` must not be used after this line. The call also
        // has to come before dlclose, since the slot's code lives in the module.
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
        // Cleared first so that a value left by an earlier call cannot pass for the encoder's
        // error.
        errno = 0;
        int result = m.SaveFile(path, dib);
        // Copied at once, because GlobalMemFree and the file checks below may change errno.
        int err = errno;
        GlobalMemFree(dib);
        // Success here shows that the picture building and the save path work, so the refusals in
        // the other rows come from the depth and not from the setup.
        if (QByteArray(c.plugin) == "rasfilter") {
            // The control row: a depth this plug-in writes.
            EXPECT_NE(result, 0);
            EXPECT_TRUE(QFile::exists(path));
            continue;
        }
        EXPECT_EQ(result, 0);
        // The encoder's errno has to outlive the cleanup: ~ReplacementFile() closes and unlinks
        // the new file, then puts back the value it found on entry.
        EXPECT_EQ(err, EINVAL);
        EXPECT_FALSE(QFile::exists(path));
    }
}

// A picture of each plug-in's format that its load slots decode, and the name a save takes.
struct Sample {
    const char* plugin;
    const char* file; // under testdata/fuzz, or made by the test
    // Null skips the save half of the test. wpgfilter has two samples, and only the first carries
    // a name, so its save runs once.
    const char* saveAs;
    // Whether the offset and memory slots are called with the fault on; a false flag leaves that
    // slot out for this sample.
    bool atOffset, memory;
};

// Each entry must load normally before the fault is switched on. The files "eps" and "pcd" are
// markers that SamplePath() recognises, not paths.
const Sample kSamples[] = {
    {"bmpfilter", "bmpfilter_fuzz/rgb565.bmp", "out.bmp", true, false},
    {"tiffilter", "tiffilter_fuzz/rgb_lzw.tif", "out.tif", true, true},
    {"pngfilter", "pngfilter_fuzz/palette.png", nullptr, true, false},
    {"pcxfilter", "pcxfilter_fuzz/rgb.pcx", "out.pcx", true, false},
    {"tgafilter", "tgafilter_fuzz/rgb_rle.tga", "out.tga", true, false},
    {"psdfilter", "psdfilter_fuzz/rgb_packbits.psd", "out.psd", true, false},
    {"xbmfilter", "xbmfilter_fuzz/few.xpm", "out.xpm", false, false},
    {"xwdfilter", "xwdfilter_fuzz/rgb.xwd", "out.xwd", false, false},
    {"rasfilter", "rasfilter_fuzz/rgb.ras", "out.ras", false, false},
    {"wpgfilter", "wpgfilter_fuzz/raster8.wpg", "out.wpg", true, false},
    {"wpgfilter", "wpgfilter_fuzz/vector.wpg", nullptr, true, false},
    {"pictfilter", "pictfilter_fuzz/two_bands.pict", "out.pict", false, false},
    {"gemimgfilter", "gemimgfilter_fuzz/four_planes.img", nullptr, true, false},
    {"gx2filter", "gx2filter_fuzz/planes4.gx2", nullptr, false, false},
    {"dxffilter", "dxffilter_fuzz/drawing_lf.dxf", nullptr, true, false},
    {"ifffilter", "ifffilter_fuzz/a.iff", nullptr, false, false},
    {"macpaintfilter", "macpaintfilter_fuzz/a.mac", nullptr, false, false},
    {"epsfilter", "eps", nullptr, false, false},
    {"pcdfilter", "pcd", nullptr, false, false},
};

// The sample's path; the EPS and Photo CD samples are made here.
QString SamplePath(const Sample& s, const QTemporaryDir& dir)
{
    // Held as a QByteArray so that == compares the text; two const char pointers would compare
    // addresses.
    const QByteArray file = s.file;
    if (file == "eps") {
        const QString path = dir.filePath("sample.eps");
        WriteAll(path, WrapInDosEps(ReadAll(MIR_SOURCE_DIR "/testdata/fuzz/tiffilter_fuzz/rgb_lzw.tif")));
        return path;
    }
    if (file == "pcd") {
        const QString path = dir.filePath("sample.pcd");
        // A failed step gives an empty path, which the caller's assertion reports before any load
        // is tried.
        if (!SeedImage(768, 512, 1000).save(dir.filePath("pcd.png")) ||
            !RunTool("convert", {dir.filePath("pcd.png"), path}))
            return {};
        return path;
    }
    return QString(MIR_SOURCE_DIR "/testdata/fuzz/") + s.file;
}

// Only the given names in the folder: no replacement file left behind.
QStringList Names(const QString& dir)
{
    // Hidden matters most: ReplacementFile::Create() starts its temporary names with a dot, so
    // out.bmp becomes .out.bmp. plus 16 hex digits, and a leftover would otherwise go unseen.
    // Sorting by name gives the comparisons a fixed order.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

TEST(ImageFilters, EverySlotContainsAnExhaustedHeap)
{
    FILTERTEST_REQUIRE_TOOL("convert");
    QTemporaryDir dir;
    const QByteArray before = "a file the user already has";
    for (const Sample& s : kSamples) {
        SCOPED_TRACE(std::string(s.plugin) + " " + s.file);
        FilterModule m(s.plugin);
        ASSERT_TRUE(m.Ok()) << m.Error();
        const QString path = SamplePath(s, dir);
        ASSERT_FALSE(path.isEmpty());
        // The control: the sample reaches the decoder and loads.
        HGLOBALMEM loaded = m.LoadFile(path);
        ASSERT_NE(loaded, nullptr);
        FreePicture(loaded);

        // Counts this process's open descriptors. The listing may hold one of its own while it
        // runs, but that is the same in every count, so only differences matter. System includes
        // sockets, pipes and devices.
        const auto openFiles = [] {
            return QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
        };
        // Taken after the control load, so a descriptor that the module opens once and keeps is
        // not mistaken for a leak.
        const qsizetype filesBefore = openFiles();
        // Set only now, because the control load above needs a working heap. FaultPoint() reads
        // the environment on every call, so the already loaded module sees the change.
        const ScopedEnv fault("MIR_FILTER_TEST_FAULT", "bad_alloc");
#ifndef MIR_FILTER_PLUGINS_HAVE_FAULTS
        // Only the test build's plug-ins inject the fault; shipped ones ignore the environment.
        HGLOBALMEM shipped = m.LoadFile(path);
        EXPECT_NE(shipped, nullptr);
        FreePicture(shipped);
        // The checks below expect failures, which plug-ins without the fault would not produce.
        continue;
#endif
        // The bad_alloc unwinds through ReadFile, which closes the descriptor, and Barrier::Call()
        // then turns it into a null handle.
        EXPECT_EQ(m.LoadFile(path), nullptr);
        if (s.atOffset) {
            EXPECT_EQ(m.LoadAtOffset(path, 0), nullptr);
        }
        if (s.memory) {
            EXPECT_EQ(m.LoadMemory(ReadAll(path)), nullptr);
        }
        EXPECT_EQ(openFiles(), filesBefore); // nothing left open by the unwinding
        if (!s.saveAs)
            continue;
        // One folder per plug-in, so that the later listing shows only what this save left.
        const QString folder = dir.filePath(s.plugin);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString target = folder + "/" + s.saveAs;
        ASSERT_TRUE(WriteAll(target, before));
        HGLOBALMEM dib = ImageToDib(SeedImage(9, 7, 16), 8);
        errno = 0;
        EXPECT_EQ(m.SaveFile(target, dib), 0);
        // SaveFileWith() throws after the replacement file exists, so unwinding has to remove it.
        // Barrier::Call() sets ENOMEM afterwards, in its catch block.
        EXPECT_EQ(errno, ENOMEM);
        GlobalMemFree(dib);
        EXPECT_EQ(ReadAll(target), before);
        EXPECT_EQ(Names(folder), QStringList{s.saveAs});
        // The throw comes before file.Release(), so even for an encoder that takes over the
        // descriptor, ReplacementFile still owns it and closes it.
        EXPECT_EQ(openFiles(), filesBefore);
    }
}

TEST(ImageFilters, FailedSaveLeavesTheFileAtThePathAsItWas)
{
    QTemporaryDir dir;
    // Pictures each plug-in refuses: a depth it does not write.
    const struct {
        const char* plugin;
        const char* file;
        int bpp;
    } cases[] = {
        {"tgafilter", "four.tga", 4}, {"psdfilter", "four.psd", 4}, {"xbmfilter", "deep.xbm", 24},
        {"bmpfilter", "deep.ico", 24}, {"pcxfilter", "deep.pcx", 32}, {"rasfilter", "deep.ras", 32},
        {"wpgfilter", "deep.wpg", 24}, {"pictfilter", "deep.pict", 32}, {"xbmfilter", "deep.xpm", 24},
    };
    static const char kBefore[] = "\x00\x01 the picture saved yesterday \xff";
    // The length is explicit because the data starts with a zero byte, where a plain C-string
    // conversion would stop and give an empty array. The -1 drops the literal's own terminator.
    const QByteArray before(kBefore, sizeof kBefore - 1);
    for (const auto& c : cases) {
        // Traced by file name, since xbmfilter appears twice, once for .xbm and once for .xpm.
        SCOPED_TRACE(c.file);
        FilterModule m(c.plugin);
        ASSERT_TRUE(m.Ok()) << m.Error();
        const QString folder = dir.filePath(c.file) + ".d";
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString target = folder + "/" + c.file;
        ASSERT_TRUE(WriteAll(target, before));
        HGLOBALMEM dib = ImageToDib(SeedImage(16, 16, c.bpp == 4 ? 16 : 1000), c.bpp);
        errno = 0;
        EXPECT_EQ(m.SaveFile(target, dib), 0);
        EXPECT_EQ(errno, EINVAL);
        GlobalMemFree(dib);
        // The target is untouched because only Commit() renames over it, and SaveFileWith()
        // returns before that when the encoder answers 0.
        EXPECT_EQ(ReadAll(target), before);
        EXPECT_EQ(Names(folder), QStringList{c.file});
    }
}

TEST(ImageFilters, SaveReplacesTheFileWholeKeepingItsModeAndLinks)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("pic.tif");
    ASSERT_TRUE(WriteAll(target, "old"));
    // 0640 differs from what a plain create gives under the common umask 022 (0666 becomes 0644),
    // so the later check can tell a kept mode from a default one.
    ASSERT_EQ(chmod(QFile::encodeName(target).constData(), 0640), 0);
    const QString link = dir.filePath("link.tif");
    ASSERT_TRUE(QFile::link(target, link));
    for (const char* plugin : {"tiffilter", "pcxfilter"}) { // the encoder that takes the descriptor, and one that does not
        SCOPED_TRACE(plugin);
        FilterModule m(plugin);
        ASSERT_TRUE(m.Ok()) << m.Error();
        const QImage picture = SeedImage(11, 5, 16);
        HGLOBALMEM dib = ImageToDib(picture, 8);
        // Saved through the link: Create() resolves it with realpath and works beside the real
        // file. Renaming over the unresolved path would replace the link with a regular file.
        ASSERT_NE(m.SaveFile(link, dib), 0);
        GlobalMemFree(dib);
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(Names(dir.path()), QStringList({"link.tif", "pic.tif"}));
        struct stat st;
        ASSERT_EQ(stat(QFile::encodeName(target).constData(), &st), 0);
        // The mask drops the file-type bits and keeps the permissions. The second pass replaces
        // the file written by the first, so the mode has to be carried over twice.
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        // Loaded by the plug-in that has just saved it, so in the second pass pic.tif is read by
        // pcxfilter despite its name.
        EXPECT_EQ(Compare(TakeDib(m.LoadFile(target)), picture), "");
    }
}

} // namespace
