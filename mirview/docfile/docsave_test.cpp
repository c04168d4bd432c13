// Save As through the program's own save dialog and the save-path notice: what the dialog starts
// on and gives back, where the file goes, what the document is afterwards, and the first page's
// picture the saved summary carries.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/appenv.h"
#include "app/appservices.h"
#include "app/filedialog.h"
#include "app/limitpath.h"
#include "app/satellite_testing.h"
#include "app/services.h"
#include "caret/caret.h"
#include "docfile/doctemplate.h"
#include "docfile/openlock.h"
#include "docfile/summaryinfo.h"
#include "docfile/zeldoc.h"
#include "doctools/savepathnotice.h"
#include "framework/profile_testing.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/storage/compoundfile.h"
#include "framework/ui/dialogrunner.h"
#include "layout/navigation_testdoc.h"
#include "model/labelsheet.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "view/zelview.h"

namespace {

// A document whose only text is one line (replacing a new document's empty paragraph).
void SetText(CZelDoc& doc, const QString& text)
{
    TCFrame* frame = doc.GetBodyPages()->GetAt(0)->GetFirstFrame();
    frame->EnsureLineList()->DeleteAll();
    TestDoc::AddLine(frame, text, true, true);
    // The caret stood on the line just deleted.
    doc.m_caret->SetPosition(doc.GetFirstBodyLine(), 0);
}

// What the save dialog was shown with.
struct Shown {
    QString title, initialName, filter;
    int filterIndex = -1;
    bool open = true;
};

class SaveAs : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallDocumentServices();
        ASSERT_TRUE(dir.isValid());
        env.SetDefaults();
        SetAppEnv(&env);
    }
    void TearDown() override { SetAppEnv(previousEnv); }

    // The save dialog answers each time with the next name (and filter index); none left: Cancel.
    void AnswerSaveDialog(fw::ui::ScopedDialogScript& script, QStringList names, int filterIndex = 0)
    {
        script.Answer<TCFileDialogRecord>(CFileDialogEx::kTemplateId, [this, names, filterIndex](TCFileDialogRecord& r) mutable {
            shown.push_back({r.title, r.initialName, r.filter, r.filterIndex, r.open});
            if (names.isEmpty())
                return fw::IDCANCEL;
            r.files = {names.takeFirst()};
            r.filterIndex = filterIndex;
            return fw::IDOK;
        });
    }
    // A document opened from a file, as every opened document: read-only.
    CZelDoc* OpenReadOnly(TCDocTemplate& templ, const QString& name)
    {
        CZelDoc* source = templ.OpenDocumentFile(QString());
        SetText(*source, QStringLiteral("kept on its file\n"));
        const QString path = dir.filePath(name);
        EXPECT_TRUE(source->DoSave(path, true));
        source->SetModifiedMark(false);
        EXPECT_TRUE(templ.CloseDocument(source));
        CZelDoc* doc = templ.OpenDocumentFile(path);
        EXPECT_TRUE(doc && (doc->m_flags & CZelDoc::kReadOnly));
        return doc;
    }
    QStringList Files(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    ScopedEnglishStrings strings;
    fw::TempProfile profile;
    QTemporaryDir dir;
    TCAppEnv env;
    TCAppEnv* previousEnv = GetAppEnv();
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder promptScope{&prompts};
    std::vector<Shown> shown;
};

// The program-wide save-path policy of one test, read from a file of its own; the previous one
// (loaded from the program's folder) comes back afterwards.
class ScopedPolicy {
public:
    ScopedPolicy(const QTemporaryDir& dir, const QString& rules) : m_had(GetLimitPathPolicy() != nullptr)
    {
        QDir(dir.path()).mkpath(QStringLiteral("program"));
        QFile xml(dir.filePath(QStringLiteral("program/limitpath.xml")));
        EXPECT_TRUE(xml.open(QIODevice::WriteOnly));
        xml.write(QStringLiteral("<mirethglobal><virtualstore><save>no</save><limitpath>%1</limitpath>"
                                 "</virtualstore></mirethglobal>")
                      .arg(rules)
                      .toUtf8());
        xml.close();
        DeleteLimitPathPolicy();
        SetProgramFolderForTesting(dir.filePath(QStringLiteral("program/")));
        CreateLimitPathPolicy();
        SetProgramFolderForTesting({});
    }
    ~ScopedPolicy()
    {
        DeleteLimitPathPolicy();
        if (m_had)
            CreateLimitPathPolicy();
    }
    ScopedPolicy(const ScopedPolicy&) = delete;
    ScopedPolicy& operator=(const ScopedPolicy&) = delete;

private:
    bool m_had;
};

} // namespace

TEST_F(SaveAs, TheDialogStartsOnTheProposedNameAndTypeAndGivesBackTheTypeChosen)
{
    TCDocTemplate templ;
    struct Case {
        const char* name;
        std::function<CZelDoc*()> make;
        QString proposal;        // what the dialog starts on
        QString titleString;     // its caption
        int filterIndex;         // the type preselected: documents, or label sheets first
        QString comments;        // the summary's comments afterwards
    };
    const QString readOnlyPath = dir.filePath(QStringLiteral("minutes.mrt"));
    const Case cases[] = {
        {"a read-only document starts on its own path",
         [&] { return OpenReadOnly(templ, QStringLiteral("minutes.mrt")); }, readOnlyPath, fw::LoadResourceString(9423), 0,
         QString()},
        {"an untitled document is named after its first words, cut before the colon",
         [&] {
             CZelDoc* d = templ.OpenDocumentFile(QString());
             SetText(*d, QStringLiteral("Q3: 예산안\n"));
             return d;
         },
         QStringLiteral("Q3"), fw::LoadResourceString(9423), 0, QStringLiteral("Q3: 예산안")},
        {"an untitled document without text takes its title",
         [&] {
             CZelDoc* d = templ.OpenDocumentFile(QString());
             d->SetTitle(QStringLiteral("Budget"));
             return d;
         },
         QStringLiteral("Budget"), fw::LoadResourceString(9423), 0, QString()},
        {"a label sheet asks in the label mode with the label type chosen",
         [&] {
             CZelDoc* d = templ.OpenDocumentFile(QString());
             d->SetTitle(QStringLiteral("Labels"));
             d->GetLabel()->ParseDefinition(QStringLiteral("7,Address,1,2,0.5,0.25,3,4,1,1,8.5,11,2,3,5,6,0.1,0.2"));
             return d;
         },
         QStringLiteral("Labels"), fw::LoadResourceString(9424), 0, QString()},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZelDoc* doc = c.make();
        ASSERT_NE(doc, nullptr);
        const QString before = doc->GetPathName();
        const bool readOnly = doc->m_flags & CZelDoc::kReadOnly;
        const QString target = dir.filePath(QStringLiteral("saved%1.mrt").arg(++n));
        shown.clear();
        {
            fw::ui::ScopedDialogScript script;
            AnswerSaveDialog(script, {target});
            EXPECT_TRUE(doc->SaveIfNeeded());
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_FALSE(shown[0].open);
        // A path is where the dialog opens; a bare name starts in the folder last used.
        if (c.proposal.contains(QLatin1Char('/')))
            EXPECT_EQ(shown[0].initialName, c.proposal);
        else
            EXPECT_EQ(QFileInfo(shown[0].initialName).fileName(), c.proposal);
        EXPECT_EQ(shown[0].title, c.titleString);
        EXPECT_EQ(shown[0].filterIndex, c.filterIndex);
        EXPECT_TRUE(QFile::exists(target));
        EXPECT_EQ(doc->m_summaryInfo->GetComments(), c.comments);
        if (readOnly) {
            // Written as a copy: the document stays on its file, read-only, without a lock on the copy.
            EXPECT_EQ(doc->GetPathName(), before);
            EXPECT_TRUE(doc->m_flags & CZelDoc::kReadOnly);
            EXPECT_FALSE(QFile::exists(TCOpenLock::LockFilePath(target)));
        } else {
            EXPECT_EQ(doc->GetPathName(), QFileInfo(target).absoluteFilePath());
            EXPECT_EQ(doc->GetTitle(), QFileInfo(target).fileName());
        }
        if (doc->IsLabelDocument()) {
            EXPECT_TRUE(shown[0].filter.startsWith(CFileDialogEx::QtFilter(fw::LoadResourceString(9425))));
            EXPECT_EQ(doc->m_sourceFormat, 12);
        }
        doc->SetModifiedMark(false);
        ASSERT_TRUE(templ.CloseDocument(doc));
    }

    // The documents filter chosen for a label sheet writes it as a document (type 0).
    CZelDoc* labels = cases[3].make();
    {
        fw::ui::ScopedDialogScript script;
        AnswerSaveDialog(script, {dir.filePath(QStringLiteral("as-document.mrt"))}, 1);
        EXPECT_TRUE(labels->SaveIfNeeded());
    }
    EXPECT_EQ(labels->m_sourceFormat, 0);
    labels->SetModifiedMark(false);
    ASSERT_TRUE(templ.CloseDocument(labels));

    // Cancel: FALSE and nothing written; the document keeps its name.
    CZelDoc* doc = templ.OpenDocumentFile(QString());
    SetText(*doc, QStringLiteral("draft\n"));
    const QStringList before = Files(dir.path());
    const QString title = doc->GetTitle();
    {
        fw::ui::ScopedDialogScript script;
        AnswerSaveDialog(script, {});
        EXPECT_FALSE(doc->SaveIfNeeded());
    }
    EXPECT_EQ(Files(dir.path()), before);
    EXPECT_TRUE(doc->GetPathName().isEmpty());
    EXPECT_EQ(doc->GetTitle(), title);
    EXPECT_EQ(doc->m_saveInProgress, 0);
    doc->SetModifiedMark(false);
    templ.CloseDocument(doc);
}

TEST_F(SaveAs, APathThePolicyQuestionsIsSavedOnlyElsewhere)
{
    for (const char* f : {"A", "B", "C"})
        ASSERT_TRUE(QDir(dir.path()).mkpath(QString::fromLatin1(f)));
    const QString a = dir.filePath(QStringLiteral("A")), b = dir.filePath(QStringLiteral("B")),
                  c = dir.filePath(QStringLiteral("C"));
    ScopedPolicy policy(dir, QStringLiteral("<path type=\"include\">%1/</path><path type=\"mysingletemp\">%2/</path>")
                                 .arg(a, b));
    TCDocTemplate templ;
    struct Notice {
        int flags, bitmap, message;
        QString path;
    };
    std::vector<Notice> notices;
    std::vector<int> answers;
    const auto scriptNotice = [&](fw::ui::ScopedDialogScript& script) {
        script.Answer<CSavePathNoticeDlg>(CSavePathNoticeDlg::kTemplateId, [&](CSavePathNoticeDlg& d) {
            notices.push_back({d.m_flags, d.m_bitmapId, d.m_messageId, d.m_path});
            const int answer = answers.empty() ? fw::IDCANCEL : answers.front();
            if (!answers.empty())
                answers.erase(answers.begin());
            return answer;
        });
    };

    struct Case {
        const char* name;
        bool readOnly;
        QString refused;    // the first name chosen
        int bitmap, message;
    };
    const Case cases[] = {
        {"untitled into an include folder", false, a, 853, 59395},
        {"untitled into a temporary folder", false, b, 852, 59397},
        {"read-only into an include folder", true, a, 853, 59395},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ++n;
        CZelDoc* doc = k.readOnly ? OpenReadOnly(templ, QStringLiteral("source%1.mrt").arg(n))
                                  : templ.OpenDocumentFile(QString());
        ASSERT_NE(doc, nullptr);
        if (!k.readOnly)
            SetText(*doc, QStringLiteral("notes\n"));
        const QString before = doc->GetPathName();
        const QString refused = k.refused + QStringLiteral("/doc%1.mrt").arg(n);
        const QString elsewhere = c + QStringLiteral("/doc%1.mrt").arg(n);

        // Escape on the notice: nothing is written anywhere, the document is as it was.
        notices.clear();
        answers = {fw::IDCANCEL};
        {
            fw::ui::ScopedDialogScript script;
            AnswerSaveDialog(script, {refused});
            scriptNotice(script);
            EXPECT_FALSE(doc->SaveIfNeeded());
        }
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].flags, 8);
        EXPECT_EQ(notices[0].bitmap, k.bitmap);
        EXPECT_EQ(notices[0].message, k.message);
        EXPECT_EQ(notices[0].path, refused);
        EXPECT_TRUE(Files(k.refused).isEmpty());
        EXPECT_TRUE(Files(c).isEmpty());
        EXPECT_EQ(doc->GetPathName(), before);

        // Save As on the notice, then the second dialog cancelled: still nothing written, and the
        // save says so (a read-only document has no unsaved changes, but nothing was saved).
        notices.clear();
        answers = {CSavePathNoticeDlg::kResultSaveAs};
        shown.clear();
        {
            fw::ui::ScopedDialogScript script;
            AnswerSaveDialog(script, {refused});
            scriptNotice(script);
            EXPECT_FALSE(doc->SaveIfNeeded());
        }
        EXPECT_EQ(shown.size(), 2u);
        EXPECT_TRUE(Files(k.refused).isEmpty());
        EXPECT_TRUE(Files(c).isEmpty());

        // Save As on the notice, then a folder the policy leaves alone: written there only.
        notices.clear();
        answers = {CSavePathNoticeDlg::kResultSaveAs};
        {
            fw::ui::ScopedDialogScript script;
            AnswerSaveDialog(script, {refused, elsewhere});
            scriptNotice(script);
            EXPECT_TRUE(doc->SaveIfNeeded());
        }
        EXPECT_EQ(notices.size(), 1u);
        EXPECT_TRUE(Files(k.refused).isEmpty()) << "no file and no lock entry in the refused folder";
        EXPECT_TRUE(QFile::exists(elsewhere));
        if (k.readOnly) {
            EXPECT_EQ(doc->GetPathName(), before);
            EXPECT_TRUE(doc->m_flags & CZelDoc::kReadOnly);
        } else {
            EXPECT_EQ(doc->GetPathName(), QFileInfo(elsewhere).absoluteFilePath());
            EXPECT_EQ(doc->m_lockPath, QFileInfo(elsewhere).absoluteFilePath());
        }
        doc->SetModifiedMark(false);
        ASSERT_TRUE(templ.CloseDocument(doc));
        for (const QString& f : Files(c))
            QFile::remove(c + QLatin1Char('/') + f);
    }

    // A path the policy leaves alone asks nothing.
    CZelDoc* doc = templ.OpenDocumentFile(QString());
    notices.clear();
    {
        fw::ui::ScopedDialogScript script;
        AnswerSaveDialog(script, {c + QStringLiteral("/free.mrt")});
        scriptNotice(script);
        EXPECT_TRUE(doc->SaveIfNeeded());
    }
    EXPECT_TRUE(notices.empty());
    // Saving to its own path inside a questioned folder: the notice too (the Save command's road).
    notices.clear();
    answers = {fw::IDCANCEL};
    {
        fw::ui::ScopedDialogScript script;
        scriptNotice(script);
        EXPECT_FALSE(doc->DoSave(a + QStringLiteral("/own.mrt"), true));
    }
    EXPECT_EQ(notices.size(), 1u);
    EXPECT_FALSE(QFile::exists(a + QStringLiteral("/own.mrt")));
    doc->SetModifiedMark(false);
    templ.CloseDocument(doc);
}

TEST_F(SaveAs, APolicyThatAllowsSavingAsksNothing)
{
    const QString a = dir.filePath(QStringLiteral("A"));
    ASSERT_TRUE(QDir().mkpath(a));
    // "save" allows saving anywhere: no path is matched, whatever the rules say.
    QDir(dir.path()).mkpath(QStringLiteral("program"));
    QFile xml(dir.filePath(QStringLiteral("program/limitpath.xml")));
    ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
    xml.write(QStringLiteral("<mirethglobal><virtualstore><save>On</save><limitpath><path type=\"include\">%1/</path>"
                             "</limitpath></virtualstore></mirethglobal>")
                  .arg(a)
                  .toUtf8());
    xml.close();
    const bool had = GetLimitPathPolicy() != nullptr;
    DeleteLimitPathPolicy();
    SetProgramFolderForTesting(dir.filePath(QStringLiteral("program/")));
    CreateLimitPathPolicy();
    SetProgramFolderForTesting({});
    EXPECT_EQ(ShowSavePathNoticeForDocument(a + QStringLiteral("/x.mrt")), -1);
    DeleteLimitPathPolicy();
    if (had)
        CreateLimitPathPolicy();
}

TEST_F(SaveAs, ADocumentShownInAViewCarriesAPictureOfItsFirstPage)
{
    TCDocTemplate templ;
    CZelDoc* doc = templ.OpenDocumentFile(QString());
    SetText(*doc, QStringLiteral("picture me\n"));
    const auto thumbnail = [&](const QString& name) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(doc->DoSave(path, true));
        TCSummaryInfo read;
        std::unique_ptr<fw::CompoundFile> file = fw::CompoundFile::Open(path, fw::CompoundFile::Access::Read);
        read.ReadFromStorage(*file->Root());
        return read.GetThumbnail().value_or(std::vector<uint8_t>());
    };
    // No view: no picture is made.
    EXPECT_TRUE(thumbnail(QStringLiteral("no-view.mrt")).empty());
    {
        CZelView view(doc);
        view.OnInitialUpdate();
        const std::vector<uint8_t> bits = thumbnail(QStringLiteral("view.mrt"));
        // A classic metafile: its header says so (type 1, header of 9 words, version 0x300).
        ASSERT_GE(bits.size(), 18u);
        EXPECT_EQ(bits[0] | bits[1] << 8, 1);
        EXPECT_EQ(bits[2] | bits[3] << 8, 9);
        EXPECT_EQ(bits[4] | bits[5] << 8, 0x300);
        // Thumbnails switched off, or a password set: the picture goes.
        env.SetOptionU32(TCAppEnv::kThumbnailOption, 0);
        EXPECT_TRUE(thumbnail(QStringLiteral("off.mrt")).empty());
        env.SetOptionU32(TCAppEnv::kThumbnailOption, 1);
        EXPECT_FALSE(thumbnail(QStringLiteral("on.mrt")).empty());
        doc->m_flags |= CZelDoc::kPassword;
        std::fill(std::begin(doc->m_passwordDigest), std::end(doc->m_passwordDigest), uint8_t(7));
        EXPECT_TRUE(thumbnail(QStringLiteral("password.mrt")).empty());
        doc->m_flags &= ~CZelDoc::kPassword;
        std::fill(std::begin(doc->m_passwordDigest), std::end(doc->m_passwordDigest), uint8_t(0));
    }
    doc->SetModifiedMark(false);
    templ.CloseDocument(doc);
}
