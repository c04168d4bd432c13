/*
 * Tests the script parser, the runner, the named entry list and the consent for document scripts.
 * The runner tests write a script into the fixture's folder, run it and compare the document text,
 * the recorded prompts and the shared state left behind, namely the last script path and the
 * running flag. That path is a static that survives from one test to the next, so checks on it
 * compare with a value known in the same test. The consent tests go through the dispatch call
 * instead, with queued answers standing for the user.
 */
#include "automation/macros/scriptrun.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include "automation/macros/basicscript.h"
#include "automation/macros/macros_testing.h"
#include "docfile/zeldoc.h"
#include "editing/inputservices.h"
#include "model/scriptlist.h"

namespace {

using macrotest::MacroFixture;

// The whole file is read before anything runs: a statement outside the subset names its line and
// nothing of the script happens.
TEST(BasicScript, ErrorsNameTheirLineAndNothingIsKept)
{
    struct Case {
        const char* text;
        int line;
    };
    // Lines count from 1. An undeclared name, an unknown method, a bad literal and a repeated name
    // are all caught while parsing: 2147483648 is one above the largest 32-bit signed value, and d
    // and D count as the same name. A Sub left open is reported at its last line, 2.
    const Case cases[] = {
        {"Sub Main\r\n    If 1 Then\r\nEnd Sub\r\n", 2},
        {"Sub Main\r\n    Dim i As Long\r\n    For i = 1 To 3\r\n    Next\r\nEnd Sub\r\n", 3},
        {"Sub Main\r\n    Dim x As Long\r\n    y = 1\r\nEnd Sub\r\n", 3},
        {"Sub Main\r\n    Dim z As Object\r\n    Set z = CreateObject(\"ZEL90.IF\")\r\n    Dim d As Integer\r\n"
         "    d = z.NoSuchMethod(1)\r\nEnd Sub\r\n",
         5},
        {"Sub Main\r\n    Dim z As Object\r\n    Dim d As Integer\r\n    d = z.InsertChar(-1)\r\nEnd Sub\r\n", 4},
        {"Sub Main\r\n    Dim z As Object\r\n    Set z = CreateObject(\"Shell.Application\")\r\nEnd Sub\r\n", 3},
        {"Sub Main\r\n    Dim d As Integer\r\n    d = \"open\r\nEnd Sub\r\n", 3},
        {"Sub Main\r\n    Dim d As Integer\r\n    d = 2147483648\r\nEnd Sub\r\n", 3},
        {"Sub Main\r\n    Dim d As Variant\r\nEnd Sub\r\n", 2},
        {"Sub Main\r\n    Dim d As Long\r\n    Dim D As Long\r\nEnd Sub\r\n", 3},
        {"Sub Main\r\nEnd Sub\r\n    Shell(\"x\")\r\n", 3},
        {"    Dim d As Long\r\n    d = 1\r\n", 2},
        {"Sub Main\r\n    Dim d As Long\r\n", 2},
        {"Sub Main\r\n    Dim d As Long\r\n    d = Shell(\"rm -rf /\")\r\nEnd Sub\r\n", 3},
    };
    for (const Case& c : cases) {
        TCBasicScript script;
        TCBasicError error;
        EXPECT_FALSE(script.Parse(QString::fromLatin1(c.text), error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        // Statements parsed before the faulty line must be dropped as well, so a failed parse
        // leaves no half program to run.
        EXPECT_TRUE(script.Statements().empty() && script.Variables().empty());
    }
}

TEST(BasicScript, FilesInTheCodePageOrUtf8WithAMark)
{
    // The same syllable, U+AC00, comes from two bytes in the Korean code page and, below, from
    // three bytes of UTF-8 after the mark EF BB BF. Without that mark the bytes are taken as code
    // page text.
    EXPECT_EQ(TCBasicScript::DecodeFile(QByteArray("\xB0\xA1")), QString(QChar(0xAC00)));
    EXPECT_EQ(TCBasicScript::DecodeFile(QByteArray("\xEF\xBB\xBF\xEA\xB0\x80")), QString(QChar(0xAC00)));
}

class ScriptRunner : public MacroFixture {};

TEST_F(ScriptRunner, TheSubsetRuns)
{
    // Keywords and names are written in mixed case on purpose, as they must match without regard
    // to it. ChrW$ takes a signed 16-bit value: -21504 + 65536 = 44032, which is U+AC00, and 44033
    // is U+AC01.
    const QString path = WriteScript(QStringLiteral("all.SBL"), {
        QStringLiteral("' a comment"),
        QStringLiteral("sub main"),
        QStringLiteral("    Dim Zel90 As Object"),
        QStringLiteral("    Dim dmy As Integer"),
        QStringLiteral("    Dim i0 As Long"),
        QStringLiteral("    Dim i1 As Long"),
        QStringLiteral("    Rem another comment"),
        QStringLiteral("    SET zel90 = CreateObject(\"zel90.if\")"),
        QStringLiteral("    dmy = ZEL90.insertstring(-1, \"say \"\"hi\"\"\" & Chr$(33) & ChrW$(-21504) & ChrW$(44033)) ' it"),
        QStringLiteral("    i0 = 5"),
        QStringLiteral("    i1 = i0"),
        QStringLiteral("    dmy = Zel90.InsertChar(-1, 13)"),
        QStringLiteral("    dmy = Zel90.InsertString(-1, \"x\" & i1)"),
        QStringLiteral("end sub"),
    });
    EXPECT_TRUE(Run(path));
    EXPECT_TRUE(prompts.Shown().empty()) << prompts.Shown().front().text.toStdString();
    // Doubled quotes give one quote, Chr$(33) is the exclamation mark, character 13 shows as \r,
    // and the number 5 joins "x" as text. The "|" comes from Text(), which returns it even for an
    // empty document.
    EXPECT_EQ(Text(), QStringLiteral("say \"hi\"!\uAC00\uAC01\rx5|"));
    EXPECT_EQ(LastScriptPath(), path);
    EXPECT_FALSE(InputState().scriptRunning);
}

TEST_F(ScriptRunner, AnErrorInTheFileRunsNothingAndNamesFileAndLine)
{
    const QString path = WriteScript(QStringLiteral("bad.SBL"),
                                     Script({QStringLiteral("    dmy = Zel90.InsertString(-1, \"ab\")"),
                                             QStringLiteral("    If dmy Then")}));
    EXPECT_FALSE(Run(path));
    // The InsertString line is valid by itself, yet nothing is typed, because parsing covers the
    // whole script before the first statement runs.
    EXPECT_EQ(Text(), QStringLiteral("|"));
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown()[0].text, QStringLiteral("The macro cannot run: nothing was done.\n%1, line 6: this statement is not understood").arg(path));
    // Either state is accepted, since an earlier test may have left its own path; only the refused
    // one must not appear.
    EXPECT_TRUE(LastScriptPath().isEmpty() || LastScriptPath() != path);
}

TEST_F(ScriptRunner, AMismatchStopsAtItsLineAfterTheEarlierStatements)
{
    // A string where InsertChar wants a number passes the parser and fails only when the statement
    // runs, unlike the cases above.
    const QString path = WriteScript(QStringLiteral("mismatch.SBL"),
                                     Script({QStringLiteral("    dmy = Zel90.InsertString(-1, \"ab\")"),
                                             QStringLiteral("    dmy = Zel90.InsertChar(-1, \"x\")"),
                                             QStringLiteral("    dmy = Zel90.InsertString(-1, \"cd\")")}));
    // A run that stops on an error still counts as a run, so the result is true and "ab" stays in
    // the document while "cd" is never typed.
    EXPECT_TRUE(Run(path));
    EXPECT_EQ(Text(), QStringLiteral("ab|"));
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown()[0].text, QStringLiteral("The macro stopped.\n%1, line 6: type mismatch").arg(path));
    EXPECT_FALSE(InputState().scriptRunning);
}

TEST_F(ScriptRunner, MissingAndEmptyFiles)
{
    // A missing file returns before the refuse step, hence no prompt; an empty one exists, so it
    // gets a message.
    EXPECT_FALSE(Run(folder.filePath(QStringLiteral("none.SBL"))));
    EXPECT_TRUE(prompts.Shown().empty()) << "a missing file ends quietly";
    const QString empty = WriteBytes(QStringLiteral("empty.SBL"), QByteArray());
    EXPECT_FALSE(Run(empty));
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_TRUE(prompts.Shown()[0].text.startsWith(QStringLiteral("Not able to run file '%1'").arg(empty)));
}

// The tail after "::" is the script's; the file is the part before it, and the text is kept whole.
TEST_F(ScriptRunner, TailAndDeletion)
{
    const QString path = WriteScript(QStringLiteral("tail.SBL"), Script({QStringLiteral("    dmy = Zel90.InsertChar(-1, 97)")}));
    ScriptRunDialog dialog(view, view);
    EXPECT_TRUE(dialog.RunScriptFile(path + QStringLiteral("::7"), false, false));
    EXPECT_EQ(dialog.ScriptText(), path + QStringLiteral("::7"));
    EXPECT_EQ(LastScriptPath(), path + QStringLiteral("::7"));
    // A temporary script goes after its run and leaves the last script alone.
    const QString temp = WriteScript(QStringLiteral("temp.SBL"), Script({QStringLiteral("    dmy = Zel90.InsertChar(-1, 98)")}));
    EXPECT_TRUE(Run(temp, true));
    // Here the runner itself removes the file, since deletion was asked for.
    EXPECT_FALSE(QFile::exists(temp));
    EXPECT_EQ(LastScriptPath(), path + QStringLiteral("::7"));
    // Both scripts typed: 97 is "a" from the first and 98 is "b" from the temporary one.
    EXPECT_EQ(Text(), QStringLiteral("ab|"));
}

// Stop in the running window ends a long run between two statements.
TEST_F(ScriptRunner, StopEndsALongRun)
{
    QStringList body;
    // Far more statements than can run before the click, so a run that finished by itself would
    // break the upper bound below.
    constexpr int kStatements = 20000;
    for (int i = 0; i < kStatements; ++i)
        body << QStringLiteral("    dmy = Zel90.InsertChar(-1, 97)");
    const QString path = WriteScript(QStringLiteral("long.SBL"), Script(body));
    int seen = 0;
    bool clicked = false;
    // Run blocks until its window closes, so the click has to come from a timer that fires inside
    // the dialog's own event loop.
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != QLatin1String("ScriptRunDialog"))
            return;
        EXPECT_TRUE(InputState().scriptRunning);
        // Waiting for the fifth turn lets some statements run first, which the check for more than
        // zero characters needs.
        if (++seen == 5) {
            auto* stop = modal->findChild<QPushButton*>(QStringLiteral("stop"));
            ASSERT_NE(stop, nullptr);
            stop->click();
            clicked = true;
            watch.stop();
        }
    });
    watch.start();
    EXPECT_TRUE(Run(path));
    watch.stop();
    EXPECT_TRUE(clicked);
    // One is taken off for the "|" that Text() adds.
    const int typed = int(Text().size()) - 1;
    EXPECT_GT(typed, 0);
    // Statements and watch ticks share the loop, so only a few characters are expected; 100 leaves
    // ample room and is still far below 20000.
    EXPECT_LT(typed, 100) << "the run went on after Stop";
    EXPECT_FALSE(InputState().scriptRunning);
}

TEST(NamedEntryList, FindRemoveAndRelease)
{
    // Release is a plain function pointer, so the lambda cannot capture and the record has to be
    // static. It is cleared in case the test is repeated in one process.
    static std::vector<int32_t> released;
    released.clear();
    {
        TCNamedEntryList list([](int32_t data) { released.push_back(data); });
        EXPECT_EQ(list.Add(QStringLiteral("a"), QStringLiteral("1"), 10), 1);
        EXPECT_EQ(list.Add(QStringLiteral("b"), QStringLiteral("2"), 20), 2);
        EXPECT_EQ(list.Add(QStringLiteral("a"), QStringLiteral("3"), 30), 3);
        int index = 0;
        TCNamedEntryList::Position p = list.Find(QStringLiteral("b"), &index);
        EXPECT_EQ(index, 1);
        EXPECT_EQ(TCNamedEntryList::GetValueAt(p), QStringLiteral("2"));
        EXPECT_EQ(list.Find(QStringLiteral("A"), &index), nullptr);
        EXPECT_EQ(index, -1);
        EXPECT_EQ(list.GetData(QStringLiteral("a")), 10) << "the first of equal names";
        EXPECT_EQ(list.Remove(QStringLiteral("x")), -1);
        EXPECT_EQ(list.Remove(QStringLiteral("a")), 2);
        EXPECT_EQ(list.GetValue(QStringLiteral("a")), QStringLiteral("3"));
        EXPECT_EQ(TCNamedEntryList::GetNameAt(nullptr), QString());
    }
    // Remove released 10, the first "a"; leaving the block destroyed the list, which released 20
    // and 30 in insertion order.
    EXPECT_EQ(released, (std::vector<int32_t>{10, 20, 30}));
    // Without a release function, entries are dropped and nothing is called.
    TCNamedEntryList quiet;
    quiet.Add(QStringLiteral("a"), QString(), 1);
    quiet.RemoveAll();
    EXPECT_EQ(quiet.GetCount(), 0);
}

// A script the document carries runs only when the user agreed, once per document.
class DocumentScripts : public MacroFixture {
protected:
    int Execute(const QString& name)
    {
        QVariantList out;
        // -999 marks a failed call, apart from the 0 and 1 the method itself gives.
        if (TC_IF::Program().Call(302, {id, name}, out) != TCCallStatus::Ok || out.isEmpty())
            return -999;
        return out.front().toInt();
    }
};

TEST_F(DocumentScripts, ExecuteScriptAsksOncePerDocument)
{
    const QString source = WriteScript(QStringLiteral("greet.SBL"), Script({QStringLiteral("    dmy = Zel90.InsertString(-1, \"hi\")")}));
    ASSERT_GT(doc->GetScriptList()->AddScript(QStringLiteral("greet"), QString(), source, QString(), TCScriptList::kContent), 0);
    // With the source gone, the text that runs can only come from the copy held in the document.
    QFile::remove(source);
    const QString last = LastScriptPath();

    // A No is not remembered: the next call asks again, gets Yes, and the third runs without a
    // prompt, which makes two prompts in all.
    prompts.Queue(fw::IDNO);
    EXPECT_EQ(Execute(QStringLiteral("greet")), 0);
    EXPECT_EQ(Text(), QStringLiteral("|"));
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_TRUE(prompts.Shown()[0].text.contains(QStringLiteral("\"greet\""))) << prompts.Shown()[0].text.toStdString();
    EXPECT_TRUE(prompts.Shown()[0].text.contains(doc->GetTitle()));

    prompts.Queue(fw::IDYES);
    EXPECT_EQ(Execute(QStringLiteral("greet")), 1);
    EXPECT_EQ(Text(), QStringLiteral("hi|"));
    EXPECT_EQ(Execute(QStringLiteral("greet")), 1);
    EXPECT_EQ(Text(), QStringLiteral("hihi|"));
    EXPECT_EQ(prompts.Shown().size(), 2u) << "asked once the user agreed";
    EXPECT_EQ(LastScriptPath(), last) << "the temporary copy is gone and not remembered";

    // Another document asks again; without anyone to answer it is refused.
    const int other = host.NewDocument();
    CZelDoc* second = host.Document(other);
    ASSERT_GT(second->GetScriptList()->AddScript(QStringLiteral("greet"), QString(),
                                                 WriteScript(QStringLiteral("g2.SBL"), Script({})), QString(),
                                                 TCScriptList::kContent),
              0);
    QVariantList out;
    ASSERT_EQ(TC_IF::Program().Call(302, {other, QStringLiteral("greet")}, out), TCCallStatus::Ok);
    EXPECT_EQ(out.front().toInt(), 0) << "the default answer is No";
    EXPECT_EQ(prompts.Shown().size(), 3u);
}

} // namespace
