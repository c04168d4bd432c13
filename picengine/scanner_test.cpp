// Scanning through SANE's test backend: pages arrive at the window as bottom-up DIBs with the
// pixels scanimage writes, a feeder's sheets one by one, a cancelled transfer as an empty notice.
#include "scanner.h"

#include <dlfcn.h>
#include <pthread.h>

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "dibref.h"
#include "enginetest.h"
#include "framework/prompt.h"
#include "imgfx.h"

using namespace enginetest;

// SANE's test backend makes its reader threads cancellable at any instruction. A reader
// cancelled inside the sanitizers' allocator leaves the allocator's lock held, and the test
// program hangs in its next allocation. In this test program the readers can be cancelled only
// where they wait (read, write, sleep). The build exports this definition to the backend.
extern "C" int pthread_setcanceltype(int type, int* oldtype)
{
    using Fn = int (*)(int, int*);
    static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "pthread_setcanceltype"));
    return real(type == PTHREAD_CANCEL_ASYNCHRONOUS ? PTHREAD_CANCEL_DEFERRED : type, oldtype);
}

namespace {

// The window: keeps every page it is sent.
class Receiver : public QObject {
public:
    ~Receiver() override
    {
        for (HGLOBALMEM h : pages)
            GlobalMemFree(h);
    }
    bool event(QEvent* e) override
    {
        if (e->type() != ScannerNotifyEventType())
            return QObject::event(e);
        pages.push_back(static_cast<ScannerNotifyEvent*>(e)->TakeDib());
        return true;
    }
    std::vector<HGLOBALMEM> pages;
};

// SANE is initialised once for the process: it sees only the test backend, from a folder
// whose dll.conf lists it alone, for the whole suite.
class ScannerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        QFile f(s_dir->filePath("dll.conf"));
        if (f.open(QIODevice::WriteOnly))
            f.write("test\n");
        f.close();
        qputenv("SANE_CONFIG_DIR", s_dir->path().toLocal8Bit());
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override { ENGINETEST_REQUIRE(HaveProgram("scanimage"), "sane-utils"); }
    // What scanimage writes for the same options, as a PNM file.
    QImage ScanImage(const QStringList& options)
    {
        QProcess p;
        p.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        const QString out = s_dir->filePath("scanimage.pnm");
        p.setStandardOutputFile(out);
        p.start("scanimage", QStringList{"-d", "test", "--format=pnm"} + options);
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return QImage();
        return QImage(out);
    }
    // Scans with the options, as a user with a window would.
    std::unique_ptr<Receiver> Scan(const std::vector<std::pair<QString, QVariant>>& options, CTwainScanner** kept = nullptr)
    {
        auto window = std::make_unique<Receiver>();
        CImgFX fx;
        auto* scanner = new CTwainScanner;
        // The backend's defaults, as a fresh scanimage has them.
        const std::pair<const char*, QVariant> defaults[] = {
            {"mode", "Gray"}, {"depth", 8}, {"resolution", 50}, {"source", "Flatbed"}, {"test-picture", "Solid black"},
            {"read-limit", false}, {"read-return-value", "Default"}, {"tl-x", 0.0}, {"tl-y", 0.0}, {"br-x", 80.0}, {"br-y", 100.0}};
        for (const auto& [name, value] : defaults)
            scanner->SetOption(QString::fromLatin1(name), value);
        for (const auto& [name, value] : options)
            scanner->SetOption(name, value);
        EXPECT_EQ(fx.InitScanner(window.get(), scanner), scanner);
        if (kept)
            *kept = scanner;
        else
            EXPECT_EQ(fx.TerminateScanner(scanner), 1);
        return window;
    }

    static inline QTemporaryDir* s_dir = nullptr;
};

const std::vector<std::pair<QString, QVariant>> kColour = {
    {"mode", "Color"}, {"resolution", 300}, {"br-x", 20.0}, {"br-y", 10.0}, {"test-picture", "Color pattern"}};

} // namespace

TEST_F(ScannerTest, ColourPageAsScanimageWritesIt)
{
    CTwainScanner* scanner = nullptr;
    auto window = Scan(kColour, &scanner);
    ASSERT_EQ(window->pages.size(), 1u);
    HGLOBALMEM page = window->pages[0];
    ASSERT_NE(page, nullptr);
    const auto dib = pic::DibRef::Of(page);
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->Width(), 236);
    EXPECT_EQ(dib->Height(), 118); // positive: bottom-up
    EXPECT_EQ(dib->Bits(), 24);
    EXPECT_EQ(dib->Header().xPelsPerMeter, 11811);
    EXPECT_EQ(dib->Header().yPelsPerMeter, 11811);
    const QImage want = ScanImage({"--mode", "Color", "--resolution", "300", "-x", "20", "-y", "10", "--test-picture", "Color pattern"});
    ASSERT_FALSE(want.isNull());
    EXPECT_EQ(MaxDifference(Picture(page), want.convertToFormat(QImage::Format_RGB32)), 0);
    // One page: the scan closed the source and the manager again.
    EXPECT_FALSE(scanner->SourceOpen());
    EXPECT_FALSE(scanner->ManagerOpen());
    EXPECT_EQ(scanner->AcquisitionState(), 0);
    EXPECT_EQ(CImgFX().TerminateScanner(scanner), 1);
}

TEST_F(ScannerTest, DepthsAndShortReads)
{
    // Line art: a set bit is black, so entry 0 is white; the bits are scanimage's.
    auto lineart = Scan({{"mode", "Gray"}, {"depth", 1}, {"resolution", 100}, {"br-x", 30.0}, {"br-y", 12.0},
                         {"test-picture", "Color pattern"}});
    ASSERT_EQ(lineart->pages.size(), 1u);
    HGLOBALMEM bw = lineart->pages[0];
    EXPECT_EQ(Field16(bw, 14), 1);
    EXPECT_EQ(Field32(bw, 40), 0xFFFFFFu);
    EXPECT_EQ(Field32(bw, 44), 0u);
    const QImage pbm = ScanImage({"--mode", "Gray", "--depth", "1", "--resolution", "100", "-x", "30", "-y", "12",
                                  "--test-picture", "Color pattern"});
    EXPECT_EQ(MaxDifference(Picture(bw), pbm.convertToFormat(QImage::Format_RGB32)), 0);

    // 16-bit samples keep their high byte.
    auto deep = Scan({{"mode", "Color"}, {"depth", 16}, {"resolution", 75}, {"br-x", 20.0}, {"br-y", 10.0},
                      {"test-picture", "Color pattern"}});
    ASSERT_EQ(deep->pages.size(), 1u);
    const QImage ppm16 = ScanImage({"--mode", "Color", "--depth", "16", "--resolution", "75", "-x", "20", "-y", "10",
                                    "--test-picture", "Color pattern"});
    EXPECT_LE(MaxDifference(Picture(deep->pages[0]), ppm16.convertToFormat(QImage::Format_RGB32)), 1);

    // Reads of a few bytes at a time fill the page exactly as whole reads do.
    auto whole = Scan(kColour);
    auto pieces = Scan({{"mode", "Color"}, {"resolution", 300}, {"br-x", 20.0}, {"br-y", 10.0},
                        {"test-picture", "Color pattern"}, {"read-limit", true}, {"read-limit-size", 37}});
    ASSERT_EQ(pieces->pages.size(), 1u);
    EXPECT_TRUE(std::equal(Bytes(whole->pages[0]).begin(), Bytes(whole->pages[0]).end(), Bytes(pieces->pages[0]).begin(),
                           Bytes(pieces->pages[0]).end()));
}

TEST_F(ScannerTest, FeederSheetsThenClosed)
{
    CTwainScanner* scanner = nullptr;
    auto window = Scan({{"mode", "Gray"}, {"resolution", 50}, {"source", "Automatic Document Feeder"}}, &scanner);
    ASSERT_EQ(window->pages.size(), 10u);
    for (HGLOBALMEM page : window->pages)
        EXPECT_TRUE(pic::DibRef::Of(page));
    EXPECT_FALSE(scanner->ManagerOpen());
    CImgFX().TerminateScanner(scanner);
}

TEST_F(ScannerTest, CancelledTransferSendsAnEmptyNotice)
{
    CTwainScanner* scanner = nullptr;
    auto window = Scan({{"mode", "Color"}, {"resolution", 50}, {"read-return-value", "SANE_STATUS_CANCELLED"}}, &scanner);
    ASSERT_EQ(window->pages.size(), 1u);
    EXPECT_EQ(window->pages[0], nullptr);
    EXPECT_FALSE(scanner->ManagerOpen());
    CImgFX().TerminateScanner(scanner);
}

TEST_F(ScannerTest, ChoosingSourcesAndRefusals)
{
    CImgFX fx;
    Receiver window;
    EXPECT_EQ(fx.InitScanner(nullptr, nullptr), nullptr);
    EXPECT_EQ(fx.SelectScanner(nullptr, nullptr), nullptr);
    EXPECT_EQ(fx.TerminateScanner(nullptr), 0);

    QStringList offered;
    ScannerChooser previous = SetScannerChooser([&](const QStringList& names, int) {
        offered = names;
        return int(names.size()) - 1;
    });
    CTwainScanner* scanner = fx.SelectScanner(&window, nullptr);
    SetScannerChooser(previous);
    ASSERT_NE(scanner, nullptr);
    EXPECT_EQ(offered, (QStringList{"test:0", "test:1"}));
    EXPECT_EQ(scanner->SourceName(), "test:1");
    EXPECT_FALSE(scanner->ManagerOpen());
    EXPECT_EQ(fx.TerminateScanner(scanner), 1);

    // A device that is not there: the source cannot open (message 37) and nothing stays open.
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scope(&responder);
    ScopedEnginePrompt route;
    auto* none = new CTwainScanner;
    none->SetSourceName("nosuch:0");
    EXPECT_EQ(fx.InitScanner(&window, none), none);
    EXPECT_EQ(responder.Shown().size(), 1u);
    EXPECT_FALSE(none->ManagerOpen());
    EXPECT_TRUE(window.pages.empty());
    // An option the device does not have stops the scan before it starts; the source stays open.
    none->SetSourceName("test:0");
    none->SetOption("no-such-option", 1);
    EXPECT_EQ(fx.InitScanner(&window, none), none);
    EXPECT_TRUE(none->SourceOpen());
    EXPECT_TRUE(window.pages.empty());
    EXPECT_EQ(fx.TerminateScanner(none), 1);
}
