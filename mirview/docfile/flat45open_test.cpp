// A 4.50 flat document opened through the template's own open: converted through XP into a
// private temporary copy, read, and named after the file opened, which stays as it was.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

#include <sys/resource.h>

#include <QElapsedTimer>

#include "dialogs/infonotices.h"
#include "docfile/doctemplate.h"
#include "docfile/zeldoc.h"
#include "doctools/docpassword.h"
#include "framework/profile_testing.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "layout/navigation_testdoc.h"
#include "mir_testdirs.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/modelprompt.h"
#include "model/page.h"
#include "model/pagearray.h"

// The older-document test points this at its own folder before the open and passes null right
// after it.
extern "C" void DocMigrateProgramFolderForTesting(const char16_t* folder);

namespace {

// The variant serves both as the file's base name and as the script's argument, so "pages=500"
// gives "pages=500.mrt". A failing script is recorded by the EXPECTs, but the path is still
// returned and the calling test runs on.
QString MakeFlat(const QTemporaryDir& dir, const QString& variant)
{
    const QString path = dir.filePath(variant + QStringLiteral(".mrt"));
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(MIR_SOURCE_DIR "/testdata/flat45/make_flat45.py"), path,
                                                  QStringLiteral("--variant=") + variant});
    EXPECT_TRUE(py.waitForFinished(60000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    return path;
}

// Empty when the file cannot be opened, so a file that vanished during the open no longer matches
// the digest taken before it.
QByteArray Digest(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

// The conversions' private folders go into a temporary folder of this test alone, so what is
// left behind is told apart from the folders of tests running beside it.
struct PrivateTempFolder {
    // Created before the constructor body changes TMPDIR, so this folder itself lies in the usual
    // temporary place. Tests declare the struct first: the fixture folder they make next then
    // falls inside it and is removed before it.
    QTemporaryDir dir;
    QByteArray saved = qgetenv("TMPDIR");
    // Tells an unset variable from an empty one, so the destructor can unset it again instead of
    // leaving it set to nothing.
    bool had = qEnvironmentVariableIsSet("TMPDIR");
    PrivateTempFolder() { qputenv("TMPDIR", dir.path().toLocal8Bit()); }
    ~PrivateTempFolder()
    {
        if (had)
            qputenv("TMPDIR", saved);
        else
            qunsetenv("TMPDIR");
    }
};

// Looks in the temporary folder that is current at the call, so it has to run while
// PrivateTempFolder is in force. Hidden entries count too. Tests compare the list with one taken
// before the open.
QStringList Leftovers()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("zel-*"), QStringLiteral("zelmig-*")},
                                            QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Lines are joined without a separator, so a search also matches text that a line break divides.
QString BodyText(const CZelDoc& doc)
{
    QString text;
    for (TCLine* l = doc.GetFirstBodyLine(); l; l = l->GetOwner() ? l->GetOwner()->GetNextLine(l) : nullptr)
        text += TestDoc::Text(l);
    return text;
}

// Answers the password dialog for as long as it lives. The constructor installs it and keeps the
// runner it replaced, which the destructor puts back; text is set before the installation because
// it is declared first. An empty text stands for a user who cancels.
struct PasswordTyping : PasswordDialogRunner {
    QString text;
    int asked = 0;
    PasswordDialogRunner* previous;
    explicit PasswordTyping(QString t) : text(std::move(t)), previous(InstallPasswordDialogRunner(this)) {}
    ~PasswordTyping() override { InstallPasswordDialogRunner(previous); }
    int Run(CDocPasswordDlg& dlg) override
    {
        ++asked;
        if (text.isEmpty())
            return fw::IDCANCEL;
        // Goes through the dialog's own OnOK, so a text the dialog rejects ends as a cancel and
        // not as an accepted password.
        dlg.m_entered = text;
        return dlg.OnOK() ? fw::IDOK : fw::IDCANCEL;
    }
};

} // namespace

TEST(Flat45Open, AFlatDocumentOpensConvertedAndItsFileStaysAsItWas)
{
    const PrivateTempFolder temp;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = MakeFlat(dir, QStringLiteral("rich"));
    // Taken before the open, to be compared with the file's digest after it.
    const QByteArray before = Digest(path);
    const QStringList leftoversBefore = Leftovers();
    std::vector<int> shown;
    // The hook holds a reference to the local vector, so it must not outlive this test.
    const ModelMessageHook previous = SetModelMessageHook([&shown](int id, const std::vector<int>&) { shown.push_back(id); });
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder promptScope{&prompts};
    fw::TempProfile profile;
    fw::ui::ScopedDialogScript dialogs;

    TCDocTemplate templ;
    CZelDoc* doc = templ.OpenDocumentFile(path);
    // Put back before the first ASSERT, which would leave the test at once and keep the hook
    // installed.
    SetModelMessageHook(previous);
    ASSERT_NE(doc, nullptr) << "messages: " << shown.size() << " prompts " << prompts.Shown().size();
    EXPECT_EQ(doc->m_sourceFormat, 4);
    // The path is that of the file the user opened, not of the converted copy.
    EXPECT_EQ(doc->GetPathName(), QFileInfo(path).absoluteFilePath());
    EXPECT_TRUE(shown.empty()) << "first message " << (shown.empty() ? 0 : shown[0]);
    EXPECT_TRUE(prompts.Shown().empty());
    EXPECT_EQ(Digest(path), before);
    EXPECT_EQ(Leftovers(), leftoversBefore);
    // The old-version notice is the one dialog expected, shown once.
    EXPECT_EQ(dialogs.Shown(), std::vector<int>{OldVersionNoticeDialog::kTemplateId});
    const QString text = BodyText(*doc);
    EXPECT_TRUE(text.contains(QString::fromUtf8("A"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("가"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("abc"))) << text.toStdString(); // the hyperlink's display text
    // Every object of the page reaches a frame of its kind: body text, group, line, rectangle,
    // polygon, arc, pie, two pictures, the bitmap with its frame information (a text frame), the
    // embedded object, the table, the chart's picture, the text box, numbered text, the empty
    // object and the rectangle without a payload; the note area and the footer are layout frames;
    // the text's anchors name the rectangle and the hyperlink's ellipse.
    const auto typesOf = [](const TCFrameList* list) {
        // Types in list order, so the comparisons below also catch a frame that is missing,
        // doubled or out of place. A null list gives an empty vector.
        std::vector<int> types;
        for (TCFrame* f = list ? list->GetFirst() : nullptr; f; f = list->GetNext(f))
            types.push_back(f->m_type);
        return types;
    };
    TCPage* page = doc->GetBodyPages()->GetAt(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(typesOf(&page->GetBodyFrames()), (std::vector<int>{2, 1, 4, 6, 8, 9, 10, 5, 5, 3, 14, 15, 5, 3, 18, 0, 5}));
    EXPECT_EQ(typesOf(&page->GetLayoutFrames()), (std::vector<int>{2, 20}));
    EXPECT_EQ(typesOf(doc->GetBodyAnchoredFrames()), (std::vector<int>{5, 7}));
    // A frame of the right type could still be hollow, which the type lists would not show. The
    // group (1), body text (2), text frames (3), line (4), embedded object (14) and table (15)
    // must therefore have content as well.
    for (TCFrame* f = page->GetBodyFrames().GetFirst(); f; f = page->GetBodyFrames().GetNext(f)) {
        if (f->m_type == 1 || f->m_type == 14 || f->m_type == 15 || (f->m_type >= 2 && f->m_type <= 4)) {
            EXPECT_NE(f->GetContent(), nullptr) << "frame " << f->m_id << " type " << f->m_type;
        }
    }
}

TEST(Flat45Open, ADocumentWithoutBodyPagesOpensWithOne)
{
    const PrivateTempFolder temp;
    // Its last page number is below its first: the file holds the master page alone.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = MakeFlat(dir, QStringLiteral("negative"));
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder promptScope{&prompts};
    fw::TempProfile profile;
    fw::ui::ScopedDialogScript dialogs;
    TCDocTemplate templ;
    CZelDoc* doc = templ.OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    // A lower bound only: the test asks for a page to exist, not for an exact count.
    EXPECT_GE(doc->GetBodyPages()->GetSize(), 1);
    EXPECT_TRUE(prompts.Shown().empty());
}

TEST(Flat45Open, AProtectedFlatDocumentOpensWithItsPasswordOnly)
{
    const PrivateTempFolder temp;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = MakeFlat(dir, QStringLiteral("protected"));
    const QStringList leftoversBefore = Leftovers();
    fw::TempProfile profile;
    // Both passes open the same file, each with its own template, prompts and password runner, so
    // nothing from the accepted password carries over to the refusal.
    for (bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "password typed" : "password refused");
        fw::ScriptedResponder prompts;
        fw::ScopedPromptResponder promptScope{&prompts};
        fw::ui::ScopedDialogScript dialogs;
        PasswordTyping password(typed ? QStringLiteral("secret") : QString());
        TCDocTemplate templ;
        CZelDoc* doc = templ.OpenDocumentFile(path);
        // Checked before the two cases part and while the template still lives: the private folder
        // has to go with the open itself, whether it succeeded or failed.
        EXPECT_EQ(Leftovers(), leftoversBefore);
        // Exactly one question, so the converted copy must not ask for the password a second time.
        EXPECT_EQ(password.asked, 1);
        if (!typed) {
            // Refused: the conversion fails (its message names the version) and nothing opens.
            EXPECT_EQ(doc, nullptr);
            ASSERT_EQ(prompts.Shown().size(), 1u);
            EXPECT_TRUE(prompts.Shown()[0].text.endsWith(fw::LoadResourceString(TCDocTemplate::kConversionFailedMessage)));
            continue;
        }
        ASSERT_NE(doc, nullptr);
        // The document opens without the password flag although its source was protected, and the
        // single prompt checked below tells the user so.
        EXPECT_FALSE(doc->m_flags & CZelDoc::kPassword);
        EXPECT_TRUE(BodyText(*doc).contains(QString::fromUtf8("가")));
        EXPECT_EQ(dialogs.Shown(), std::vector<int>{OldVersionNoticeDialog::kTemplateId});
        ASSERT_EQ(prompts.Shown().size(), 1u);
        EXPECT_EQ(prompts.Shown()[0].text, fw::LoadResourceString(TCDocTemplate::kUnprotectedNotice));
    }
}

TEST(Flat45Open, AnOlderDocumentOpensThroughTheConverterBesideTheProgramOnly)
{
    const PrivateTempFolder temp;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("letter.mrt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Only the banner speaks of version 3.00 and the rest is filler, so the text found after a
        // successful open must come from the converter's output.
        f.write(QByteArray("ORVANTA Zelmirth 3.00 Document File\x07\x1A") + QByteArray(300, 'x'));
    }
    fw::TempProfile profile;
    const QString fixture = MakeFlat(dir, QStringLiteral("rich"));
    QDir(dir.path()).mkdir(QStringLiteral("program"));
    const QString script = dir.filePath(QStringLiteral("program/zelcnv"));
    // The pass without a converter comes first, while the program folder is still empty; the
    // second pass writes the script into it.
    for (bool installed : {false, true}) {
        SCOPED_TRACE(installed ? "converter installed" : "no converter");
        if (installed) {
            QFile f(script);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The script ignores its input and copies the flat 4.50 fixture to its second
            // argument. The result then needs the flat conversion too, so this pass runs both
            // steps in a row.
            f.write(QStringLiteral("#!/bin/sh\ncp '%1' \"$2\"\n").arg(fixture).toUtf8());
            // Closed before the open below runs it, so the whole script is on disk by then.
            f.close();
            QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // Kept in a named variable because the call below receives only a pointer to its
        // characters.
        const std::u16string folder = dir.filePath(QStringLiteral("program")).toStdU16String();
        DocMigrateProgramFolderForTesting(folder.c_str());
        fw::ScriptedResponder prompts;
        fw::ScopedPromptResponder promptScope{&prompts};
        fw::ui::ScopedDialogScript dialogs;
        TCDocTemplate templ;
        CZelDoc* doc = templ.OpenDocumentFile(path);
        // Reset before any ASSERT can leave the test, so later tests do not inherit this folder.
        DocMigrateProgramFolderForTesting(nullptr);
        if (!installed) {
            EXPECT_EQ(doc, nullptr);
            EXPECT_EQ(prompts.Shown().size(), 1u);
            continue;
        }
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->m_sourceFormat, 4);
        EXPECT_TRUE(BodyText(*doc).contains(QString::fromUtf8("가")));
    }
}

TEST(Flat45Open, BenchmarkOpeningA500PageDocument)
{
    // Skipped before the fixture is made, so ordinary runs do not pay for generating 500 pages.
    if (!qEnvironmentVariableIsSet("MIR_BENCH"))
        GTEST_SKIP() << "a benchmark: MIR_BENCH=1 runs it";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = MakeFlat(dir, QStringLiteral("pages=500"));
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder promptScope{&prompts};
    fw::TempProfile profile;
    fw::ui::ScopedDialogScript dialogs;
    TCDocTemplate templ;
    // The peak resident size is a high-water mark of the whole process and never falls. The value
    // before the open shows how much of the later figure was already reached, for instance by
    // earlier tests.
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer timer;
    // Started after the fixture and the template are ready, so the time covers the conversion and
    // the open alone.
    timer.start();
    CZelDoc* doc = templ.OpenDocumentFile(path);
    const qint64 elapsed = timer.nsecsElapsed();
    ASSERT_NE(doc, nullptr);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    std::printf("4.50 document of 500 pages (%lld bytes) converted and opened in %.1f ms (%d body pages after layout); "
                "peak resident %ld KiB (%ld KiB before)\n",
                qint64(QFileInfo(path).size()), double(elapsed) / 1e6, doc->GetBodyPages()->GetSize(), after.ru_maxrss,
                before.ru_maxrss);
}
