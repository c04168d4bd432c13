// The extraction methods called as a client calls them, judged by outside readers: olefile and
// openpyxl for the written objects, iconv for the text files.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "automation/apphost_testing.h"
#include "automation/families.h"
#include "docfile/doctemplate.h"
#include "doctools/docpassword.h"
#include "framework/prompt.h"
#include "framework/storage/compoundfile.h"

namespace {

using automationtest::AppHost;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

const QString kCheck = QStringLiteral(MIR_SOURCE_DIR "/testdata/extract/extractcheck.py");

constexpr fw::ClassId kOwnClass = {0x51, 0x4A, 0x2F, 0xDE, 0xDA, 0xB5, 0x94, 0x48,
                                   0x94, 0xB8, 0x8A, 0xAE, 0x75, 0xE2, 0x86, 0xAD};
constexpr fw::ClassId kWordClass = {0x06, 0x09, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
constexpr fw::ClassId kExcelClass = {0x20, 0x08, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
constexpr fw::ClassId kXlsxClass = {0x30, 0x08, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
constexpr fw::ClassId kPdfClass = {0x65, 0xCA, 0x01, 0xB8, 0xFC, 0xA1, 0xD0, 0x11,
                                   0x85, 0xAD, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00};

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

void WriteStream(fw::Storage& s, const QString& name, const QByteArray& bytes)
{
    auto stream = s.CreateStream(name);
    stream->Write(bytes.constData(), size_t(bytes.size()));
}

// The streams a container keeps beside an embedded object's own data.
void AddContainerStreams(fw::Storage& s)
{
    WriteStream(s, QStringLiteral("\x01Ole"), QByteArray(20, '\1'));
    WriteStream(s, QStringLiteral("\x01CompObj"), QByteArray(30, '\2'));
    WriteStream(s, QStringLiteral("\x02OlePres000"), QByteArray(40, '\3'));
    WriteStream(s, QStringLiteral("\x02OlePres001"), QByteArray(40, '\4'));
}

QByteArray Record(uint16_t type, const QByteArray& data)
{
    QByteArray r;
    r.append(char(type & 0xFF)).append(char(type >> 8));
    r.append(char(data.size() & 0xFF)).append(char(data.size() >> 8));
    return r + data;
}

// BOF, a workbook window record with the hidden flag (and another option bit) set, EOF.
QByteArray HiddenWorkbookStream()
{
    QByteArray window(18, '\0');
    window[8] = char(0x01 | 0x08);
    return Record(0x0809, QByteArray(16, '\0')) + Record(0x003D, window) + Record(0x000A, QByteArray());
}

QString RunTool(const QString& program, const QStringList& args, const QByteArray& input = QByteArray())
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return QStringLiteral("<did not start>");
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

QByteArray RunBytes(const QString& program, const QStringList& args, const QByteArray& input)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return QByteArray();
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return p.readAllStandardOutput();
}

class ExtractionMethods : public ::testing::Test {
protected:
    void SetUp() override
    {
        out = host.File("out");
        welcome = host.Sample("welcome.mrt", "welcome.mrt");
    }

    // report.mrt: a Word object, a PDF object and an Excel object whose workbook is hidden.
    QString MakeReport()
    {
        const QString path = host.File("report.mrt");
        auto file = fw::CompoundFile::Create(path);
        auto root = file->Root();
        root->SetClass(kOwnClass);
        WriteStream(*root, QStringLiteral("BodyText"), "not an object");
        auto word = root->CreateStorage(QStringLiteral("Embedding1"));
        word->SetClass(kWordClass);
        WriteStream(*word, QStringLiteral("WordDocument"), QByteArray(600, 'w'));
        AddContainerStreams(*word);
        auto pdf = root->CreateStorage(QStringLiteral("Embedding2"));
        pdf->SetClass(kPdfClass);
        WriteStream(*pdf, QStringLiteral("CONTENTS"), "%PDF-1.4");
        auto excel = root->CreateStorage(QStringLiteral("Embedding3"));
        excel->SetClass(kExcelClass);
        WriteStream(*excel, QStringLiteral("Workbook"), HiddenWorkbookStream());
        AddContainerStreams(*excel);
        file->Commit();
        return path;
    }

    AppHost host;
    QString out;
    QString welcome;
};

TEST_F(ExtractionMethods, NamesAndCopiesTheObjectsOfCopiedClassesOnly)
{
    const QString report = MakeReport();
    QVariantList results;
    EXPECT_EQ(AppHost::Call("GetExtractOleFileNames", {report, QString()}, &results).toInt(), 2);
    EXPECT_EQ(results.value(1).toString(), QStringLiteral("OLE_File(report)_1.doc,OLE_File(report)_3.xls,"));

    ASSERT_EQ(AppHost::CallInt("ExtractingOLE", {report, out, 0, 0}), 0);
    EXPECT_THAT(QDir(out).entryList(QDir::Files),
                ::testing::UnorderedElementsAre("OLE_File(report)_1.doc", "OLE_File(report)_3.xls"));
    const QString doc = RunTool(QStringLiteral("/usr/bin/python3"), {kCheck, "cfb", out + "/OLE_File(report)_1.doc"});
    EXPECT_EQ(doc.trimmed(), QStringLiteral("WordDocument")) << "only the object's own stream stays";
    const QString xls = RunTool(QStringLiteral("/usr/bin/python3"), {kCheck, "cfb", out + "/OLE_File(report)_3.xls"});
    EXPECT_EQ(xls.trimmed(), QStringLiteral("Workbook\nwindow1 0"));
    // The other option bit of the window record is left as it was.
    auto copy = fw::CompoundFile::Open(out + "/OLE_File(report)_3.xls");
    auto stream = copy->Root()->OpenStream(QStringLiteral("Workbook"));
    QByteArray bytes(int(stream->GetLength()), '\0');
    stream->Read(bytes.data(), size_t(bytes.size()));
    QByteArray expected = HiddenWorkbookStream();
    expected[20 + 4 + 8] = char(0x08);
    EXPECT_EQ(bytes, expected);
}

// A hidden workbook package comes out visible with its other members untouched; an embedded
// document of our own is extracted, and its text follows.
TEST_F(ExtractionMethods, PackagesComeOutVisibleAndOwnDocumentsGetTheirText)
{
    const QString xlsx = host.File("hidden.xlsx");
    ASSERT_THAT(RunTool(QStringLiteral("/usr/bin/python3"), {kCheck, "make-xlsx", xlsx}).toStdString(), IsEmpty());
    const QString second = host.File("second.mrt");
    {
        auto file = fw::CompoundFile::Create(second);
        auto root = file->Root();
        root->SetClass(kOwnClass);
        auto book = root->CreateStorage(QStringLiteral("Embedding1"));
        book->SetClass(kXlsxClass);
        WriteStream(*book, QStringLiteral("Package"), ReadAll(xlsx));
        auto own = root->CreateStorage(QStringLiteral("Embedding2"));
        auto source = fw::CompoundFile::Open(welcome);
        auto sourceRoot = source->Root();
        own->SetClass(sourceRoot->GetClass());
        for (const fw::ElementInfo& e : sourceRoot->Elements()) {
            ASSERT_EQ(e.type, fw::ElementType::Stream) << e.name.toStdString();
            auto s = sourceRoot->OpenStream(e.name);
            QByteArray b(int(s->GetLength()), '\0');
            s->Read(b.data(), size_t(b.size()));
            WriteStream(*own, e.name, b);
        }
        file->Commit();
    }
    ASSERT_EQ(AppHost::CallInt("ExtractingOLE", {second, out, 1, 2}), 0);
    const QString judged = RunTool(QStringLiteral("/usr/bin/python3"), {kCheck, "xlsx", xlsx, out + "/OLE_File(second)_1.xlsx"});
    EXPECT_THAT(judged.toStdString(), HasSubstr("visibility visible\n"));
    EXPECT_THAT(judged.toStdString(), HasSubstr("changed xl/workbook.xml\n"));
    EXPECT_THAT(judged.toStdString(), Not(HasSubstr("changed xl/worksheets")));
    EXPECT_THAT(judged.toStdString(), HasSubstr("same [Content_Types].xml\n"));
    EXPECT_THAT(judged.toStdString(), HasSubstr("<workbookView minimized=\"0\""));
    EXPECT_THAT(judged.toStdString(), HasSubstr("autoFilterDateGrouping=\"1\"/>"));
    EXPECT_FALSE(QFileInfo::exists(out + "/xl")) << "nothing is unpacked into the target folder";

    EXPECT_TRUE(fw::CompoundFile::IsCompoundFile(out + "/OLE_File(second)_2.mrt"));
    const QByteArray text = ReadAll(out + "/OLE_File(second)_2.txt");
    EXPECT_TRUE(text.startsWith("Welcome to Mireth")) << text.left(40).toStdString();
    // One level only: the embedded document's own text has no objects to follow.
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 3);
}

TEST_F(ExtractionMethods, SourcesThatHoldNothingToExtractAnswerWhy)
{
    const QString plain = host.File("plain.mrt");
    WriteFile(plain, "just words");
    const QString foreign = host.File("foreign.doc");
    {
        auto file = fw::CompoundFile::Create(foreign);
        auto root = file->Root();
        root->SetClass(kWordClass);
        root->CreateStorage(QStringLiteral("Embedding1"))->SetClass(kWordClass);
        file->Commit();
    }
    const struct {
        const char* name;
        QString source;
        int status;
    } cases[] = {
        {"empty path", QString(), -1},
        {"plain file", plain, -1},
        {"missing file", host.File("none.mrt"), -1},
        {"another program's compound file", foreign, -2},
        {"no embedded object", welcome, -4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QVariantList results;
        EXPECT_EQ(AppHost::Call("GetExtractOleFileNames", {c.source, QStringLiteral("kept")}, &results).toInt(), c.status);
        EXPECT_EQ(results.value(1).toString(), QStringLiteral("kept")) << "the names are left alone";
        EXPECT_EQ(AppHost::CallInt("ExtractingOLE", {c.source, out, 0, 0}), c.status);
    }
    // Without objects the text is still written.
    EXPECT_EQ(AppHost::CallInt("ExtractTextFilter", {welcome, out, 2, true}), 0);
    EXPECT_TRUE(QFileInfo::exists(out + "/welcome.txt"));
}

// Each text mode's bytes, read back by iconv: the ANSI code page is CP949, and every mode holds
// the same text.
TEST_F(ExtractionMethods, TextModesWriteTheirEncodings)
{
    QByteArray bytes[5];
    const int modes[] = {0, 1, 2, 3, 7};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(modes[i]);
        const QString folder = out + QString::number(modes[i]);
        ASSERT_EQ(AppHost::CallInt("ExtractTextFilter", {welcome, folder, modes[i], false}), 0);
        bytes[i] = ReadAll(folder + "/welcome.txt");
        ASSERT_FALSE(bytes[i].isEmpty());
    }
    const QByteArray utf8 = bytes[2];
    EXPECT_TRUE(utf8.startsWith("Welcome to Mireth "));
    EXPECT_THAT(utf8.toStdString(), HasSubstr("\r\n"));
    EXPECT_TRUE(QString::fromUtf8(utf8).contains(QString::fromUtf8("\xED\x99\x98\xEC\x98\x81")));
    EXPECT_EQ(RunBytes(QStringLiteral("iconv"), {"-f", "CP949", "-t", "UTF-8"}, bytes[0]), utf8);
    EXPECT_EQ(bytes[1], QByteArray("\xEF\xBB\xBF") + utf8);
    ASSERT_TRUE(bytes[3].startsWith(QByteArray("\xFF\xFE", 2)));
    EXPECT_EQ(RunBytes(QStringLiteral("iconv"), {"-f", "UTF-16LE", "-t", "UTF-8"}, bytes[3].mid(2)), utf8);
    EXPECT_TRUE(bytes[3].contains(QByteArray("\x0D\x00\x0A\x00", 4)));
    EXPECT_EQ(bytes[4], bytes[3]) << "an unknown mode is UTF-16";
}

TEST_F(ExtractionMethods, TextGoesBesideTheSourceWhenTheFolderCannotBeMadeAndNeverOverIt)
{
    const QString blocker = host.File("blocker");
    WriteFile(blocker, "a file, not a folder");
    const QString source = host.Sample("welcome.mrt", "letter.v2.mrt");
    EXPECT_EQ(AppHost::CallInt("ExtractTextFilter", {source, blocker + "/sub", 2, false}), 0);
    EXPECT_TRUE(ReadAll(host.File("letter.v2.txt")).startsWith("Welcome")) << "the extension replaced";
    EXPECT_EQ(ReadAll(blocker), QByteArray("a file, not a folder"));

    const QString notes = host.File("notes.txt");
    WriteFile(notes, "plain notes\r\n");
    EXPECT_NE(AppHost::CallInt("ExtractTextFilter", {notes, blocker + "/sub", 3, false}), 0);
    EXPECT_EQ(ReadAll(notes), QByteArray("plain notes\r\n"));
    EXPECT_EQ(AppHost::CallInt("ExtractTextFilter", {QStringLiteral("noextension"), out, 2, false}), -1);
}

TEST_F(ExtractionMethods, AnOpenDocumentIsLeftToItsWindow)
{
    const int id = AppHost::CallInt("OpenDoc", {welcome});
    ASSERT_GT(id, 0);
    const int other = AppHost::CallInt("NewDoc", {});
    ASSERT_GT(other, 0);
    EXPECT_EQ(AppHost::CallInt("ExtractTextFilter", {welcome, out, 2, false}), -1);
    EXPECT_EQ(AppHost::CallInt("ExtractHTML", {welcome, out, false}), -1);
    EXPECT_NE(host.Document(id), nullptr);
    EXPECT_EQ(AppHost::CallInt("GetDocID", {QString()}), other) << "the active window stays";
    EXPECT_FALSE(QFileInfo::exists(out + "/welcome.txt"));
    // A stored document is opened for the run and closed again; the open one stays.
    const QString copy = host.Sample("welcome.mrt", "copy.mrt");
    EXPECT_EQ(AppHost::CallInt("ExtractTextFilter", {copy, out, 2, false}), 0);
    EXPECT_TRUE(QFileInfo::exists(out + "/copy.txt"));
    EXPECT_EQ(AppHost::CallInt("ExtractHTML", {copy, out, false}), 0);
    const QString html = QString::fromUtf8(ReadAll(out + "/copy.html"));
    EXPECT_TRUE(html.contains(QStringLiteral("<html"), Qt::CaseInsensitive)) << html.left(80).toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("Welcome to Mireth"))) << html.left(400).toStdString();
    EXPECT_EQ(AppHost::CallInt("GetDocID", {copy}), 0);
    EXPECT_EQ(AppHost::CallInt("GetDocID", {welcome}), id);
}

TEST_F(ExtractionMethods, PlainTextOfAProtectedDocumentNeedsItsPassword)
{
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scoped(&prompts);
    class Count : public PasswordDialogRunner {
    public:
        int Run(CDocPasswordDlg&) override
        {
            ++asked;
            return 2;
        }
        int asked = 0;
    } count;
    PasswordDialogRunner* previous = InstallPasswordDialogRunner(&count);

    const int id = AppHost::CallInt("NewDoc", {});
    ASSERT_EQ(AppHost::CallInt("InsertString", {id, QStringLiteral("secret text")}), 1);
    CZelDoc* doc = host.Document(id);
    const QByteArray right = CDocPassword::PasswordBytes(QStringLiteral("letmein"));
    uint8_t digest[8] = {};
    uint8_t check = 0;
    ASSERT_TRUE(CDocPassword::MakeDigest(reinterpret_cast<const uint8_t*>(right.constData()), int(right.size()), digest, &check));
    doc->m_flags |= CZelDoc::kPassword;
    std::memcpy(doc->m_passwordDigest, digest, 8);
    doc->m_passwordCheck = check;
    const QString locked = host.File("locked.mrt");
    ASSERT_EQ(AppHost::CallInt("SaveAsDoc", {id, locked}), 1);
    ASSERT_EQ(AppHost::CallInt("CloseDoc", {id}), 1);

    const QString text = host.File("locked.txt");
    const QVariantList args = {locked, text, QString(), QString(), QStringLiteral("head:"), 0, false, false, false};
    EXPECT_EQ(AppHost::CallInt("ExtractASCIIFromZelmarDoc", args), 0);
    EXPECT_EQ(count.asked, 0) << "no password is asked for";
    EXPECT_THAT(prompts.Shown(), IsEmpty());
    EXPECT_FALSE(QFileInfo::exists(text));

    QVariantList withPassword = args;
    withPassword.append(QStringLiteral("letmein"));
    EXPECT_EQ(AppHost::CallInt("ExtractASCIIFromZelmarDocEx", withPassword), 1);
    EXPECT_TRUE(ReadAll(text).startsWith("head:secret text")) << ReadAll(text).toStdString();
    EXPECT_TRUE(host.Template().m_presetPassword.isEmpty());
    withPassword[9] = QStringLiteral("wrong");
    EXPECT_EQ(AppHost::CallInt("ExtractASCIIFromZelmarDocEx", withPassword), 0);
    EXPECT_EQ(AppHost::CallInt("ExtractASCIIFromZelmarDoc", {locked, QString(), QString(), QString(), QString(), 0, false, false, false}), 0)
        << "no output path";
    EXPECT_EQ(host.Template().GetDocumentCount(), 0) << "what the extraction opened it closed";
    InstallPasswordDialogRunner(previous);
}

bool BenchEnabled() { return std::getenv("MIR_BENCH") && std::string(std::getenv("MIR_BENCH")) == "1"; }

// Benchmark (MIR_BENCH=1): the text of a 200-page document, and the names of 50 objects.
TEST_F(ExtractionMethods, Benchmark)
{
    if (!BenchEnabled())
        GTEST_SKIP() << "set MIR_BENCH=1";
    const int id = AppHost::CallInt("NewDoc", {});
    QString paragraph;
    for (int i = 0; i < 12; ++i)
        paragraph += QStringLiteral("The quick brown fox jumps over the lazy dog %1. ").arg(i);
    int pages = 0;
    for (int i = 0; pages < 200 && i < 20000; ++i) {
        AppHost::CallInt("InsertString", {id, paragraph + "\n"});
        if (i % 20 == 0)
            pages = AppHost::CallInt("GetPageCount", {id});
    }
    const QString big = host.File("big.mrt");
    ASSERT_EQ(AppHost::CallInt("SaveAsDoc", {id, big}), 1);
    ASSERT_EQ(AppHost::CallInt("CloseDoc", {id}), 1);
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(AppHost::CallInt("ExtractTextFilter", {big, out, 2, false}), 0);
    const double text = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const QString many = host.File("many.mrt");
    {
        auto file = fw::CompoundFile::Create(many);
        auto root = file->Root();
        root->SetClass(kOwnClass);
        for (int i = 1; i <= 50; ++i) {
            auto s = root->CreateStorage(QStringLiteral("Embedding%1").arg(i));
            s->SetClass(i % 2 ? kWordClass : kExcelClass);
            WriteStream(*s, QStringLiteral("Contents"), QByteArray(4096, 'x'));
        }
        file->Commit();
    }
    start = std::chrono::steady_clock::now();
    QVariantList results;
    ASSERT_EQ(AppHost::Call("GetExtractOleFileNames", {many, QString()}, &results).toInt(), 50);
    const double names = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("extract text of %d pages: %.3f s; names of 50 objects: %.4f s\n", pages, text, names);
}

} // namespace
