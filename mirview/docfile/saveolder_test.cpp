// Saving in the older layouts through Save As: the questions asked first, the file written in
// the 7.0 layout and opened again, what happens to a protected document, and that the private
// copies are gone afterwards whichever way the save ends.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <tuple>
#include <gtest/gtest.h>

#include "app/appenv.h"
#include "app/filedialog.h"
#include "app/satellite_testing.h"
#include "app/services.h"
#include "caret/caret.h"
#include "docfile/doctemplate.h"
#include "docfile/zeldoc.h"
#include "dialogs/bullet.h"
#include "docmigrate.h"
#include "fields/field.h"
#include "fields/fieldarray.h"
#include "framework/env_testing.h"
#include "framework/profile_testing.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "layout/navigation_testdoc.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "pathstore.h"

extern "C" void DocMigrateFaultInSaveForTesting(int on);
extern "C" void DocMigrateFaultInHopForTesting(int hop);

namespace {

std::u16string U16(const QString& s) { return s.toStdU16String(); }

QString BodyText(CZelDoc& doc)
{
    QString text;
    TCFrame* frame = doc.GetBodyPages()->GetAt(0)->GetFirstFrame();
    TCLineList* lines = frame->EnsureLineList();
    for (const TCLine* line = lines->GetFirst(); line; line = lines->GetNext(line))
        text += TestDoc::Text(line);
    return text;
}

class SaveOlder : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallDocumentServices();
        ASSERT_TRUE(dir.isValid() && temp.isValid());
        env.SetDefaults();
        SetAppEnv(&env);
    }
    void TearDown() override { SetAppEnv(previousEnv); }

    // A new document of two paragraphs, Korean and Latin.
    CZelDoc* NewDocument()
    {
        CZelDoc* doc = templ.OpenDocumentFile(QString());
        TCFrame* frame = doc->GetBodyPages()->GetAt(0)->GetFirstFrame();
        frame->EnsureLineList()->DeleteAll();
        TestDoc::AddLine(frame, QString::fromUtf8("한글 문단과 Latin text\n"), true, true);
        TestDoc::AddLine(frame, QString::fromUtf8("둘째 줄 second\n"), true, true);
        doc->m_caret->SetPosition(doc->GetFirstBodyLine(), 0);
        return doc;
    }
    // The save dialog names target with the type at index (0 own, 1 7.0, 2 4.50).
    void AnswerSaveDialog(fw::ui::ScopedDialogScript& script, const QString& target, int index)
    {
        script.Answer<TCFileDialogRecord>(CFileDialogEx::kTemplateId, [target, index](TCFileDialogRecord& r) {
            r.files = {target};
            r.filterIndex = index;
            return fw::IDOK;
        });
    }
    QStringList Entries(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // The texts of the prompts shown so far.
    QStringList Asked() const
    {
        QStringList out;
        for (const fw::PromptRequest& r : prompts.Shown())
            out << r.text;
        return out;
    }

    ScopedEnglishStrings strings;
    fw::TempProfile profile;
    QTemporaryDir dir, temp;
    // The private copies go into a temporary folder of this test's own.
    fw::ScopedEnv tmpdir{"TMPDIR", QFile::encodeName(temp.path())};
    TCAppEnv env;
    TCAppEnv* previousEnv = GetAppEnv();
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder promptScope{&prompts};
    TCDocTemplate templ;
};

} // namespace

TEST_F(SaveOlder, The70LayoutIsWrittenAfterTheQuestionAndOpensAgainWithItsText)
{
    CZelDoc* doc = NewDocument();
    const QString text = BodyText(*doc);
    const QString target = dir.filePath(QStringLiteral("older.mrt"));
    // Answered No: nothing is written and the document stays as it was.
    {
        fw::ui::ScopedDialogScript script;
        AnswerSaveDialog(script, target, 1);
        prompts.Queue(fw::IDNO);
        EXPECT_FALSE(doc->DoSave(QString(), true));
    }
    EXPECT_EQ(Asked(), QStringList{fw::LoadResourceString(164)});
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(doc->m_sourceFormat, 0);
    // Answered Yes.
    {
        fw::ui::ScopedDialogScript script;
        AnswerSaveDialog(script, target, 1);
        prompts.Queue(fw::IDYES);
        ASSERT_TRUE(doc->DoSave(QString(), true));
    }
    EXPECT_EQ(GetZelFileVersion(U16(target).c_str()), 7);
    EXPECT_EQ(doc->m_sourceFormat, 28);
    EXPECT_EQ(doc->GetPathName(), QFileInfo(target).absoluteFilePath());
    EXPECT_EQ(Entries(temp.path()), QStringList{});
    // The document's lock entry moved to the file written.
    EXPECT_EQ(Entries(dir.path()), (QStringList{QStringLiteral("older.mrt"), QStringLiteral("z~hop~$older.mrt")}));
    doc->SetModifiedMark(false);
    ASSERT_TRUE(templ.CloseDocument(doc));

    CZelDoc* reopened = templ.OpenDocumentFile(target);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(BodyText(*reopened), text);
    EXPECT_EQ(reopened->m_sourceFormat, 28);
    EXPECT_EQ(Entries(temp.path()), QStringList{});
}

TEST_F(SaveOlder, AProtectedDocumentIsSavedWithoutItsPasswordOnlyWhenTheUserAgrees)
{
    CZelDoc* doc = NewDocument();
    doc->m_flags |= CZelDoc::kPassword;
    doc->m_passwordCheck = 0x5A;
    const QString target = dir.filePath(QStringLiteral("open.mrt"));
    prompts.Queue(fw::IDNO);
    EXPECT_EQ(doc->SaveInFormat(target, 28, false), 0);
    EXPECT_EQ(Asked(), QStringList{fw::LoadResourceString(163)});
    EXPECT_FALSE(QFile::exists(target));

    prompts.Queue(fw::IDYES);
    ASSERT_EQ(doc->SaveInFormat(target, 28, false), 1);
    EXPECT_EQ(isPassWordFile(U16(target).c_str()), 0);
    // The document keeps its password.
    EXPECT_TRUE(doc->m_flags & CZelDoc::kPassword);
    EXPECT_EQ(doc->m_passwordCheck, 0x5A);
    EXPECT_EQ(Entries(temp.path()), QStringList{});
}

TEST_F(SaveOlder, The450LayoutIsWrittenAndAFailedFirstConversionShowsOneMessage)
{
    CZelDoc* doc = NewDocument();
    const QString text = BodyText(*doc);
    const QString target = dir.filePath(QStringLiteral("kept.mrt"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an older file");
    }
    // The first conversion fails: one message, the old file as it was, no private copy left.
    {
        DocMigrateFaultInSaveForTesting(1);
        const int result = doc->SaveInFormat(target, 4, false);
        DocMigrateFaultInSaveForTesting(0);
        EXPECT_EQ(result, 0);
    }
    EXPECT_EQ(Asked(), QStringList{fw::LoadResourceString(161)});
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("an older file"));
    }
    EXPECT_EQ(Entries(temp.path()), QStringList{});
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("kept.mrt")});
    EXPECT_EQ(doc->m_sourceFormat, 0);

    // Both conversions through: a 4.50 file that opens again with the document's text.
    ASSERT_EQ(doc->SaveInFormat(target, 4, false), 1);
    EXPECT_EQ(GetZelFileVersion(U16(target).c_str()), 6);
    EXPECT_EQ(doc->m_sourceFormat, 4);
    EXPECT_EQ(Entries(temp.path()), QStringList{});
    ASSERT_TRUE(templ.CloseDocument(doc));
    CZelDoc* reopened = templ.OpenDocumentFile(target);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(BodyText(*reopened), text);
}

TEST_F(SaveOlder, FieldsOfEveryKindComeBackFromThe70Layout)
{
    CZelDoc* doc = NewDocument();
    TCFieldArray* fields = doc->GetFieldArray();
    ASSERT_NE(fields, nullptr);
    // One field of every kind with a record of its own, each with its name and texts.
    for (uint32_t tag = kFieldIndexItemTag; tag <= kFieldUserInfoTag; ++tag) {
        std::unique_ptr<TCField> f = fields->CreateFieldByTag(tag);
        ASSERT_EQ(f->GetKindTag(), tag);
        f->SetName(QStringLiteral("필드 %1").arg(tag & 0xFF));
        f->SetSecondText(QStringLiteral("second %1").arg(tag & 0xFF));
        f->SetResultText(QStringLiteral("결과 %1").arg(tag & 0xFF));
        ASSERT_NE(fields->AddField(f), 0) << std::hex << tag;
    }
    const QString target = dir.filePath(QStringLiteral("fields.mrt"));
    ASSERT_EQ(doc->SaveInFormat(target, 28, false), 1);
    ASSERT_EQ(GetZelFileVersion(U16(target).c_str()), 7);
    CZelDoc* reopened = templ.OpenDocumentFile(target);
    ASSERT_NE(reopened, nullptr);

    TCFieldArray* back = reopened->GetFieldArray();
    std::vector<std::tuple<uint32_t, QString, QString, QString>> before, after;
    for (const auto& [from, to] : {std::pair{fields, &before}, std::pair{back, &after}})
        for (int i = 0; i < from->GetSize(); ++i)
            if (const TCField* f = from->GetAt(i); f && f->GetKindTag() != kFieldTag) // the placeholder has no 7.0 form
                to->emplace_back(f->GetKindTag(), f->GetName(), f->GetSecondText(), f->GetResultText());
    EXPECT_EQ(after, before);
    EXPECT_EQ(before.size(), size_t(kFieldUserInfoTag - kFieldIndexItemTag + 1));
}

// The 7.0 layout keeps one character attribute, mask and face pair per definition (the first
// level's), which every level receives when the file is read again; all else comes back as it was.
TEST_F(SaveOlder, BulletsComeBackFromThe70LayoutWithTheFirstLevelsFaces)
{
    CZelDoc* doc = NewDocument();
    TCBulletArray* bullets = doc->GetBulletArray();
    ASSERT_NE(bullets, nullptr);
    if (bullets->GetSize() == 0) {
        bullets->AddBuiltInBullets(0);
        bullets->AddBuiltInNumberings(0);
    }
    ASSERT_GT(bullets->GetSize(), 0);
    const QString target = dir.filePath(QStringLiteral("bullets.mrt"));
    ASSERT_EQ(doc->SaveInFormat(target, 28, false), 1);
    CZelDoc* reopened = templ.OpenDocumentFile(target);
    ASSERT_NE(reopened, nullptr);
    const TCBulletArray* back = reopened->GetBulletArray();
    ASSERT_EQ(back->GetSize(), bullets->GetSize());
    int differentFaces = 0;
    for (int i = 0; i < bullets->GetSize(); ++i) {
        TCBullet expected;
        expected.CopyFrom(*bullets->GetAt(i));
        const TCBulletLevel* first = expected.GetLevel(0);
        ASSERT_NE(first, nullptr) << i;
        for (int l = 1; l < expected.levelCount; ++l) {
            TCBulletLevel* level = expected.GetLevel(l);
            differentFaces += level->hangulFace != first->hangulFace || level->latinFace != first->latinFace;
            level->hangulFace = first->hangulFace;
            level->latinFace = first->latinFace;
            level->charAtt = first->charAtt;
            level->attrMask = first->attrMask;
        }
        EXPECT_TRUE(back->GetAt(i)->IsEqual(expected)) << i;
    }
    // The built-in lists do have levels in other faces: the case is not empty.
    EXPECT_GT(differentFaces, 0);
}

// Whichever conversion fails, the file the user had stays byte for byte, nothing is left beside
// it or in the private folder, and one message says so. A complete save over an older document
// first puts that document into the backup folder under its version's extension; a file that is
// no document of this program gets no backup.
TEST_F(SaveOlder, AFaultInEitherConversionLeavesTheOldFileAndAReplacedDocumentIsBackedUp)
{
    const QString backups = dir.filePath(QStringLiteral("backups"));
    TRegSetBackupPath(backups);
    CZelDoc* doc = NewDocument();
    const QString target = dir.filePath(QStringLiteral("report.mrt"));
    ASSERT_EQ(doc->SaveInFormat(target, 4, false), 1);
    ASSERT_EQ(GetZelFileVersion(U16(target).c_str()), 6);
    EXPECT_FALSE(QFileInfo::exists(backups));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray flat = file.readAll();
    file.close();
    const QStringList entries = Entries(dir.path());

    const struct {
        int code, hop;
    } faults[] = {{28, 1}, {4, 1}, {4, 2}};
    for (const auto& f : faults) {
        SCOPED_TRACE(testing::Message() << "code " << f.code << " hop " << f.hop);
        const qsizetype shown = Asked().size();
        DocMigrateFaultInHopForTesting(f.hop);
        const int result = doc->SaveInFormat(target, f.code, false);
        DocMigrateFaultInHopForTesting(0);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(Asked().mid(shown), QStringList{fw::LoadResourceString(161)});
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), flat);
        file.close();
        EXPECT_EQ(Entries(dir.path()), entries);
        EXPECT_EQ(Entries(temp.path()), QStringList{});
        EXPECT_FALSE(QFileInfo::exists(backups));
    }

    // Saved in the 7.0 layout over the 4.50 file: that file is the backup report.m45.
    ASSERT_EQ(doc->SaveInFormat(target, 28, false), 1);
    EXPECT_EQ(Entries(backups), QStringList{QStringLiteral("report.m45")});
    QFile backup(QDir(backups).filePath(QStringLiteral("report.m45")));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), flat);

    // Over a text file: no backup.
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile t(text);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write("plain words\n");
    }
    ASSERT_EQ(doc->SaveInFormat(text, 28, false), 1);
    EXPECT_EQ(GetZelFileVersion(U16(text).c_str()), 7);
    EXPECT_EQ(Entries(backups), QStringList{QStringLiteral("report.m45")});
    EXPECT_EQ(Entries(temp.path()), QStringList{});

    // A backup folder that cannot be made does not stop the save.
    TRegSetBackupPath(text + QStringLiteral("/backups"));
    ASSERT_EQ(doc->SaveInFormat(target, 28, false), 1);
    EXPECT_EQ(GetZelFileVersion(U16(target).c_str()), 7);
    EXPECT_EQ(Entries(temp.path()), QStringList{});
}

// The save dialog's 4.50 type asks the older-version question as the 7.0 type does.
TEST_F(SaveOlder, TheSaveDialogs450TypeWritesThe450LayoutOnlyAfterTheQuestion)
{
    CZelDoc* doc = NewDocument();
    const QString target = dir.filePath(QStringLiteral("flat.mrt"));
    for (const int answer : {fw::IDNO, fw::IDYES}) {
        SCOPED_TRACE(answer);
        const qsizetype shown = Asked().size();
        fw::ui::ScopedDialogScript script;
        AnswerSaveDialog(script, target, 2);
        prompts.Queue(answer);
        EXPECT_EQ(doc->DoSave(QString(), true), answer == fw::IDYES);
        EXPECT_EQ(Asked().mid(shown), QStringList{fw::LoadResourceString(164)});
        EXPECT_EQ(QFile::exists(target), answer == fw::IDYES);
        EXPECT_EQ(doc->m_sourceFormat, answer == fw::IDYES ? 4 : 0);
        EXPECT_EQ(Entries(temp.path()), QStringList{});
    }
    EXPECT_EQ(GetZelFileVersion(U16(target).c_str()), 6);
}
