// Clients drive documents of the real program over the session bus: `mirview /Automation` started
// by the first call, called by gdbus and by a python client on one connection, judged by outside
// tools (iconv, olefile, tiffinfo, identify, pdfinfo).
#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "automation/apphost_testing.h"
#include "automation/automatedstart_testing.h"
#include "editing/zelop.h"
#include "framework/print/spooler.h"

namespace {

using automationtest::AppHost;
using automationtest::AutomatedStart;
using automationtest::ChildResult;
using automationtest::RunChild;
using ::testing::HasSubstr;

const QString kBusClient = QStringLiteral(MIR_SOURCE_DIR "/mirview/automation/busclient_testing.py");

QString Quoted(const QString& s) { return QLatin1Char('\'') + s + QLatin1Char('\''); }

// The first value of a reply such as "(5,)", "(int16 2,)" or "(1, 7, 'x')".
int FirstInt(const QString& reply)
{
    static const QRegularExpression number(QStringLiteral("^\\((?:int16 |uint32 )?(-?\\d+)"));
    const QRegularExpressionMatch m = number.match(reply);
    return m.hasMatch() ? m.captured(1).toInt() : -999999;
}

// The values of a reply, split at the top level (strings unquoted, their escapes read).
QStringList Values(const QString& reply)
{
    QStringList out;
    QString cur;
    bool inString = false;
    for (qsizetype i = 1; i + 1 < reply.size(); ++i) {
        const QChar c = reply[i];
        if (inString) {
            if (c == QLatin1Char('\\') && i + 2 < reply.size()) {
                const QChar n = reply[++i];
                cur += n == QLatin1Char('n') ? QChar('\n') : n == QLatin1Char('r') ? QChar('\r') : n == QLatin1Char('t') ? QChar('\t') : n;
            } else if (c == QLatin1Char('\'')) {
                inString = false;
            } else {
                cur += c;
            }
        } else if (c == QLatin1Char('\'')) {
            inString = true;
        } else if (c == QLatin1Char(',')) {
            out << cur.trimmed().remove(QRegularExpression(QStringLiteral("^(int16|uint32) ")));
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.trimmed().isEmpty())
        out << cur.trimmed();
    return out;
}

QString Output(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return QStringLiteral("(failed: %1)").arg(QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Documents made in this process before the program starts: `pages` pages of a few paragraphs.
void MakeDocument(const QString& path, int pages)
{
    AppHost host;
    const int id = AppHost::CallInt("NewDoc", {});
    ASSERT_GT(id, 0);
    QApplication::processEvents();
    for (int p = 1; p <= pages; ++p) {
        if (p > 1) {
            ASSERT_EQ(AppHost::CallInt("InsertPageBreak", {id}), 1);
        }
        for (int k = 0; k < 3; ++k) {
            const QString text = QStringLiteral("%1Page %2, paragraph %3 of the document.")
                                     .arg(k ? QStringLiteral("\n") : QString())
                                     .arg(p)
                                     .arg(k + 1);
            ASSERT_EQ(AppHost::CallInt("InsertString", {id, text}), 1);
        }
    }
    TC_IF::ZelOpFromDocId(id)->LayoutUpToPage(0);
    ASSERT_EQ(host.Document(id)->GetPageCount(), pages);
    ASSERT_EQ(AppHost::CallInt("SaveAsDoc", {id, path}), 1);
}

class DocumentsOverTheBus : public AutomatedStart {
protected:
    void SetUp() override
    {
        AutomatedStart::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (QStandardPaths::findExecutable("gdbus").isEmpty())
            GTEST_SKIP() << "gdbus is not installed";
    }
    QString Call(const QString& method, const QStringList& args) { return Gdbus(method, args); }
    QString Path(const QString& name) const { return m_files.filePath(name); }
    QStringList Streams(const QString& path)
    {
        return Output("/usr/bin/python3", {"-c",
                                        "import olefile,sys\n"
                                        "o=olefile.OleFileIO(sys.argv[1])\n"
                                        "print('\\n'.join(sorted('/'.join(e) for e in o.listdir())))\n",
                                        path})
            .split('\n', Qt::SkipEmptyParts);
    }
};

TEST_F(DocumentsOverTheBus, OpenMoveSelectSaveAndClose)
{
    const QString welcome = Path("one.mrt");
    const int id = FirstInt(Call("OpenDoc", {Quoted(welcome)}));
    ASSERT_GT(id, 0);
    ASSERT_GT(m_serverPid, 0);
    EXPECT_EQ(ServerCommandLine(), automationtest::kProgram + " /Automation");
    EXPECT_EQ(Call("OpenDoc", {Quoted(welcome)}), "(0,)") << "open already: its window is activated";
    EXPECT_EQ(FirstInt(Call("OpenDocEx", {Quoted(welcome), "''"})), id);
    EXPECT_EQ(Call("GetPageCount", {QString::number(id)}), "(int16 2,)");

    // The text as the program writes it, in the Korean code page.
    const QString text = Path("out.txt");
    ASSERT_EQ(Call("SaveAsDoc", {QString::number(id), Quoted(text)}), "(1,)");
    const QString written = Output("iconv", {"-f", "CP949", "-t", "UTF-8", text});
    ASSERT_GT(written.size(), 4) << qPrintable(written);

    // Two steps of the caret from line 1, column 3: the two characters after it.
    ASSERT_EQ(Call("MoveCaretBasic", {QString::number(id), "1", "3"}), "(1,)");
    ASSERT_EQ(Call("Right", {QString::number(id), "1"}), "(1,)");
    ASSERT_EQ(Call("Right", {QString::number(id), "1"}), "(1,)");
    EXPECT_EQ(Values(Call("DocGetLine", {QString::number(id)})).value(0), written.mid(2, 2));
    // With the Shift variant (flags 3) the block grows by words: it still starts there.
    ASSERT_EQ(Call("MoveCaretBasic", {QString::number(id), "1", "3"}), "(1,)");
    ASSERT_EQ(Call("Right", {QString::number(id), "3"}), "(1,)");
    ASSERT_EQ(Call("Right", {QString::number(id), "3"}), "(1,)");
    const QString words = Values(Call("DocGetLine", {QString::number(id)})).value(0);
    EXPECT_FALSE(words.isEmpty());
    EXPECT_TRUE(written.mid(2).startsWith(words)) << qPrintable(words);

    // Line 1 character 3 to line 2 character 5, the ends given the other way round.
    EXPECT_EQ(Call("TextMark", {QString::number(id), "0", "2", "5", "1", "3"}), "(1,)");
    EXPECT_EQ(Call("GetCurrentLineNumber", {QString::number(id)}), "(2,)");
    EXPECT_EQ(Call("GetCurrentColumnNumber", {QString::number(id)}), "(int16 5,)");
    EXPECT_EQ(Call("BlockIsMarked", {QString::number(id)}), "(1,)");

    // Every window once.
    const int second = FirstInt(Call("NewDoc", {}));
    ASSERT_GT(second, id);
    std::vector<int> seen;
    int handle = FirstInt(Call("FindFirstDocument", {}));
    for (int guard = 0; handle != 0 && guard < 10; ++guard) {
        const QStringList v = Values(Call("FindNextDocument", {QString::number(handle), "''"}));
        ASSERT_EQ(v.size(), 3) << qPrintable(v.join('|'));
        seen.push_back(v[0].toInt());
        handle = v[1].toInt();
    }
    EXPECT_THAT(seen, ::testing::UnorderedElementsAre(id, second));

    // The own format, judged by olefile: the streams of the file it came from.
    const QString copy = Path("out.mrt");
    ASSERT_EQ(Call("SaveAsDoc", {QString::number(id), Quoted(copy)}), "(1,)");
    const QStringList streams = Streams(copy);
    EXPECT_THAT(streams, ::testing::Contains(QStringLiteral("Attribute")));
    EXPECT_EQ(streams, Streams(welcome));
    EXPECT_EQ(Call("SaveAsDoc", {QString::number(id), Quoted(Path("missing/out.mrt"))}), "(0,)");
    EXPECT_EQ(Call("SaveDoc", {QString::number(id)}), "(0,)") << "opened documents are read-only";

    // A changed document closes without a question.
    ASSERT_EQ(Call("InsertString", {QString::number(second), "'changed'"}), "(1,)");
    EXPECT_EQ(Call("CloseDoc", {QString::number(second)}), "(1,)");
    EXPECT_EQ(Call("GetDocumentCount", {}), "(int16 1,)");
    EXPECT_EQ(Call("CloseDoc", {QString::number(second)}), "(0,)");
}

TEST_F(DocumentsOverTheBus, PicturesTiffPagesAndTheClosingNotice)
{
    const QString three = Path("three.mrt");
    MakeDocument(three, 3);
    const QString tiff = Path("pages.tif");
    ASSERT_EQ(Call("SaveAsMultiTiff", {Quoted(three), Quoted(tiff), "1", "20.0"}), "(0,)");
    EXPECT_EQ(Output("tiffinfo", {tiff}).count(QStringLiteral("TIFF Directory at offset")), 3);
    EXPECT_EQ(Call("GetDocumentCount", {}), "(int16 0,)") << "the source closed again";

    const int id = FirstInt(Call("OpenDoc", {Quoted(Path("one.mrt"))}));
    ASSERT_GT(id, 0);
    const QStringList paper = Values(Call("GetPaperSize", {QString::number(id), "1", "0", "0"}));
    ASSERT_EQ(paper.size(), 3);
    ASSERT_EQ(paper[0], "1");
    const QString png = Path("thumb.png");
    ChildResult r = RunChild("/usr/bin/python3", {kBusClient, "picture", QString::number(id), "1", png}, Environment());
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    EXPECT_THAT(r.out.toStdString(), HasSubstr("picture "));
    const QStringList size = Output("identify", {"-format", "%m %w %h", png}).split(' ');
    ASSERT_EQ(size.size(), 3) << qPrintable(size.join(' '));
    EXPECT_EQ(size[0], "PNG");
    EXPECT_NEAR(size[1].toDouble() / size[2].toDouble(), paper[1].toDouble() / paper[2].toDouble(), 0.05);

    // The client that asked hears of the closing of the active document, with its id.
    r = RunChild("/usr/bin/python3", {kBusClient, "notice", QString::number(id), "777"}, Environment());
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("message 777 %1").arg(id));
}

// Printing by name to the test's own scheduler: the PDF that cups-pdf makes has the pages.
TEST_F(DocumentsOverTheBus, PrintDocExPrintsToTheNamedQueue)
{
    if (qEnvironmentVariable("CUPS_SERVER").isEmpty() || QStandardPaths::findExecutable("pdfinfo").isEmpty())
        GTEST_SKIP() << "runs with the cupsd fixture";
    const QString queue = fw::print::DefaultDestinationName();
    ASSERT_FALSE(queue.isEmpty());
    const QDir pdfs(qEnvironmentVariable("MIR_CUPS_PDF_DIR"));
    // Jobs that tests before this one (in the same process) sent may still be converting: their
    // PDF files must not be taken for this job's.
    QElapsedTimer idle;
    idle.start();
    while (fw::print::ActiveJobCount(queue) > 0 && idle.elapsed() < 300000)
        QThread::msleep(200);
    const QStringList before = pdfs.entryList({"*.pdf"}, QDir::Files);
    const int id = FirstInt(Call("OpenDoc", {Quoted(Path("one.mrt"))}));
    ASSERT_GT(id, 0);
    const QString reply = Call("PrintDocEx", {QString::number(id), Quoted(queue), "-1", "-1", "1", "-1"});
    EXPECT_GT(FirstInt(reply), 0) << qPrintable(reply);
    QString pdf;
    QElapsedTimer clock;
    clock.start();
    while (pdf.isEmpty() && clock.elapsed() < 60000) {
        for (const QString& f : pdfs.entryList({"*.pdf"}, QDir::Files))
            if (!before.contains(f))
                pdf = pdfs.filePath(f);
        QThread::msleep(200);
    }
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF from the queue";
    QThread::msleep(500);
    EXPECT_THAT(Output("pdfinfo", {pdf}).toStdString(), ::testing::ContainsRegex("Pages: +2"));
    QFile::remove(pdf);
}

// Only with MIR_BENCH=1: a 100-page document opened, saved as text and closed over the bus.
TEST_F(DocumentsOverTheBus, BenchOpenSaveAsTextCloseOfAHundredPages)
{
    if (qEnvironmentVariable("MIR_BENCH") != QLatin1String("1"))
        GTEST_SKIP() << "a benchmark: set MIR_BENCH=1";
    const QString hundred = Path("hundred.mrt");
    MakeDocument(hundred, 100);
    ASSERT_EQ(Call("GetDocumentCount", {}), "(int16 0,)"); // the program is up before timing
    QElapsedTimer clock;
    clock.start();
    const int id = FirstInt(Call("OpenDoc", {Quoted(hundred)}));
    const qint64 open = clock.restart();
    ASSERT_GT(id, 0);
    ASSERT_EQ(Call("SaveAsDoc", {QString::number(id), Quoted(Path("hundred.txt"))}), "(1,)");
    const qint64 save = clock.restart();
    ASSERT_EQ(Call("CloseDoc", {QString::number(id)}), "(1,)");
    const qint64 close = clock.restart();
    std::printf("bench: OpenDoc %lld ms, SaveAsDoc (text) %lld ms, CloseDoc %lld ms (100 pages, one gdbus call each)\n",
                static_cast<long long>(open), static_cast<long long>(save), static_cast<long long>(close));
}

} // namespace
