// Pasting what other programs put on the real X clipboard, in the real program on a virtual X
// server (Xvfb): keys by xdotool, the clipboard served and read by xclip or by another Qt program
// (mir_peerhelper), which also drags files in by XDND. Every document the
// program opens is read-only, so the pastes go into the one kind of document it edits: the copy a
// killed run left, taken up from the recovery list at start-up. Text with CR LF from xclip becomes
// paragraphs; RTF offered alone is not pasted and HTML offered alone is read and undone; a block
// with a footnote, a field and a picture copied in one program process and pasted twice in
// another arrives twice with its notes numbered and its picture stored once, and is saved. HTML
// beside text pastes the HTML's text, HTML beside a PNG the picture; a dropped document file is
// refused and a dropped PNG file floats where it was let go. Skipped where a tool is missing.
#include <cstdio>
#include <set>

#include <QBuffer>
#include <QElapsedTimer>
#include <QRect>

#include "docfile/olefile_testing.h"
#include "view/clippeers_testing.h"

namespace {

using namespace clippeers;

class ClipPeersOnScreen : public PeersOnScreen {
protected:
    ClipPeersOnScreen() : PeersOnScreen(226, MIR_BINARY_DIR "/viewclippeersx-%1.png") {}

    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size()) << path.toStdString();
        return path;
    }
    // File menu, Save As, under `path`; the program goes on.
    void SaveAs(const QString& main, const QString& path)
    {
        const QStringList known = Xdo({"search", "--onlyvisible", "--name", "."}).split('\n', Qt::SkipEmptyParts);
        Xdo({"windowfocus", "--sync", main});
        Key("alt+f");
        Key("a");
        const QString dialog = WaitForWindow("^Save As$", known, 20);
        ASSERT_FALSE(dialog.isEmpty()) << "no save dialog";
        QThread::msleep(500);
        Xdo({"windowfocus", "--sync", dialog});
        Key("ctrl+a");
        Xdo({"type", "--delay", "20", path});
        Key("Return");
        for (int i = 0; i < 100 && !QFile::exists(path); ++i)
            QThread::msleep(100);
        QThread::msleep(500);
        ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    }
    // A file dragged by the helper from its window (right of the program's) to `to` in the
    // program's window; what the helper says of the drop.
    QByteArray DropFile(const QString& file, QPoint to)
    {
        xtest::Program helper;
        if (!StartHelper(helper, {"drag", file, "1200", "300"}, "shown"))
            return "no helper";
        QThread::msleep(500);
        Drag(QPoint(1280, 360), {QPoint(1000, 360), QPoint(700, 360), to}, false, QStringLiteral("file-over"));
        for (int i = 0; i < 80 && !HelperSaid(helper).contains("dropped"); ++i)
            helper.process.waitForReadyRead(250);
        // The program reads the dropped data from the helper after the drop.
        QThread::msleep(3000);
        return HelperSaid(helper).trimmed();
    }
    // The bounds of the pure red on the screen (the dropped picture), in the program's window.
    QRect RedOnScreen()
    {
        const QImage screen = Screen();
        QRect found;
        for (int y = 0; y < std::min(650, screen.height()); ++y)
            for (int x = 0; x < std::min(900, screen.width()); ++x)
                if ((screen.pixel(x, y) & 0xFFFFFF) == 0xFF0000)
                    found |= QRect(x, y, 1, 1);
        return found;
    }
    // The streams of a saved file but its summary (which keeps the time of the save).
    static QStringList StreamsButSummary(const QString& path)
    {
        QStringList lines = olefiletest::StreamDigests(path).split('\n', Qt::SkipEmptyParts);
        lines.removeIf([](const QString& l) { return l.contains("SummaryInformation"); });
        return lines;
    }
};

// A picture of `w` by `h` pure red pixels as PNG bytes.
QByteArray RedPng(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The floating picture frames of a document.
std::vector<TCImgObj*> FloatingPictures(CZelDoc& doc)
{
    std::vector<TCImgObj*> out;
    TCFrameList* list = doc.GetAnchoredFrameList();
    for (TCFrame* f = list ? list->GetFirst() : nullptr; f; f = list->GetNext(f))
        if (auto* picture = dynamic_cast<TCImgObj*>(f); picture && picture->IsFloating())
            out.push_back(picture);
    return out;
}

} // namespace

// CR LF from another program ends paragraphs: copied out again each paragraph ends in one CR LF,
// no CR is left inside, and the UTF-8 text keeps its Korean letters.
TEST_F(ClipPeersOnScreen, UtfEightTextWithCrLfFromXclipPastesAsParagraphs)
{
    xtest::Program p;
    StartEditable(p, 0);
    ClickAt(300, 300);
    Key("ctrl+Home");
    const QString put = QStringLiteral(u"첫째 alpha\r\n둘째 beta\r\ngamma");
    PutOnClipboard(Display(), put.toUtf8(), "UTF8_STRING");
    Key("ctrl+v");
    QThread::msleep(1000);
    Shot("crlf");
    const QString got = CopiedText();
    EXPECT_TRUE(got.startsWith(put + QStringLiteral("Welcome"))) << got.left(200).toStdString();
    EXPECT_FALSE(got.contains(QStringLiteral("\r\r"))) << got.left(200).toStdString();
}

// RTF and HTML from LibreOffice, each offered alone: RTF has no importer here and is not pasted;
// HTML is read and its paste undone. The document's text is as it was, also in the saved file.
TEST_F(ClipPeersOnScreen, RtfFromLibreOfficeAloneIsNotPastedAndHtmlPastesAndUndoes)
{
    if (QStandardPaths::findExecutable("soffice").isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString source = m_dir.filePath("peer.txt");
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral(u"가나다 from LibreOffice\n").toUtf8());
    }
    const QString office = m_dir.filePath("office");
    for (const char* format : {"rtf", "html"}) {
        QProcess convert;
        convert.setProcessChannelMode(QProcess::MergedChannels);
        convert.start("soffice", {"-env:UserInstallation=file://" + office, "--headless", "--convert-to", format, "--outdir",
                                  m_dir.path(), source});
        ASSERT_TRUE(convert.waitForFinished(180000)) << format;
    }
    const QByteArray rtf = Bytes(m_dir.filePath("peer.rtf"));
    const QByteArray html = Bytes(m_dir.filePath("peer.html"));
    ASSERT_TRUE(rtf.startsWith("{\\rtf")) << rtf.left(100).toStdString();
    ASSERT_TRUE(html.contains("LibreOffice")) << html.left(200).toStdString();

    xtest::Program p;
    const QString main = StartEditable(p, 0);
    ClickAt(300, 300);
    const QString textBefore = CopiedText();
    ASSERT_TRUE(textBefore.contains("Section 1"));
    // RTF alone leaves every paste command disabled (no format the program takes is on offer):
    // the key does nothing, no box comes.
    PutOnClipboard(Display(), rtf, "text/rtf");
    const QByteArray targets = RunOn(Display(), "xclip", {"-o", "-selection", "clipboard", "-t", "TARGETS"});
    ASSERT_FALSE(targets.contains("UTF8_STRING")) << targets.toStdString();
    const QStringList known = Xdo({"search", "--onlyvisible", "--name", "."}).split('\n', Qt::SkipEmptyParts);
    Xdo({"windowfocus", "--sync", main});
    Key("ctrl+Home");
    Key("ctrl+v");
    const QString box = WaitForWindow("^Mireth Viewer$", known, 3);
    Shot("rtf");
    EXPECT_TRUE(box.isEmpty()) << "a box after a disabled paste";
    EXPECT_EQ(CopiedText().toStdString(), textBefore.toStdString());
    // HTML alone goes through the HTML reader: its paragraph's text lands at the caret, and one
    // undo takes it out again.
    PutOnClipboard(Display(), html, "text/html");
    Xdo({"windowfocus", "--sync", main});
    Key("ctrl+Home");
    Key("ctrl+v");
    QThread::msleep(1000);
    Shot("html");
    EXPECT_EQ(CopiedText().toStdString(), (QStringLiteral(u"가나다 from LibreOffice") + textBefore).toStdString());
    Xdo({"windowfocus", "--sync", main});
    Key("ctrl+z");
    EXPECT_EQ(CopiedText().toStdString(), textBefore.toStdString());
    const QString saved = m_dir.filePath("refused.mrt");
    LeaveSaving(p, main, saved);
    CZelDoc back;
    ASSERT_TRUE(back.OpenCompoundFile(saved));
    const QString text = recoverytest::AllText(back);
    EXPECT_TRUE(text.contains("Changed before the crash"));
    EXPECT_FALSE(text.contains("LibreOffice")) << text.left(200).toStdString();
}

// Another program offering HTML beside plain text: the paste reads the HTML (its words, not the
// plain text's) at the caret.
TEST_F(ClipPeersOnScreen, HtmlBesidePlainTextFromAnotherProgramPastesTheHtmlText)
{
    xtest::Program p;
    const QString main = StartEditable(p, 0);
    ClickAt(300, 300);
    const QString before = CopiedText();
    const QString html = WriteFile("offer.html", "<html><body>Helper <b>html</b> words</body></html>");
    const QString text = WriteFile("offer.txt", "Helper plain words");
    xtest::Program helper;
    ASSERT_TRUE(StartHelper(helper, {"clip", html, "text", text}, "offered")) << HelperSaid(helper).toStdString();
    const QByteArray targets = RunOn(Display(), "xclip", {"-o", "-selection", "clipboard", "-t", "TARGETS"});
    ASSERT_TRUE(targets.contains("text/html") && targets.contains("text/plain")) << targets.toStdString();
    Xdo({"windowfocus", "--sync", main});
    Key("ctrl+Home");
    Key("ctrl+v");
    QThread::msleep(1000);
    Shot("helper-html-text");
    QString after = CopiedText();
    if (after.endsWith(QStringLiteral("\r\n")) && !before.endsWith(QStringLiteral("\r\n")))
        after.chop(2);
    EXPECT_EQ(after.toStdString(), ("Helper html words" + before).toStdString());
}

// Another program offering HTML beside a PNG picture and no text: the paste makes a picture
// frame of the PNG, and none of the HTML's text goes in.
TEST_F(ClipPeersOnScreen, HtmlBesideAPngFromAnotherProgramPastesThePicture)
{
    if (!olefiletest::Available())
        GTEST_SKIP() << "python3 with olefile is not installed";
    xtest::Program p;
    const QString main = StartEditable(p, 0);
    ClickAt(300, 300);
    const QString before = CopiedText();
    const QString html = WriteFile("offer.html", "<html><body><p>caption words<img src=\"red.png\"></p></body></html>");
    const QString png = WriteFile("red.png", RedPng(40, 30));
    xtest::Program helper;
    ASSERT_TRUE(StartHelper(helper, {"clip", html, "png", png}, "offered")) << HelperSaid(helper).toStdString();
    Xdo({"windowfocus", "--sync", main});
    Key("ctrl+Home");
    Key("ctrl+v");
    QThread::msleep(1000);
    Shot("helper-html-png");
    EXPECT_FALSE(RedOnScreen().isEmpty()) << "the picture does not show";
    const QString saved = m_dir.filePath("picture.mrt");
    LeaveSaving(p, main, saved);
    CZelDoc doc;
    ASSERT_TRUE(doc.OpenCompoundFile(saved));
    EXPECT_FALSE(recoverytest::AllText(doc).contains("caption"));
    int pictures = 0;
    for (TCFrame* f = doc.GetAnchoredFrameList()->GetFirst(); f; f = doc.GetAnchoredFrameList()->GetNext(f))
        if (auto* picture = dynamic_cast<TCImgObj*>(f)) {
            ++pictures;
            // 40 by 30 pixels keep their shape.
            EXPECT_NEAR(double(picture->m_rect.Width()) / picture->m_rect.Height(), 4.0 / 3.0, 0.05);
        }
    EXPECT_EQ(pictures, 1);
    EXPECT_EQ(olefiletest::Run(kPictureStore, saved).section('\n', 0, 0), QStringLiteral("items 1"));
}

// A document file dragged in from another program (as from a file manager) is refused: the
// helper hears so, the text is as it was and the document saved before and after the drop keeps
// every stream.
TEST_F(ClipPeersOnScreen, ADocumentFileDroppedFromAnotherProgramIsRefused)
{
    if (!olefiletest::Available())
        GTEST_SKIP() << "python3 with olefile is not installed";
    xtest::Program p;
    const QString main = StartEditable(p, 0);
    ClickAt(300, 300);
    const QString text = CopiedText();
    const QString before = m_dir.filePath("before.mrt"), after = m_dir.filePath("after.mrt");
    SaveAs(main, before);
    const QString dropped = m_dir.filePath("dropped.mrt");
    ASSERT_TRUE(QFile::copy(kWelcome, dropped));
    // (Qt's X drag source reports the answer to the last move, not the drop's own.)
    EXPECT_TRUE(DropFile(dropped, QPoint(400, 350)).contains("dropped"));
    ClickAt(300, 300);
    Shot("mrt-dropped");
    EXPECT_EQ(CopiedText().toStdString(), text.toStdString());
    SaveAs(main, after);
    const QStringList a = StreamsButSummary(before), b = StreamsButSummary(after);
    EXPECT_GT(a.size(), 3);
    EXPECT_EQ(a.join('\n').toStdString(), b.join('\n').toStdString());
}

// A PNG file dragged in from another program becomes a floating picture frame whose top-left
// corner stands at the point the button was let go; the picture is stored once.
TEST_F(ClipPeersOnScreen, APngFileDroppedFromAnotherProgramBecomesAPictureAtThePoint)
{
    if (!olefiletest::Available())
        GTEST_SKIP() << "python3 with olefile is not installed";
    xtest::Program p;
    const QString main = StartEditable(p, 0);
    ClickAt(300, 300);
    const QString text = CopiedText();
    ClickAt(300, 300);
    const QString png = WriteFile("dropped.png", RedPng(60, 40));
    const QPoint at(420, 380);
    EXPECT_TRUE(DropFile(png, at).contains("dropped move"));
    QThread::msleep(1000);
    Shot("png-dropped");
    const QRect red = RedOnScreen();
    ASSERT_FALSE(red.isEmpty()) << "the picture does not show";
    EXPECT_LE((red.topLeft() - at).manhattanLength(), 4) << red.x() << "," << red.y();
    const QString saved = m_dir.filePath("dropped.mrt");
    LeaveSaving(p, main, saved);
    CZelDoc doc;
    ASSERT_TRUE(doc.OpenCompoundFile(saved));
    EXPECT_EQ(FloatingPictures(doc).size(), 1u);
    EXPECT_EQ(olefiletest::Run(kPictureStore, saved).section('\n', 0, 1).toStdString(), "items 1\nrefs 1 embedded 1");
}

// Two program processes side by side: A's document, one block of text with a footnote, a field
// and a picture, copied by keys and pasted twice into B at its start, ahead of B's own footnote.
// B saved: the notes are numbered in reading order (the two copies, then B's own) with their
// texts, each copy has a field of its own, the picture is stored once for both copies, and the
// file keeps every stream through another open and save.
TEST_F(ClipPeersOnScreen, ABlockCopiedInOneProcessPastesTwiceInAnother)
{
    if (!olefiletest::Available())
        GTEST_SKIP() << "python3 with olefile is not installed";
    const QString blockSource = m_dir.filePath("block-source.mrt"), ownSource = m_dir.filePath("own-source.mrt");
    ASSERT_TRUE(WriteBlockDocument(blockSource, QStringLiteral("Block head"), QStringLiteral("block note"), true,
                                   QStringLiteral(" block tail")));
    ASSERT_TRUE(WriteBlockDocument(ownSource, QStringLiteral("Own text"), QStringLiteral("own note"), false,
                                   QStringLiteral(" of B")));
    xtest::Program a, b;
    Start(a, "a.mrt", 0, blockSource);
    const QString main = StartEditable(b, 960, ownSource, QStringLiteral("own"));
    ClickAt(300, 300);
    const QString textA = CopiedText();
    ASSERT_TRUE(textA.contains("Block head")) << textA.left(200).toStdString();
    // The copy is A's: the private format is on offer.
    const QByteArray targets = RunOn(Display(), "xclip", {"-o", "-selection", "clipboard", "-t", "TARGETS"});
    EXPECT_TRUE(targets.contains("application/x-mirview-mireth-format")) << targets.toStdString();
    ClickAt(1260, 300);
    Key("ctrl+Home");
    Key("ctrl+v");
    Key("ctrl+v");
    QThread::msleep(1000);
    Shot("twice");
    const QString textB = CopiedText();
    EXPECT_EQ(textB.count("Block head"), 2) << textB.left(300).toStdString();
    EXPECT_LT(textB.lastIndexOf("block tail"), textB.indexOf("Own text")) << textB.left(300).toStdString();
    EXPECT_TRUE(textB.contains("Changed before the crash"));
    const QString saved = m_dir.filePath("b-saved.mrt");
    LeaveSaving(b, main, saved);

    {
        CZelDoc doc;
        ASSERT_TRUE(doc.OpenCompoundFile(saved));
        EXPECT_EQ(FootnoteNumbers(doc), (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(FootnoteText(doc, 1), QStringLiteral("block note"));
        EXPECT_EQ(FootnoteText(doc, 2), QStringLiteral("block note"));
        EXPECT_EQ(FootnoteText(doc, 3), QStringLiteral("own note"));
        // The fields' start marks name two fields of the document, one for each copy.
        std::set<uint32_t> fields;
        std::vector<int32_t> pictures;
        TCFrame* body = doc.GetBodyPages()->GetAt(0)->GetFirstFrame();
        for (TCLine* l = body->GetFirstLine(); l; l = body->GetLineList()->GetNext(l))
            for (int i = 0; i < l->GetCharCount(); ++i) {
                const TCCharNode* n = l->GetCharNode(uint16_t(i));
                if (n->kind == 4 && (n->flags & 0x03) == 1) {
                    fields.insert(n->value);
                    EXPECT_NE(doc.GetFieldArray()->IndexOfId(n->value), 0) << n->value;
                } else if (n->kind == 3) {
                    pictures.push_back(int32_t(n->value));
                }
            }
        EXPECT_EQ(fields.size(), 2u);
        // Two picture frames, one stored picture that both name.
        ASSERT_EQ(pictures.size(), 2u);
        EXPECT_NE(pictures[0], pictures[1]);
        std::set<int32_t> keys;
        for (int32_t id : pictures) {
            auto* picture = dynamic_cast<TCImgObj*>(doc.GetAnchoredFrameList()->FindFrameById(id));
            ASSERT_NE(picture, nullptr) << id;
            keys.insert(picture->m_imageKey);
        }
        EXPECT_EQ(keys.size(), 1u);
        ASSERT_EQ(doc.GetImgStack()->GetSize(), 1);
        EXPECT_EQ(doc.GetImgStack()->GetAt(0)->m_refs, 2);
    }
    // Read by olefile: the picture store holds one picture, stored with the two references of
    // the two frames (B's text was copied out once on the way, which adds none).
    EXPECT_EQ(olefiletest::Run(kPictureStore, saved).trimmed(), QStringLiteral("items 1\nrefs 2 embedded 2"));

    // Open, save, open, save: the two saves hold the same streams.
    QString first, second;
    for (int round = 0; round < 2; ++round) {
        CZelDoc doc;
        ASSERT_TRUE(doc.OpenCompoundFile(round == 0 ? saved : m_dir.filePath("round1.mrt")));
        const QString out = m_dir.filePath(QStringLiteral("round%1.mrt").arg(round + 1));
        ASSERT_TRUE(doc.SaveToCompoundFile(out));
        (round == 0 ? first : second) = olefiletest::Run(kStreams, out);
    }
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(first, second);
}

// Benchmark (MIR_BENCH=1): a hundred pages of text (50 lines of 80 characters a page) served by
// another process, from the paste key to the pasted text read back off the clipboard.
TEST_F(ClipPeersOnScreen, BenchmarkPastingAHundredPagesFromAnotherProcess)
{
    if (qEnvironmentVariable("MIR_BENCH") != QLatin1String("1"))
        GTEST_SKIP() << "a benchmark: set MIR_BENCH=1";
    QByteArray pages;
    for (int line = 0; line < 100 * 50; ++line)
        pages += QByteArray("line ").append(QByteArray::number(line)).leftJustified(80, 'x') + "\r\n";
    xtest::Program p;
    StartEditable(p, 0);
    ClickAt(300, 300);
    Key("ctrl+Home");
    PutOnClipboard(Display(), pages, "UTF8_STRING");
    QElapsedTimer t;
    t.start();
    Key("ctrl+v");
    const QString got = CopiedText();
    const qint64 ms = t.elapsed();
    EXPECT_TRUE(got.startsWith(QString::fromLatin1(pages))) << got.size();
    std::printf("[ BENCH    ] paste of 100 pages (%lld bytes) from xclip, read back: %lld ms\n", qlonglong(pages.size()), qlonglong(ms));
}
