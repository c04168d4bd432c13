// The slide show in the real program on a virtual X server (Xvfb): documents made here with show
// settings, opened by the program, the show started with its key and driven by real key and mouse
// events from xdotool; every step is photographed (pictures kept in the build folder as
// showx-*.png). Each page carries a picture of its own colour, so a photograph tells which page
// is on the screen. Skipped where Xvfb, xdotool or ImageMagick's import is not installed.
#include <functional>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "app/xwindows_testing.h"
#include "docfile/zeldoc.h"
#include "framework/gdi/testing.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "framework/xvfb_testing.h"
#include "mir_testdirs.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "pictures/pageimages_testdoc.h"
#include "present/presentobj.h"
#include "present/presentpage.h"
#include "present/showdoc_testing.h"
#include "present/presentbar.h"
#include "present/showpageset.h"

namespace {

const QString kProgram = QStringLiteral(MIR_BINARY_DIR "/bin/mirview");
const QString kKeep = QStringLiteral(MIR_BINARY_DIR "/showx-%1.png");
constexpr int kW = 1024, kH = 768;

// The colour (COLORREF) of page n's own picture.
uint32_t PageColour(int n) { return fw::RGB(uint8_t(10 * n), uint8_t(220 - 7 * n), uint8_t(40 + 9 * n)); }
// Where it sits on every page (twips), away from the items.
constexpr TRect kPagePicture{7000, 1440, 11000, 3600};

using showtest::Item;

// A document of A4 pages (landscape unless asked) with show records: page n's transition from the
// list, page 1's items, page n's picture of its colour, the show's flags. Saved to path.
void MakeShowFile(const QString& path, int pages, const std::vector<int>& transitions, const std::vector<Item>& items,
                  bool portrait, uint32_t flags = 0)
{
    pagetest::PageDoc maker;
    maker.Make(pages, false);
    showtest::AddShowRecords(maker, transitions, items, portrait);
    for (int n = 1; n <= pages; ++n)
        maker.AddPicture(n, kPagePicture, PageColour(n));
    maker.Doc().GetPresentObj()->m_flags = flags;
    ASSERT_TRUE(maker.Doc().SaveToCompoundFile(path));
}

QImage Shot(const QString& display, const QString& file)
{
    QProcess import;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    import.setProcessEnvironment(env);
    import.start("import", {"-window", "root", file});
    import.waitForFinished(20000);
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

// The number of pixels of a COLORREF in the area.
int Count(const QImage& img, const QRect& area, uint32_t colour) { return fw::gditest::CountColor(img, area, colour); }

// The page whose picture shows most in the area (at least 40 pixels), 0 for none.
int PageShown(const QImage& img, const QRect& area, int pages)
{
    int best = 0, most = 40;
    for (int n = 1; n <= pages; ++n)
        if (const int c = Count(img, area, PageColour(n)); c >= most) {
            best = n;
            most = c;
        }
    return best;
}

// One program run on its own display, with xdotool and photographs.
class ShowOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("xdotool").isEmpty() || QStandardPaths::findExecutable("import").isEmpty())
            GTEST_SKIP() << "xdotool or ImageMagick's import is not installed";
        m_x = std::make_unique<fw::VirtualDisplay>(330, QStringList{"-screen", "0", QStringLiteral("%1x%2x24").arg(kW).arg(kH)});
        if (m_x->Display().isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        fw::gditest::EnsureGuiApp();
        ASSERT_TRUE(m_dir.isValid() && m_runtime.isValid());
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        fw::WriteProfileInt("Tip", "StartUp", 1);
        xtest::PlaceFrameAtOrigin(kW, kH);
        fw::WriteProfileInt("ChildWinSize", "ChildWinStyle", 1);
    }
    void Start(const QString& file)
    {
        m_program = std::make_unique<xtest::Program>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_x->Display());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QT_XCB_NO_XI2", "1");
        env.insert("XDG_RUNTIME_DIR", m_runtime.path());
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        m_program->process.setProcessEnvironment(env);
        m_program->process.setProcessChannelMode(QProcess::MergedChannels);
        m_program->process.start(kProgram, {file});
        ASSERT_TRUE(m_program->process.waitForStarted());
        m_main = WaitForWindow(QFileInfo(file).fileName());
        ASSERT_FALSE(m_main.isEmpty()) << "the document's window did not show: " << Output();
        QThread::msleep(1500);
    }
    void Stop()
    {
        if (!m_program)
            return;
        m_program->process.terminate();
        m_program->process.waitForFinished(30000);
        m_program.reset();
    }
    void TearDown() override { Stop(); }

    std::string Output() const
    {
        return m_program ? QString::fromLocal8Bit(m_program->process.readAll()).toStdString() : std::string();
    }
    QString Xdo(const QStringList& args) const
    {
        QProcess tool;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("DISPLAY", m_x->Display());
        tool.setProcessEnvironment(e);
        tool.start("xdotool", args);
        tool.waitForFinished(20000);
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }
    QString WaitForWindow(const QString& name, int ms = 60000) const
    {
        for (int waited = 0; waited < ms; waited += 250) {
            const QString ids = Xdo({"search", "--onlyvisible", "--name", name});
            if (!ids.isEmpty())
                return ids.split('\n').last();
            QThread::msleep(250);
        }
        return {};
    }
    bool WaitForWindowGone(const QString& name, int ms = 10000) const
    {
        for (int waited = 0; waited < ms; waited += 250) {
            if (Xdo({"search", "--onlyvisible", "--name", name}).isEmpty())
                return true;
            QThread::msleep(250);
        }
        return false;
    }
    // Two photographs in a row that agree, after at least ms.
    QImage Settled(const QString& name, int ms = 500)
    {
        QThread::msleep(ulong(ms));
        QImage shot, previous;
        for (int i = 0; i < 80; ++i) {
            shot = Shot(m_x->Display(), m_dir.filePath(name + ".png"));
            if (!shot.isNull() && shot == previous)
                break;
            previous = shot;
            QThread::msleep(300);
        }
        return shot;
    }
    // Keeps the last photograph of that name in the build folder; answers its path.
    std::string Keep(const QString& name)
    {
        QFile::remove(kKeep.arg(name));
        QFile::copy(m_dir.filePath(name + ".png"), kKeep.arg(name));
        return kKeep.arg(name).toStdString();
    }
    // Starts the show with its key; waits for the show window and its first page.
    QString StartShow()
    {
        Xdo({"windowfocus", "--sync", m_main});
        Xdo({"key", "F5"});
        return WaitForWindow("^Magic screen$");
    }
    void Move(QPoint p) { Xdo({"mousemove", QString::number(p.x()), QString::number(p.y())}); }
    void Click(QPoint p, int button = 1)
    {
        Xdo({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", QString::number(button)});
    }
    // A drag with the left button, through the points, the modifier keys held.
    void Drag(const std::vector<QPoint>& points, const QString& modifiers = QString())
    {
        if (!modifiers.isEmpty())
            Xdo({"keydown", modifiers});
        Move(points.front());
        Xdo({"mousedown", "1"});
        for (size_t i = 1; i < points.size(); ++i) {
            QThread::msleep(60);
            Move(points[i]);
        }
        QThread::msleep(60);
        Xdo({"mouseup", "1"});
        if (!modifiers.isEmpty())
            Xdo({"keyup", modifiers});
        QThread::msleep(150);
    }
    // Starts the show and turns pen mode on with its button; the mouse is left at rest.
    void StartInPenMode(const QString& name, QPoint rest)
    {
        ASSERT_FALSE(StartShow().isEmpty()) << Output();
        Settled(name, 1000);
        Move({500, 300});
        QThread::msleep(400);
        Click(ButtonPlace(2).center());
        Move(rest);
    }
    // Where the show's button at place k (1 = rightmost) sits.
    static QRect ButtonPlace(int k) { return QRect(kW - 10 - (k - 1) * 40 - 30, kH - 40, 30, 28); }

    fw::TempProfile m_profile;
    std::unique_ptr<fw::VirtualDisplay> m_x;
    QTemporaryDir m_dir, m_runtime;
    std::unique_ptr<xtest::Program> m_program;
    QString m_main;
};

// Acceptance of the show window: the screen covered, the page where it fits, the buttons on the
// bottom row, clicks through the items and pages, typed page numbers, and leaving the show.
TEST_F(ShowOnScreen, ClicksKeysAndLeavingTheShow)
{
    const QString file = m_dir.filePath("show.mrt");
    // Item colours (COLORREF) unlike every page's: teal, orange, purple; the skipped one magenta.
    constexpr uint32_t kTeal = 0x808000, kOrange = 0x0080FF, kPurple = 0x800080, kSkipped = 0xFF00FF;
    MakeShowFile(file, 20, {0, 1, 5, 20, 33}, {{0, 1, kTeal}, {9, 1, kOrange}, {32, 1, kPurple}, {0, 0, kSkipped}},
                 false);
    Start(file);
    const QImage before = Settled("view");
    ASSERT_FALSE(StartShow().isEmpty()) << "no show window: " << Keep("view") << Output();
    const QRect all(0, 0, kW, kH);

    // Page 1 over the whole screen, fitted and centred; none of its items yet.
    const QImage page1 = Settled("page1", 1500);
    const QRect fit = CShowPageSet::FitRect(kW, kH, pagetest::kA4Height * 96 / 1440, pagetest::kA4Width * 96 / 1440);
    EXPECT_EQ(PageShown(page1, all, 20), 1) << Keep("page1");
    // The page's blue one-inch square one inch from its corner shows where the page went.
    QRect square;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (page1.pixel(x, y) == qRgb(0, 0, 255))
                square |= QRect(x, y, 1, 1);
    const double inch = 96.0 * fit.width() / (pagetest::kA4Height * 96.0 / 1440);
    EXPECT_NEAR(square.left(), fit.left() + inch, 2) << Keep("page1");
    EXPECT_NEAR(square.top(), fit.top() + inch, 2);
    EXPECT_NEAR(square.width(), inch, 2);
    for (uint32_t c : {kTeal, kOrange, kPurple, kSkipped})
        EXPECT_EQ(Count(page1, all, c), 0) << c;

    // A mouse move brings the buttons: menu, pen and next from the right, 40 pixels apart; no
    // previous, top or bottom on the first, landscape page.
    Move({500, 400});
    const QImage controls = Settled("controls");
    Keep("controls");
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(k);
        const QRect place = ButtonPlace(k);
        const bool changed = controls.copy(place) != page1.copy(place);
        EXPECT_EQ(changed, k <= 3) << Keep("controls");
    }

    // Clicks play the items in order, the delay-0 one never; then the next page comes.
    const uint32_t shownItems[] = {kTeal, kOrange, kPurple};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Click({500, 400});
        const QImage shot = Settled(QStringLiteral("item%1").arg(i + 1), 800);
        EXPECT_GT(Count(shot, all, shownItems[i]), 100) << Keep(QStringLiteral("item%1").arg(i + 1));
        EXPECT_EQ(PageShown(shot, all, 20), 1);
    }
    Click({500, 400});
    const QImage page2 = Settled("page2", 1500);
    EXPECT_EQ(PageShown(page2, all, 20), 2) << Keep("page2");
    EXPECT_EQ(Count(page2, all, kSkipped), 0);

    // 1, 2, Enter: page 12.
    Xdo({"key", "--delay", "120", "1", "2", "Return"});
    const QImage page12 = Settled("page12", 1000);
    EXPECT_EQ(PageShown(page12, all, 20), 12) << Keep("page12");

    // Escape: the show ends and the view shows the page shown last.
    Xdo({"key", "Escape"});
    ASSERT_TRUE(WaitForWindowGone("^Magic screen$")) << Output();
    const QImage view12 = Settled("view12", 1000);
    EXPECT_EQ(PageShown(view12, all, 20), 12) << Keep("view12");
    EXPECT_EQ(Count(view12, all, PageColour(1)), 0);

    // A show ended from the menu leaves the view where it was: started on page 12, moved on to
    // 13, ended with the menu button's last entry.
    ASSERT_FALSE(StartShow().isEmpty());
    EXPECT_EQ(PageShown(Settled("again", 1000), all, 20), 12) << Keep("again");
    Xdo({"key", "Next"});
    EXPECT_EQ(PageShown(Settled("page13", 800), all, 20), 13) << Keep("page13");
    Move({500, 300});
    QThread::msleep(400);
    Click(ButtonPlace(1).center());
    QThread::msleep(800);
    Settled("menu", 200);
    Keep("menu");
    Xdo({"key", "--delay", "150", "Up", "Return"});
    ASSERT_TRUE(WaitForWindowGone("^Magic screen$")) << Keep("menu");
    const QImage after = Settled("viewafter", 1000);
    EXPECT_EQ(PageShown(after, all, 20), 12) << Keep("viewafter");
    EXPECT_EQ(Count(after, all, PageColour(13)), 0);
    (void)before;
}

// Acceptance of pen and memo: shapes by their keys, a freehand stroke at 200 percent stored at
// half, the last stroke dropped, a memo typed; saved as a copy and read back; a new show of the
// copy draws the strokes on the same pixels.
TEST_F(ShowOnScreen, PenStrokesAndTheMemoAreSavedAndShownAgain)
{
    const QString file = m_dir.filePath("pen.mrt");
    MakeShowFile(file, 2, {}, {}, false);
    Start(file);
    StartInPenMode("penstart", {500, 300});
    Settled("penmode", 400);
    Drag({{200, 200}, {250, 225}, {300, 250}}, "shift");
    Drag({{400, 200}, {450, 250}, {500, 300}}, "ctrl+shift");
    Drag({{600, 200}, {600, 200}}, "shift");
    Xdo({"key", "--delay", "150", "KP_Add", "KP_Add", "KP_Add", "KP_Add"});
    QThread::msleep(500);
    Drag({{100, 500}, {150, 520}, {200, 540}, {250, 560}});
    Drag({{300, 600}, {400, 650}}, "shift");
    Settled("penzoomed", 300);
    Keep("penzoomed");
    Xdo({"key", "BackSpace"});
    Xdo({"key", "--delay", "150", "KP_Subtract", "KP_Subtract", "KP_Subtract", "KP_Subtract"});
    Move({700, 420});
    const QImage drawn = Settled("pendrawn", 800);
    Keep("pendrawn");

    // The memo pad, opened from the pen menu at the mouse, typed in and closed by its square.
    const QPoint at(700, 400);
    Click(at, 3);
    QThread::msleep(800);
    Xdo({"key", "m"});
    ASSERT_FALSE(WaitForWindow("^MemoPad$", 5000).isEmpty()) << Keep("pendrawn");
    QThread::msleep(500);
    Xdo({"type", "--delay", "80", QString::fromUtf8("메모 abc")});
    QThread::msleep(500);
    Settled("memo", 200);
    Keep("memo");
    Click(at - QPoint(100, 50) + QPoint(7, 7));
    EXPECT_TRUE(WaitForWindowGone("^MemoPad$")) << Keep("memo");
    Xdo({"key", "Escape"});
    ASSERT_TRUE(WaitForWindowGone("^Magic screen$")) << Output();

    // Saved as a copy through the file menu.
    const QString copy = m_dir.filePath("pen-copy.mrt");
    QThread::msleep(800);
    Xdo({"windowfocus", "--sync", m_main});
    Xdo({"key", "--delay", "150", "alt+f"});
    QThread::msleep(500);
    Xdo({"key", "--delay", "150", "a"});
    QString dialog = WaitForWindow("^Save As$", 10000);
    if (dialog.isEmpty())
        dialog = WaitForWindow(QString::fromUtf8("^다른 이름으로 저장$"), 2000);
    ASSERT_FALSE(dialog.isEmpty()) << "no save dialog: " << Output();
    QThread::msleep(800);
    Xdo({"windowfocus", "--sync", dialog});
    Xdo({"key", "--delay", "100", "ctrl+a"});
    Xdo({"type", "--delay", "20", copy});
    QThread::msleep(300);
    Xdo({"key", "Return"});
    for (int i = 0; i < 100 && !QFile::exists(copy); ++i)
        QThread::msleep(100);
    QThread::msleep(800);
    ASSERT_TRUE(QFile::exists(copy)) << Output();
    Stop();

    // What the copy holds: the line, the ellipse and the freehand stroke at half its window
    // points; the memo and its size.
    {
        pagetest::PageDoc services;
        services.Make(1, false);
        CZelDoc reread;
        ASSERT_TRUE(reread.LoadFromCompoundFile(copy));
        auto* record = dynamic_cast<CPresentPage*>(reread.GetBodyPages()->GetAt(0)->m_showSettings.get());
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(record->m_strokes.size(), 3u);
        const CMouseStroke& line = record->m_strokes[0];
        EXPECT_EQ(line.m_kind, CMouseStroke::kLine);
        EXPECT_EQ(line.m_points, (std::vector<TPoint>{{200, 200}, {300, 250}}));
        const CMouseStroke& ellipse = record->m_strokes[1];
        EXPECT_EQ(ellipse.m_kind, CMouseStroke::kEllipse);
        EXPECT_EQ(ellipse.m_points, (std::vector<TPoint>{{400, 200}, {500, 300}}));
        const CMouseStroke& freehand = record->m_strokes[2];
        EXPECT_EQ(freehand.m_kind, CMouseStroke::kFreehand);
        ASSERT_GE(freehand.m_points.size(), 2u);
        EXPECT_EQ(freehand.m_points.front(), (TPoint{50, 250}));
        EXPECT_EQ(freehand.m_points.back(), (TPoint{125, 280}));
        for (const TPoint& p : freehand.m_points) {
            EXPECT_GE(p.x, 50);
            EXPECT_LE(p.x, 125);
        }
        for (const CMouseStroke& s : record->m_strokes) {
            EXPECT_EQ(s.m_colour, 0x00FFFFu);
            EXPECT_EQ(s.m_width, 5);
        }
        EXPECT_EQ(record->m_memo, QString::fromUtf8("메모 abc"));
        EXPECT_EQ(record->m_memoWidth, 200);
        EXPECT_EQ(record->m_memoHeight, 100);
    }

    // A show of the copy in pen mode draws the strokes where they were drawn.
    Start(copy);
    StartInPenMode("again", {700, 420});
    const QImage shown = Settled("penagain", 800);
    Keep("penagain");
    const QRect page(0, 0, kW, kH - 50);
    EXPECT_EQ(shown.copy(page), drawn.copy(page)) << Keep("penagain");
    EXPECT_GT(Count(drawn, page, 0x00FFFF), 500) << "the strokes are there to compare";
}

// Acceptance of the thumbnail bar: three A4 portrait pages, the bar from the top edge, a page
// chosen by its picture, the current one only hiding the bar, and the bar gone once the mouse
// has left it.
TEST_F(ShowOnScreen, TheThumbnailBarJumpsToPagesAndHides)
{
    const QString file = m_dir.filePath("bar.mrt");
    MakeShowFile(file, 3, {5, 5, 5}, {}, true);
    Start(file);
    ASSERT_FALSE(StartShow().isEmpty()) << Output();
    const QRect all(0, 0, kW, kH);
    EXPECT_EQ(PageShown(Settled("barpage1", 1000), all, 3), 1) << Keep("barpage1");
    const auto hover = [&](const QString& name) {
        Move({500, 300});
        QThread::msleep(300);
        Move({500, 4});
        QThread::msleep(200);
        Move({502, 4});
        const QString bar = WaitForWindow("^Present Bar$", 5000);
        Settled(name, 600);
        return bar;
    };
    const QString bar = hover("bar");
    ASSERT_FALSE(bar.isEmpty()) << Keep("bar");
    const QString geometry = Xdo({"getwindowgeometry", bar});
    EXPECT_TRUE(geometry.contains(QStringLiteral("Geometry: %1x82").arg(kW))) << geometry.toStdString();
    const QImage shot = Shot(m_x->Display(), m_dir.filePath("bar.png"));
    Keep("bar");
    // Three pictures 41 pixels wide in slots of 49 from x 54, each with its page's colour, the
    // current page's framed in its own colour.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QRect slot(54 + 5 + 49 * i, 5, 41, 58);
        EXPECT_GT(Count(shot, slot, PageColour(i + 1)), 10) << Keep("bar");
        for (int n = 1; n <= 3; ++n)
            if (n != i + 1) {
                EXPECT_EQ(Count(shot, slot, PageColour(n)), 0) << n;
            }
    }
    EXPECT_EQ(shot.pixel(59 + 20, 3), CPresentBar::kCurrentColour) << Keep("bar");
    EXPECT_NE(shot.pixel(59 + 49 + 20, 3), CPresentBar::kCurrentColour);

    // Page 3's picture: the bar goes and page 3 shows.
    Click({54 + 5 + 98 + 20, 34});
    EXPECT_TRUE(WaitForWindowGone("^Present Bar$", 3000));
    EXPECT_EQ(PageShown(Settled("barpage3", 600), all, 3), 3) << Keep("barpage3");
    // The current page's picture only hides the bar.
    ASSERT_FALSE(hover("bar3").isEmpty()) << Keep("bar3");
    Click({54 + 5 + 98 + 20, 34});
    EXPECT_TRUE(WaitForWindowGone("^Present Bar$", 3000));
    EXPECT_EQ(PageShown(Settled("barstill3", 600), all, 3), 3) << Keep("barstill3");
    // The mouse off the bar: gone at the next half-second check.
    ASSERT_FALSE(hover("barhover").isEmpty());
    Move({500, 400});
    EXPECT_TRUE(WaitForWindowGone("^Present Bar$", 1000)) << Keep("barhover");
    EXPECT_EQ(PageShown(Settled("barleft", 400), all, 3), 3);
}

// The program's message caption (its string 128).
const QString kQuestionTitle = QStringLiteral("^Mireth Viewer$");

// A document that starts its show on opening asks first: No leaves the document in its window,
// Yes starts the show.
TEST_F(ShowOnScreen, AShowThatRunsOnOpeningAsksFirst)
{
    const QString file = m_dir.filePath("open.mrt");
    MakeShowFile(file, 2, {}, {}, false, CPresentObj::kOpenRun);
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        Start(file);
        const QString question = WaitForWindow(kQuestionTitle, 10000);
        Settled(yes ? "openyes" : "openno", 300);
        ASSERT_FALSE(question.isEmpty()) << "no question: " << Keep(yes ? "openyes" : "openno");
        EXPECT_TRUE(Xdo({"search", "--onlyvisible", "--name", "^Magic screen$"}).isEmpty()) << "the show waits";
        Xdo({"windowfocus", "--sync", question});
        Xdo({"key", yes ? "Return" : "Escape"});
        if (yes) {
            EXPECT_FALSE(WaitForWindow("^Magic screen$", 10000).isEmpty()) << Output();
        } else {
            ASSERT_TRUE(WaitForWindowGone(kQuestionTitle));
            QThread::msleep(2000);
            EXPECT_TRUE(Xdo({"search", "--onlyvisible", "--name", "^Magic screen$"}).isEmpty());
        }
        Stop();
    }
}

} // namespace
