// Test helpers for the real program on a virtual X server (Xvfb): program processes started on a
// document (read-only, as the program opens every document) or on the one kind of document it
// edits (a killed run's copy recovered at start-up), keys and the mouse by xdotool, the clipboard
// served and read by xclip or by a small Qt program of the tests (mir_peerhelper, which also drags
// files in by XDND), and a small document written by the program's own writer that holds a block
// with a footnote, a field and a picture.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include <QDir>
#include <QFile>
#include <QColor>
#include <QImage>
#include <QMimeData>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "app/recovery_testing.h"
#include "app/services.h"
#include "app/xwindows_testing.h"
#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/noteinsert.h"
#include "editing/notes.h"
#include "editing/zelop.h"
#include "fields/field.h"
#include "fields/fieldarray.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "framework/xvfb_testing.h"
#include "layout/reflow.h"
#include "mir_testdirs.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "pathstore.h"
#include "pictures/imgobj.h"
#include "pictures/imgstack.h"

namespace clippeers {

inline const QString kProgram = QStringLiteral(MIR_BINARY_DIR "/bin/mirview");
inline const QString kHelper = QStringLiteral(MIR_BINARY_DIR "/bin/mir_peerhelper");
inline const QString kWelcome = QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt");
inline constexpr char kTitle[] = "Mireth Viewer - %1";
// Every stream of a compound file, by path, with its bytes in hexadecimal (olefile's reading).
inline constexpr char kStreams[] = "import olefile,sys,binascii\n"
                                   "f=olefile.OleFileIO(sys.argv[1])\n"
                                   "for s in sorted(f.listdir()):\n"
                                   "  print('/'.join(s).replace('\\x05','#')+' '+binascii.hexlify(f.openstream(s).read()).decode())\n";

// The picture store's stream (zlib after a 16-byte head that starts "ZLS", 0x1A): its item count,
// then each item's references and embedded references (offsets 28 and 32 of its fixed record,
// after the 12-byte element head).
inline constexpr char kPictureStore[] = "import olefile,sys,zlib,struct\n"
                                        "d=olefile.OleFileIO(sys.argv[1]).openstream('Image Stack').read()\n"
                                        "if d[:4]==b'ZLS\\x1a': d=zlib.decompress(d[16:])\n"
                                        "n=struct.unpack_from('<I',d,12)[0]\n"
                                        "print('items',n)\n"
                                        "at=16\n"
                                        "for i in range(n):\n"
                                        "  fixed,tail=struct.unpack_from('<II',d,at+4)\n"
                                        "  refs,emb=struct.unpack_from('<ii',d,at+12+28)\n"
                                        "  print('refs',refs,'embedded',emb)\n"
                                        "  at+=12+fixed+tail\n";

inline QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QByteArray RunOn(const QString& display, const QString& program, const QStringList& args, int* exitCode = nullptr,
                        const QByteArray& input = {})
{
    QProcess tool;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("DISPLAY", display);
    tool.setProcessEnvironment(e);
    tool.start(program, args);
    if (!input.isNull()) {
        tool.write(input);
        tool.closeWriteChannel();
    }
    tool.waitForFinished(20000);
    if (exitCode)
        *exitCode = tool.exitCode();
    return tool.readAllStandardOutput();
}

// xclip -i serves the clipboard from a background copy of itself until another client takes it.
inline void PutOnClipboard(const QString& display, const QByteArray& bytes, const QString& target = {})
{
    QStringList args{"-i", "-selection", "clipboard"};
    if (!target.isEmpty())
        args << "-t" << target;
    int code = -1;
    RunOn(display, "xclip", args, &code, bytes);
    ASSERT_EQ(code, 0);
}

inline QByteArray ClipboardText(const QString& display)
{
    return RunOn(display, "xclip", {"-o", "-selection", "clipboard", "-t", "UTF8_STRING"});
}

// The footnote references of the body text in reading order (their numbers), and the text of
// each note without its paragraph ends.
inline std::vector<int> FootnoteNumbers(CZelDoc& doc)
{
    std::vector<int> out;
    for (int p = 0; p < doc.GetBodyPages()->GetSize(); ++p) {
        TCFrame* body = doc.GetBodyPages()->GetAt(p)->GetFirstFrame();
        TCLineList* lines = body ? body->GetLineList() : nullptr;
        for (TCLine* l = lines ? lines->GetFirst() : nullptr; l; l = lines->GetNext(l))
            for (int i = 0; i < l->GetCharCount(); ++i)
                if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); IsFootnoteRef(*n))
                    out.push_back(int(n->value & 0xFFFF));
    }
    return out;
}

inline QString FootnoteText(CZelDoc& doc, int number)
{
    QString out;
    for (TCLine* l = FindNoteText(&doc, kNoteKindFootnote, number); l && l->GetNoteNumber() == number;
         l = l->GetOwner() ? l->GetOwner()->GetNextLine(l) : nullptr)
        for (int i = 0; i < l->GetCharCount(); ++i)
            if (const TCCharNode* c = l->GetCharNode(uint16_t(i)); c->kind == 0 && c->value != 10 && c->value != 13)
                out += QChar(char16_t(c->value));
    return out;
}

// A new document of one paragraph, `head` then a footnote whose text is `note`, then (with
// `objects`) a field around "field text" and a picture (an 8 by 8 square of `colour`) standing
// in the text, then `tail`; laid out and saved by the program's own writer. False when a step
// failed.
inline bool WriteBlockDocument(const QString& path, const QString& head, const QString& note, bool objects,
                               const QString& tail, uint32_t colour = 0x3366CC)
{
    InstallDocumentServices();
    CZelDoc doc;
    if (!doc.OnNewDocument())
        return false;
    for (int id : {kFootnoteStyleString, kEndnoteStyleString})
        doc.FindOrAddStyle(ReservedStyleName(id), nullptr, nullptr);
    TCFrame* body = doc.GetBodyPages()->GetAt(0)->GetFirstFrame();
    TCLine* line = body ? body->GetFirstLine() : nullptr;
    if (!line || !line->GetNodes())
        return false;
    const uint16_t att = line->GetCharNode(0) ? line->GetCharNode(0)->attr : 0;
    TCCharNodeArray* nodes = line->GetNodes();
    nodes->RemoveAll();
    nodes->InsertText(head + tail + QChar(10), att, 0);
    if (objects) {
        int at = int(head.size());
        std::unique_ptr<TCField> field = doc.GetFieldArray()->CreateFieldByTag(0);
        field->SetName(QStringLiteral("BlockField"));
        const uint16_t fieldId = doc.GetFieldArray()->AddField(field);
        nodes->InsertAt(at++, MakeCharNode(fieldId, att, 4, 1));
        nodes->InsertText(QStringLiteral(" field text "), att, at);
        at += 12;
        nodes->InsertAt(at, MakeCharNode(fieldId, att, 4, 2));
    }
    ReflowFrame(&doc, body);
    TCZelOp* op = doc.GetZelOp();
    if (!op || !op->GetCaret())
        return false;
    op->m_mouseMode = 1;
    if (objects) {
        // The picture goes in as a pasted one does, at the caret after the field.
        op->GetCaret()->SetPosition(body->GetFirstLine(), int(head.size()) + 14, TCCaret::kText);
        QImage square(8, 8, QImage::Format_RGB32);
        square.fill(QColor::fromRgb(colour));
        QMimeData data;
        data.setImageData(square);
        if (!op->PasteClipboardPicture(data))
            return false;
    }
    op->GetCaret()->SetPosition(body->GetFirstLine(), int(head.size()), TCCaret::kText);
    if (!InsertFootnote(*op))
        return false;
    if (op->InsertString(reinterpret_cast<const char16_t*>(note.utf16()), int(note.size()), 0, 1, 0, 0, 0, nullptr) != 1)
        return false;
    return doc.SaveToCompoundFile(path);
}

// Program processes on a virtual X server of the test's own, with a profile of its own.
class PeersOnScreen : public ::testing::Test {
protected:
    // `display`: the first display number to try; `shots`: the screenshots' file names, with %1
    // for what they show.
    PeersOnScreen(int display, const char* shots) : m_firstDisplay(display), m_keep(QString::fromLatin1(shots)) {}
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty()
            || QStandardPaths::findExecutable("xclip").isEmpty() || QStandardPaths::findExecutable("import").isEmpty())
            GTEST_SKIP() << "Xvfb, xdotool, xclip or ImageMagick's import is not installed";
        m_x = std::make_unique<fw::VirtualDisplay>(m_firstDisplay, QStringList{"-screen", "0", "1920x1080x24"});
        ASSERT_FALSE(m_x->Display().isEmpty());
        fw::WriteProfileInt("Tip", "StartUp", 1);
        fw::WriteProfileInt("ChildWinSize", "ChildWinStyle", 1);
        ASSERT_TRUE(m_dir.isValid());
        QDir().mkpath(m_dir.filePath("docs"));
        TRegSetDocumentPath(m_dir.filePath("docs"));
    }
    QString Display() const { return m_x->Display(); }

    // A copy of `source` under `name`, opened by a program process of its own (its own runtime
    // folder, so that it does not hand the file to another running one); the frame at `left`,
    // 900 by 700.
    QString Start(xtest::Program& p, const QString& name, int left, const QString& source = kWelcome)
    {
        const QString copy = m_dir.filePath(name);
        QFile::copy(source, copy);
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        const QString runtime = m_dir.filePath(name + ".run");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        xtest::PlaceFrameAtOrigin(900, 700);
        fw::WriteProfileInt("WinSize", "WinSx", left);
        p.process.setProcessEnvironment(xtest::ProgramEnvironment(Display(), runtime));
        p.process.start(kProgram, {copy});
        EXPECT_TRUE(p.process.waitForStarted());
        bool shown = false;
        for (int i = 0; i < 240 && !shown; ++i) {
            QThread::msleep(250);
            shown = xtest::ShownWindowTitles(Display()).contains(QByteArray(kTitle).replace("%1", name.toUtf8()));
        }
        EXPECT_TRUE(shown) << name.toStdString() << "'s window did not show";
        QThread::msleep(1500);
        return copy;
    }
    // A document the program edits: a killed run's copy of `source` (saved first as `name`.mrt,
    // with a line added by the killed run), recovered at start-up by a double click in the
    // recovery list, the open dialog cancelled. Its window's id.
    QString StartEditable(xtest::Program& p, int left, const QString& source = kWelcome,
                          const QString& name = QStringLiteral("welcome"))
    {
        const QString original = m_dir.filePath(name + ".mrt");
        QFile::copy(source, original);
        QFile::setPermissions(original, QFile::ReadOwner | QFile::WriteOwner);
        InstallDocumentServices();
        EXPECT_TRUE(recoverytest::ChangeAutoSaveAndDie(original));
        const QString runtime = m_dir.filePath(name + ".run");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        xtest::PlaceFrameAtOrigin(900, 700);
        fw::WriteProfileInt("WinSize", "WinSx", left);
        // The recovered copy's window maximised in its frame (a normal one comes up at its least).
        fw::WriteProfileInt("ChildWinSize", "ChildWinStyle", 0);
        const QStringList known = Xdo({"search", "--onlyvisible", "--name", "."}).split('\n', Qt::SkipEmptyParts);
        p.process.setProcessEnvironment(xtest::ProgramEnvironment(Display(), runtime));
        p.process.start(kProgram, {});
        EXPECT_TRUE(p.process.waitForStarted());
        const QString list = WaitForWindow("^Mireth Viewer$", known);
        EXPECT_FALSE(list.isEmpty()) << "no recovery list";
        QThread::msleep(500);
        Xdo({"mousemove", "--window", list, "120", "78", "click", "--repeat", "2", "--delay", "80", "1"});
        const QString open = WaitForWindow("^Open$", known);
        EXPECT_FALSE(open.isEmpty()) << "no open dialog";
        Xdo({"windowfocus", "--sync", open});
        Key("Escape");
        const QString main = WaitForWindow(name + " \\(Copy\\)", known);
        EXPECT_FALSE(main.isEmpty()) << "the recovered copy did not show";
        QThread::msleep(1500);
        return main;
    }
    // Leaving the program saves the copy under `path`: the question's Yes, the name, Enter.
    void LeaveSaving(xtest::Program& p, const QString& main, const QString& path)
    {
        // Windows already there (another process's too) are not the question or the dialog.
        QStringList known = Xdo({"search", "--onlyvisible", "--name", "."}).split('\n', Qt::SkipEmptyParts);
        Xdo({"windowfocus", "--sync", main});
        Key("alt+f");
        Key("x");
        const QString question = WaitForWindow("^Mireth Viewer$", known);
        ASSERT_FALSE(question.isEmpty()) << "no question when leaving";
        known << question;
        Xdo({"windowfocus", "--sync", question});
        Key("Return");
        const QString save = WaitForWindow(".", known);
        Shot("leaving");
        ASSERT_FALSE(save.isEmpty()) << "no save dialog";
        QThread::msleep(500);
        Xdo({"windowfocus", "--sync", save});
        Key("ctrl+a");
        Xdo({"type", "--delay", "20", path});
        Key("Return");
        ASSERT_TRUE(p.process.waitForFinished(60000));
        EXPECT_EQ(p.process.exitCode(), 0);
    }
    QString Xdo(const QStringList& args) { return QString::fromUtf8(RunOn(Display(), "xdotool", args)).trimmed(); }
    QString WaitForWindow(const QString& pattern, const QStringList& known = {}, int seconds = 60)
    {
        for (int i = 0; i < seconds * 4; ++i) {
            for (const QString& found : Xdo({"search", "--onlyvisible", "--name", pattern}).split('\n', Qt::SkipEmptyParts))
                if (!known.contains(found))
                    return found;
            QThread::msleep(250);
        }
        return {};
    }
    void Key(const QString& keys)
    {
        RunOn(Display(), "xdotool", {"key", keys});
        QThread::msleep(400);
    }
    void ClickAt(int x, int y)
    {
        int code = -1;
        RunOn(Display(), "xdotool", {"mousemove", QString::number(x), QString::number(y), "click", "1"}, &code);
        EXPECT_EQ(code, 0);
        QThread::msleep(500);
    }
    // The whole text of the window under the pointer's last click, as a copy gives it to others.
    QString CopiedText()
    {
        RunOn(Display(), "xclip", {"-i", "-selection", "clipboard"}, nullptr, QByteArray("stale"));
        Key("ctrl+a");
        Key("ctrl+c");
        QByteArray text = "stale";
        for (int i = 0; i < 120 && text == "stale"; ++i) {
            QThread::msleep(250);
            text = ClipboardText(Display());
        }
        return QString::fromUtf8(text);
    }
    // The button pressed at `from`, the pointer moved through `path` in small steps, Ctrl held
    // from the second point on when asked, the button let go at the last point.
    void Drag(QPoint from, const std::vector<QPoint>& path, bool ctrl, const QString& shotOnTheWay = {})
    {
        Xdo({"mousemove", QString::number(from.x()), QString::number(from.y())});
        QThread::msleep(300);
        Xdo({"mousedown", "1"});
        QThread::msleep(300);
        QPoint at = from;
        for (size_t k = 0; k < path.size(); ++k) {
            const QPoint to = path[k];
            const int steps = std::max(4, int((to - at).manhattanLength() / 40));
            for (int i = 1; i <= steps; ++i) {
                const QPoint p = at + (to - at) * i / steps;
                Xdo({"mousemove", QString::number(p.x()), QString::number(p.y())});
                QThread::msleep(40);
            }
            at = to;
            if (k == 0 && ctrl)
                Xdo({"keydown", "ctrl"});
            QThread::msleep(200);
        }
        // Another small move at the end, so that the target answers for the last place.
        Xdo({"mousemove", QString::number(at.x() + 1), QString::number(at.y())});
        QThread::msleep(300);
        Xdo({"mousemove", QString::number(at.x()), QString::number(at.y())});
        QThread::msleep(500);
        if (!shotOnTheWay.isEmpty())
            Shot(shotOnTheWay);
        Xdo({"mouseup", "1"});
        QThread::msleep(300);
        if (ctrl)
            Xdo({"keyup", "ctrl"});
        QThread::msleep(1500);
    }

    // Another program (mir_peerhelper) started with `args` on the display; true once it printed
    // `ready`.
    bool StartHelper(xtest::Program& h, const QStringList& args, const QByteArray& ready)
    {
        const QString runtime = m_dir.filePath("helper.run");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = xtest::ProgramEnvironment(Display(), runtime);
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        h.process.setProcessEnvironment(env);
        h.process.start(kHelper, args);
        if (!h.process.waitForStarted())
            return false;
        for (int i = 0; i < 80; ++i) {
            if (HelperSaid(h).contains(ready))
                return true;
            h.process.waitForReadyRead(250);
        }
        return HelperSaid(h).contains(ready);
    }
    // Everything the helper printed so far.
    QByteArray HelperSaid(xtest::Program& h)
    {
        m_helperOut += h.process.readAllStandardOutput();
        return m_helperOut;
    }
    void Shot(const QString& what) { RunOn(Display(), "import", {"-window", "root", m_keep.arg(what)}); }
    // The screen as it is now.
    QImage Screen()
    {
        const QString file = m_dir.filePath("screen.png");
        RunOn(Display(), "import", {"-window", "root", file});
        return QImage(file);
    }

    int m_firstDisplay;
    QString m_keep;
    std::unique_ptr<fw::VirtualDisplay> m_x;
    fw::TempProfile m_profile;
    QTemporaryDir m_dir;
    QByteArray m_helperOut;
};

} // namespace clippeers
