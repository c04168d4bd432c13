/*
 * Fills a log by hand, has the writer turn it into a script and compares the bytes with the
 * expected lines. A small wrapper owns the log and gives back the finished file's content, and two
 * helpers build the expected text, so that a case lists only its own statements. Some tests go
 * further and parse the script again or run it in a document, which shows that the output is not
 * only as expected but also readable by the interpreter.
 */
#include "automation/macros/macroscript.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "automation/macrolog.h"
#include "automation/macros/basicscript.h"
#include "automation/macros/macros_testing.h"

namespace {

// A log of the test's own, filled while recording and read afterwards.
class Log {
public:
    // Recording lasts from construction until Script() stops it, so actions have to be added
    // before that call.
    Log() { m_log.StartRecording(); }
    CMacroLog& operator*() { return m_log; }
    CMacroLog* operator->() { return &m_log; }
    void Type(std::initializer_list<int> codes)
    {
        // One action per code, as single key presses would give. The cast makes 0xAC00 negative,
        // which is why the script shows -21504.
        for (int c : codes)
            m_log.Record(8218, {int16_t(c)});
    }
    // The script written from the log, as bytes.
    QByteArray Script()
    {
        m_log.StopRecording();
        QTemporaryDir dir;
        CMacroScriptWriter writer(dir.filePath(QStringLiteral("_Macro.SBL")));
        // The failure texts match no expected script, so a comparison fails and shows which step
        // went wrong.
        if (!writer.WriteScript(m_log))
            return "not written";
        QFile f(writer.TargetPath());
        // The bytes are read before the temporary folder is destroyed and its file deleted.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("not read");
    }

private:
    CMacroLog m_log;
};

QByteArray Lines(std::initializer_list<const char*> lines)
{
    QByteArray out;
    for (const char* l : lines)
        out += QByteArray(l) + "\r\n";
    return out;
}

// Mirrors the frame the writer puts around the statements. The blank line after the variable
// declarations appears only when there are some, as in the header.
QByteArray Body(std::initializer_list<const char*> lines, std::initializer_list<const char*> dims = {})
{
    QByteArray out = Lines({"Sub Main", "", "    Dim Zel90  As Object", "    Dim dmy    As Integer", ""});
    for (const char* d : dims)
        out += QByteArray(d) + "\r\n";
    if (dims.size() > 0)
        out += "\r\n";
    out += Lines({"    Set Zel90 = CreateObject(\"ZEL90.IF\")", ""});
    out += Lines(lines);
    out += Lines({"", "End Sub"});
    return out;
}

TEST(MacroScriptWriter, EmptyLogGivesTheBareSubroutine)
{
    Log log;
    // The two blank lines in a row are the header's, after the Set line, and the trailer's, before
    // "End Sub".
    EXPECT_EQ(log.Script(), QByteArray("Sub Main\r\n\r\n    Dim Zel90  As Object\r\n    Dim dmy    As Integer\r\n\r\n"
                                       "    Set Zel90 = CreateObject(\"ZEL90.IF\")\r\n\r\n\r\nEnd Sub\r\n"));
}

TEST(MacroScriptWriter, TypingRunsBecomeStringsAndControlCharactersTheirOwnLines)
{
    struct Case {
        std::initializer_list<int> typed;
        QByteArray expected;
    };
    // The cases cover text cut by a control character, a single character, two control characters
    // in a row and text that needs escaping. In the last, 0x00E9 is 233 and the bytes B0 A1 are
    // U+AC00 in code page 949.
    const Case cases[] = {
        {{97, 98, 13, 99},
         Body({"    dmy = Zel90.InsertString(-1, \"ab\")", "    dmy = Zel90.InsertChar(-1, 13)",
               "    dmy = Zel90.InsertChar(-1, 99)"})},
        {{0xAC00}, Body({"    dmy = Zel90.InsertChar(-1, -21504)"})},
        {{13, 13}, Body({"    dmy = Zel90.InsertChar(-1, 13)", "    dmy = Zel90.InsertChar(-1, 13)"})},
        // A typed quote is doubled; a character the code page lacks is joined in.
        {{'a', '"', 0x00E9, 0xAC00},
         Body({"    dmy = Zel90.InsertString(-1, \"a\"\"\" & ChrW$(233) & \"\xB0\xA1\")"})},
    };
    for (const Case& c : cases) {
        // A new log for each case, so that no typing carries over.
        Log log;
        log.Type(c.typed);
        EXPECT_EQ(log.Script(), c.expected);
    }
}

TEST(MacroScriptWriter, PendingTextIsWrittenBeforeTheNextAction)
{
    Log log;
    log.Type({'a', 'b', 'c'});
    // The expected line is Bold(-1, 1) although one value is given here: Record puts the document
    // id in front.
    log->Record(8331, {int16_t(1)});
    // With no block the writer supplies the -1 itself, except for NewDoc in the next action, which
    // takes no argument.
    log->AddAction(8529, nullptr);
    log->AddAction(8203, nullptr);
    EXPECT_EQ(log.Script(), Body({"    dmy = Zel90.InsertString(-1, \"abc\")", "    dmy = Zel90.Bold(-1, 1)",
                                  "    dmy = Zel90.ParaAlignBothDistributed(-1)", "    dmy = Zel90.NewDoc()"}));
}

TEST(MacroScriptWriter, ObjectsBecomeVariablesThatLaterStatementsName)
{
    Log log;
    // The first variable gets id 0 and holds table 5. The Table action below passes that id as its
    // last field, which becomes "i0 =".
    const int table = log->AddVariable(1, QStringLiteral("TableID"), std::make_unique<int32_t>(5));
    log->Record(8344, {int16_t(0), int16_t(2), int16_t(3), int32_t(10), int32_t(20), int32_t(30), int32_t(40),
                       int32_t(table)});
    const int frame = log->AddVariable(1, QStringLiteral("FrameID"), std::make_unique<int32_t>(7));
    const QString note = QStringLiteral("the table's frame");
    // Table 5 is found in variable 0 and written as i0, while the last field makes i1 the target.
    // Style 3 puts the note on the same line.
    log->Record(8462, {int32_t(5), int32_t(frame)}, &note, 3);
    // A frame made in the recording is named by its variable; one from before by its number.
    log->Record(8290, {int32_t(7), int16_t(0)});
    log->Record(8290, {int32_t(8), int16_t(0)});
    EXPECT_EQ(log.Script().toStdString(), Body({"    i0 = Zel90.Table(-1, 0, 2, 3, 10, 20, 30, 40)",
                                  "    i1 = Zel90.GetTableFrameID(-1, i0) 'the table's frame",
                                  "    dmy = Zel90.SelectFrame(-1, i1, 0)", "    dmy = Zel90.SelectFrame(-1, 8, 0)"},
                                 {"    Dim i0     As Long", "    Dim i1     As Long"}).toStdString());
}

TEST(MacroScriptWriter, DeclarationsAreTwentyTwoCharactersLong)
{
    Log log;
    // Eleven variables reach i10, the first name with two digits, where one padding space fewer
    // must keep the width.
    for (int i = 0; i <= 10; ++i)
        log->AddVariable(1, QStringLiteral("FrameID"), std::make_unique<int32_t>(i));
    const QByteArray script = log.Script();
    EXPECT_TRUE(script.contains("\r\n    Dim i0     As Long\r\n")) << script.constData();
    EXPECT_TRUE(script.contains("\r\n    Dim i10    As Long\r\n\r\n")) << script.constData();
    EXPECT_EQ(QByteArray("    Dim i10    As Long").size(), 22);
}

TEST(MacroScriptWriter, CommentStylesAndSpacing)
{
    Log log;
    const QString note = QStringLiteral("hello");
    // Style 4 with both blank lines: the rules have seven dashes for a note of five letters.
    log->Record(8331, {int16_t(1)}, &note, 4 | 0x10 | 0x20);
    log->Record(8333, {int16_t(1)}, &note, 1);
    log->Record(8332, {int16_t(1)}, &note, 2);
    EXPECT_EQ(log.Script(), Body({"", "    '-------", "    ' hello", "    '-------", "    dmy = Zel90.Bold(-1, 1)", "",
                                  "    '-----", "    dmy = Zel90.Italic(-1, 1)", "    ' hello",
                                  "    dmy = Zel90.UnderLine(-1, 1)"}));
}

// A quote or a line break in a text would end the string early and let the rest of the text run
// as statements: the text is written so that it parses and reads back unchanged.
TEST(MacroScriptWriter, QuotesAndLineBreaksInPathsAreEscapedAndTheFileParses)
{
    Log log;
    // Written out plainly, this path would close the string and add a CloseDoc statement. The
    // quote must be doubled and each line break must become ChrW$(13) or ChrW$(10), with an empty
    // piece between the neighbouring two.
    log->Record(8204, {QStringLiteral("/tmp/a\")\r\n    dmy = Zel90.CloseDoc(-1) '\nb.mrt")});
    const QString note = QStringLiteral("two\nlines");
    log->Record(8331, {int16_t(1)}, &note, 3);
    const QByteArray script = log.Script();
    EXPECT_EQ(script, Body({"    dmy = Zel90.OpenDoc(\"/tmp/a\"\")\" & ChrW$(13) & \"\" & ChrW$(10) & \"    dmy = "
                            "Zel90.CloseDoc(-1) '\" & ChrW$(10) & \"b.mrt\")",
                            "    dmy = Zel90.Bold(-1, 1) 'two lines"}));
    TCBasicScript parsed;
    TCBasicError error;
    ASSERT_TRUE(parsed.Parse(TCBasicScript::DecodeFile(script), error)) << error.line << error.message.toStdString();
    // The declarations make no statements. A fourth entry would mean that part of the path had
    // been read as code.
    ASSERT_EQ(parsed.Statements().size(), 3u) << "only the Set line and the two calls";
    // Statement 0 is the Set line, so 1 is OpenDoc, whose argument is a join because of the ChrW$
    // parts.
    EXPECT_EQ(parsed.Statements()[1].args.front().kind, TCBasicExpr::kJoin);
}

TEST(MacroScriptWriter, AFileThatCannotBeCreatedEmptiesTheTarget)
{
    CMacroLog log;
    CMacroScriptWriter writer(QStringLiteral("/nonexistent-folder/x/_Macro.SBL"));
    EXPECT_FALSE(writer.WriteScriptHeader(log));
    EXPECT_TRUE(writer.TargetPath().isEmpty());
    // With no open file, both remaining steps must refuse.
    EXPECT_FALSE(writer.WriteScriptText(QStringLiteral("x")));
    EXPECT_FALSE(writer.WriteScriptTrailer());
}

// What the writer writes runs: typed text with quotes, Hangul and characters outside the code
// page comes back in the document as it was typed.
class GeneratedScript : public macrotest::MacroFixture {};

TEST_F(GeneratedScript, RunsAndTypesTheSameText)
{
    Log log;
    // The Return splits this into three statements: a string, InsertChar 13 and a second string.
    // The last two codes before z are the halves of one emoji, written as two ChrW$ parts that
    // must meet again in the document.
    log.Type({'a', '"', 'b', 13, 0xAC00, 0x00E9, 0xD83D, 0xDE00, 'z'});
    // The script is already encoded, so its bytes are stored as they are; WriteScript would encode
    // them again.
    const QString path = WriteBytes(QStringLiteral("typed.SBL"), log.Script());
    ASSERT_TRUE(Run(path));
    EXPECT_TRUE(prompts.Shown().empty()) << prompts.Shown().front().text.toStdString();
    EXPECT_EQ(Text(), QStringLiteral("a\"b\r\uAC00\u00E9\U0001F600z|"));
}

} // namespace
