/*
 * Exercises plain-text output at two levels: the writer driven directly, and whole saves through
 * SaveInFormat with numeric format codes. The fixture builds its documents through automation
 * calls, and the tests then read back the bytes that reached the disk. A direct run binds the
 * document, opens the output, sets encoding and separators, and only then walks. Refused saves are
 * judged by their return value, the file left on disk, and the prompts or model messages they
 * raise.
 */
#include "docfile/textwriter.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "automation/apphost_testing.h"
#include "editing/charnode.h"
#include "framework/prompt.h"
#include "model/modelhooks.h"
#include "model/modelprompt.h"

namespace {

using automationtest::AppHost;

// The file's bytes in hexadecimal as xxd prints them (plain, no line breaks).
QString Hex(const QString& path)
{
    // Gives an empty string if xxd does not finish within 30 seconds. Output stays on one line
    // only up to 256 bytes, so longer files would bring line breaks into the result.
    QProcess p;
    p.start(QStringLiteral("xxd"), {QStringLiteral("-p"), QStringLiteral("-c"), QStringLiteral("256"), path});
    return p.waitForFinished(30000) ? QString::fromLatin1(p.readAllStandardOutput()).trimmed() : QString();
}

QByteArray ReadAll(const QString& path)
{
    // A file that cannot be opened reads as empty, so a test that must tell a missing file from an
    // empty one has to ask QFile::exists as well.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class TextWriter : public ::testing::Test {
protected:
    // A new document holding the text; with a second page when asked.
    CZelDoc* Make(const QString& first, const QString& second = QString())
    {
        // The checks here are EXPECT, since ASSERT cannot be used in a function that returns a
        // value; callers test the returned pointer instead.
        const int id = AppHost::CallInt("NewDoc", {});
        EXPECT_EQ(AppHost::CallInt("InsertString", {id, first}), 1);
        if (!second.isEmpty()) {
            EXPECT_EQ(AppHost::CallInt("InsertPageBreak", {id}), 1);
            EXPECT_EQ(AppHost::CallInt("InsertString", {id, second}), 1);
        }
        QApplication::processEvents();
        return host.Document(id);
    }
    AppHost host;
};

// Counting from a fresh start: words begin after breaks; only word characters count.
TEST_F(TextWriter, CountsWordsAndTheirCharacters)
{
    TCTextWriter w;
    w.ResetCounters();
    w.m_counting = true;
    // A u16string is walked rather than the literal, which would also feed its terminating zero.
    // "a" opens the first word, "b" extends it, the space is the one break and "c" opens the
    // second: 2 words, 4 characters.
    for (char16_t c : std::u16string(u"ab cd")) {
        TCCharNode node = MakeCharNode(c, 0, 0);
        w.OnCharNode(nullptr, 0, &node, nullptr);
    }
    EXPECT_EQ(w.m_words, 2u);
    EXPECT_EQ(w.m_wordChars, 4u);
    EXPECT_EQ(w.m_wordBreaks, 1u);
}

TEST_F(TextWriter, UnicodeTextHasItsMarkAndLineEnds)
{
    CZelDoc* doc = Make(QStringLiteral("ab\ncd"));
    ASSERT_NE(doc, nullptr);
    const QString utf16 = host.File("u16.txt");
    ASSERT_EQ(doc->SaveInFormat(utf16, 23, false), 1);
    const QByteArray bytes = ReadAll(utf16);
    ASSERT_GE(bytes.size(), 6);
    // The explicit lengths matter for UTF-16 data: without them QByteArray would stop at the first
    // zero byte.
    EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE", 2));
    EXPECT_EQ(bytes.mid(2, 8), QByteArray("a\0b\0\r\0\n\0", 8));
    // Skips the 2-byte mark and halves the rest: 18 bytes leave 16, which are 8 code units, two
    // letters plus CR LF for each paragraph.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2),
              QStringLiteral("ab\r\ncd\r\n"));
    // UTF-8 behind its mark, and without it when asked.
    const QString utf8 = host.File("u8.txt");
    ASSERT_EQ(doc->SaveInFormat(utf8, 32, false), 1);
    // The literal is split after the mark because "a" and "b" are hex digits and would otherwise
    // be taken into the last escape.
    EXPECT_EQ(ReadAll(utf8), QByteArray("\xEF\xBB\xBF" "ab\r\ncd\r\n"));
    EXPECT_EQ(Hex(utf8), "efbbbf61620d0a63640d0a");
    ASSERT_EQ(doc->SaveInFormat(utf8, 32, true), 1);
    EXPECT_EQ(ReadAll(utf8), QByteArray("ab\r\ncd\r\n"));
    EXPECT_EQ(Hex(utf8), "61620d0a63640d0a");
    EXPECT_EQ(Hex(utf16), "fffe610062000d000a00630064000d000a00");
}

TEST_F(TextWriter, KoreanTextInTheKoreanCodePage)
{
    CZelDoc* doc = Make(QStringLiteral("한글 ab"));
    ASSERT_NE(doc, nullptr);
    const QString path = host.File("ansi.txt");
    ASSERT_EQ(doc->SaveInFormat(path, 7, false), 1);
    // The Windows Korean table: 한 C7 D1, 글 B1 DB.
    EXPECT_EQ(ReadAll(path), QByteArray("\xC7\xD1\xB1\xDB ab\r\n"));
}

TEST_F(TextWriter, PageSeparatorsNumberThePages)
{
    CZelDoc* doc = Make(QStringLiteral("one"), QStringLiteral("two"));
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetPageCount(), 2);
    const QString path = host.File("pages.txt");
    TCTextWriter w;
    ASSERT_TRUE(w.Bind(doc));
    ASSERT_TRUE(w.OpenOutput(path, false));
    // With both encoding flags clear the writer uses the ANSI code page, so this must be set
    // before the walk.
    w.m_utf8 = true;
    w.SetPageSeparator(QStringLiteral("[&p/&x]"));
    w.SetFrameSeparator(QStringLiteral("<&F>"));
    // A completed walk commits the output, which is why the file can be read while the writer
    // still exists.
    ASSERT_EQ(w.WriteAndCount(), TCDocWalker::kComplete);
    const QString text = QString::fromUtf8(ReadAll(path));
    EXPECT_TRUE(text.startsWith(QStringLiteral("[1/0]"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("[2/0]"))) << qPrintable(text);
    EXPECT_LT(text.indexOf("one"), text.indexOf("[2/0]"));
    EXPECT_LT(text.indexOf("[2/0]"), text.indexOf("two"));
    // Checks for a nonzero id without fixing its value.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("<[1-9][0-9]*>"))));
    // Counting only writes nothing, even with an output open.
    const QString counted = host.File("counted.txt");
    TCTextWriter c;
    ASSERT_TRUE(c.Bind(doc));
    ASSERT_TRUE(c.OpenOutput(counted, false));
    EXPECT_EQ(c.Count(), TCDocWalker::kComplete);
    EXPECT_EQ(c.m_words, 2u);
    EXPECT_FALSE(QFile::exists(counted) && ReadAll(counted).size() > 0);
}

// What cannot be written says so and writes nothing; two documents never share a file.
TEST_F(TextWriter, RefusalsWriteNothing)
{
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scoped(&prompts);
    std::vector<int> messages;
    const ModelMessageHook previous =
        SetModelMessageHook([&](int id, const std::vector<int>&) { messages.push_back(id); });
    CZelDoc* doc = Make(QStringLiteral("words"));
    ASSERT_NE(doc, nullptr);
    // The output is created beside its target, so a missing folder already fails at opening.
    EXPECT_EQ(doc->SaveInFormat(host.File("gone/out.txt"), 7, false), 0);
    EXPECT_EQ(prompts.Shown().size(), 1u) << "the file that cannot be made is named";
    EXPECT_EQ(doc->SaveInFormat(host.File("thirteen.txt"), 13, false), 0);
    EXPECT_FALSE(QFile::exists(host.File("thirteen.txt")));
    // An existing file keeps its bytes when a format writes nothing into it.
    const QString kept = host.File("kept.txt");
    {
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    EXPECT_EQ(doc->SaveInFormat(kept, 24, false), 0);
    EXPECT_EQ(ReadAll(kept), "old");
    // The path of another open document.
    const QString mine = host.File("mine.mrt");
    ASSERT_EQ(doc->SaveInFormat(mine, 0, false), 1);
    CZelDoc* other = Make(QStringLiteral("other"));
    // Gives the first document the path it just saved to, so the other document's save there is
    // refused.
    doc->SetPathName(mine, false);
    QApplication::processEvents();
    EXPECT_EQ(other->SaveInFormat(mine, 0, false), 0);
    // Exactly one message: the earlier refusals in this test raised none through the hook.
    EXPECT_EQ(messages, std::vector<int>{176});
    SetModelMessageHook(previous);
}

} // namespace
