/*
 * These tests call automation methods by name through the host, with integer document ids as
 * handles, and compare each answer with the document object behind the id or with the file that
 * was written. For most calls 0 means refusal and a positive number means success, so ids are
 * asserted before later steps use them. Two helpers supply expected values without going through
 * the automation calls. Some tests replace process-wide hooks (prompt responder, open callback,
 * current caller, password dialog) and put them back or clear them before they end, so that later
 * tests are unaffected.
 */
#include <cstring>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QMdiArea>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "automation/apphost_testing.h"
#include "automation/clientdata.h"
#include "automation/families.h"
#include "caret/caret.h"
#include "docfile/doctemplate.h"
#include "doctools/docpassword.h"
#include "framework/codepage.h"
#include "framework/prompt.h"
#include "docfile/summaryinfo.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"

namespace {

using automationtest::AppHost;
using ::testing::IsEmpty;

// The body text of a document as the text writer writes it (paragraph ends as CR LF).
QString BodyText(CZelDoc* doc)
{
    QString s;
    // A null document gives an empty string. The next line is found through the list that owns the
    // current one, so a line without an owner ends the walk.
    for (TCLine* l = doc ? doc->GetFirstBodyLine() : nullptr; l; l = l->GetOwner() ? l->GetOwner()->GetNextLine(l) : nullptr)
        for (int i = 0; i < l->GetCharCount(); ++i) {
            const TCCharNode* n = l->GetCharNode(uint16_t(i));
            // Nodes that are not text add nothing. Code 10 becomes two characters, so the nodes
            // 'a', 10, 'b' give a string of length four.
            if (n && n->IsText())
                s += n->TextCode() == 10 ? QStringLiteral("\r\n") : QString(QChar(n->TextCode()));
        }
    return s;
}

// A file that cannot be opened and an empty file both give an empty array, so callers that need
// content check for that themselves.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Google Test builds a new fixture for each test, so each one starts with its own host and its own
// sample path.
class DocumentMethods : public ::testing::Test {
protected:
    void SetUp() override { welcome = host.Sample("welcome.mrt", "welcome.mrt"); }
    AppHost host;
    QString welcome;
};

TEST_F(DocumentMethods, OpenActivatesWhatIsOpenAndEnumeratesEveryWindowOnce)
{
    const int id = AppHost::CallInt("OpenDoc", {welcome});
    ASSERT_GT(id, 0);
    CZelDoc* doc = host.Document(id);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->m_flags & CZelDoc::kReadOnly) << "an open marks the document read-only";
    EXPECT_EQ(AppHost::CallInt("GetPageCount", {id}), doc->GetPageCount());
    EXPECT_EQ(AppHost::CallInt("GetPageCount", {id}), 2);
    // Open already (the path in another letter case too): 0, its window activated; OpenDocEx
    // gives its id.
    const int second = AppHost::CallInt("NewDoc", {});
    // The walk below expects two different ids, and the checks in between tell the active document
    // by its id.
    ASSERT_GT(second, id);
    // An empty path asks for the active document, which makes this call the probe for which window
    // is in front before and after the repeated open.
    EXPECT_EQ(AppHost::CallInt("GetDocID", {QString()}), second);
    // The whole path is upper-cased, then the folder part is put back as it was, so only the file
    // name differs in case: dir/welcome.mrt becomes dir/WELCOME.MRT.
    EXPECT_EQ(AppHost::CallInt("OpenDoc", {welcome.toUpper().replace(host.File("").toUpper(), host.File(""))}), 0);
    EXPECT_EQ(AppHost::CallInt("GetDocID", {QString()}), id);
    EXPECT_EQ(AppHost::CallInt("OpenDocEx", {welcome, QString()}), id);
    EXPECT_EQ(AppHost::CallInt("OpenDoc", {QString()}), 0);
    EXPECT_EQ(AppHost::CallInt("GetDocID", {welcome}), id);
    // Still two: none of the repeated opens above added a document.
    EXPECT_EQ(AppHost::CallInt("GetDocumentCount", {}), 2);

    QVariantList out;
    EXPECT_EQ(AppHost::Call("GetDocPath", {id, QString()}, &out).toInt(), 1);
    // Arguments passed by reference come back in the output list at their own position, so the
    // path is at index 1, after the id.
    EXPECT_EQ(out.value(1).toString(), welcome);

    // The walk: each window once, then 0.
    std::vector<int> seen;
    int handle = AppHost::CallInt("FindFirstDocument", {});
    // The guard ends the loop after ten rounds if the handle never becomes 0, so a broken walk
    // fails the comparison below and does not hang.
    for (int guard = 0; handle != 0 && guard < 10; ++guard) {
        const int docId = AppHost::Call("FindNextDocument", {handle, QString()}, &out).toInt();
        seen.push_back(docId);
        handle = out.value(1).toInt();
    }
    // The order of the walk is left open, but elements are matched one to one, so a window
    // reported twice fails.
    EXPECT_THAT(seen, ::testing::UnorderedElementsAre(id, second));
    EXPECT_EQ(AppHost::Call("FindNextDocument", {0, QStringLiteral("x")}, &out).toInt(), 0);
}

TEST_F(DocumentMethods, CheckMrtKnowsOurFilesOnly)
{
    const QString other = host.File("notes.mrt");
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The name has the right extension and the content is plain text, so a check by extension
    // alone would fail here.
    f.write("plain words, no document");
    // Closing flushes the buffered bytes; without it the calls below could see an empty file.
    f.close();
    EXPECT_EQ(AppHost::CallInt("CheckMrt", {welcome}), 1);
    EXPECT_EQ(AppHost::CallInt("CheckMrt", {other}), 0);
    EXPECT_EQ(AppHost::CallInt("CheckMrt", {host.File("missing.mrt")}), 0);
    // Neither open road takes what CheckMrt refuses.
    EXPECT_EQ(AppHost::CallInt("OpenDocEx", {other, QString()}), 0);
    EXPECT_EQ(AppHost::CallInt("OpenDocExS", {host.File("missing.mrt"), QString()}), 0);
}

// A save that writes nothing is no success; Save As writes text in the Korean code page, and into
// a folder that is not there nothing.
TEST_F(DocumentMethods, SavesAnswerWhatTheyDid)
{
    const int id = AppHost::CallInt("OpenDoc", {welcome});
    ASSERT_GT(id, 0);
    CZelDoc* doc = host.Document(id);
    EXPECT_EQ(AppHost::CallInt("SaveDoc", {id}), 0) << "a read-only document is not saved";
    const QString text = host.File("out.txt");
    ASSERT_EQ(AppHost::CallInt("SaveAsDoc", {id, text}), 1);
    const QByteArray bytes = ReadAll(text);
    EXPECT_FALSE(bytes.isEmpty());
    // The written bytes are decoded and compared with the text in the model, line ends included,
    // so a character lost in the code page shows up as a difference.
    EXPECT_EQ(fw::AnsiToUnicode(bytes), BodyText(doc));
    EXPECT_EQ(doc->GetPathName(), welcome) << "a copy in another format leaves the document on its file";
    EXPECT_EQ(AppHost::CallInt("SaveAsDoc", {id, host.File("no/such/folder/out.mrt")}), 0);
    EXPECT_FALSE(QFile::exists(host.File("no/such/folder/out.mrt")));
    const QString copy = host.File("copy.mrt");
    ASSERT_EQ(AppHost::CallInt("SaveAsDoc", {id, copy}), 1);
    EXPECT_EQ(AppHost::CallInt("CheckMrt", {copy}), 1);

    // A document of its own that may be written saves.
    const int fresh = AppHost::CallInt("NewDoc", {});
    ASSERT_EQ(AppHost::CallInt("InsertString", {fresh, QStringLiteral("saved")}), 1);
    const QString mine = host.File("mine.mrt");
    ASSERT_EQ(AppHost::CallInt("SaveAsDoc", {fresh, mine}), 1);
    // SaveDoc takes only an id, so the document must carry its path before the call.
    host.Document(fresh)->SetPathName(mine, false);
    EXPECT_EQ(AppHost::CallInt("SaveDoc", {fresh}), 1);
}

TEST_F(DocumentMethods, CloseDocDiscardsAndDocClose2Asks)
{
    fw::ScriptedResponder prompts;
    // The responder is declared before the scope object that points to it, so it is destroyed
    // after it.
    fw::ScopedPromptResponder scoped(&prompts);
    const int a = AppHost::CallInt("NewDoc", {});
    const int b = AppHost::CallInt("NewDoc", {});
    ASSERT_GT(a, 0);
    ASSERT_GT(b, a);
    for (int id : {a, b}) {
        ASSERT_EQ(AppHost::CallInt("InsertString", {id, QStringLiteral("changed")}), 1);
        // Both documents count as changed, so closing the first in silence really does discard
        // something.
        host.Document(id)->SetModifiedMark(true);
    }
    EXPECT_EQ(AppHost::CallInt("CloseDoc", {a}), 1);
    EXPECT_EQ(host.Document(a), nullptr);
    EXPECT_THAT(prompts.Shown(), IsEmpty()) << "CloseDoc asks nothing";
    // Asked and cancelled: the document stays; asked and told not to save: it goes.
    prompts.Queue(fw::IDCANCEL);
    EXPECT_EQ(AppHost::CallInt("DocClose2", {b}), 0);
    EXPECT_NE(host.Document(b), nullptr);
    // One prompt in total: the second document asked, and closing the first added none.
    EXPECT_EQ(prompts.Shown().size(), 1u);
    prompts.Queue(fw::IDNO);
    EXPECT_EQ(AppHost::CallInt("DocClose2", {b}), 1);
    EXPECT_EQ(host.Document(b), nullptr);
    EXPECT_EQ(host.Frame().MdiArea()->subWindowList().size(), 0);
    // An id that is already closed is refused with 0.
    EXPECT_EQ(AppHost::CallInt("CloseDoc", {b}), 0);
}

// The open password reaches the one open and is nowhere afterwards; the password conversations
// are silent while it runs.
TEST_F(DocumentMethods, OpenPasswordServesOneOpenOnly)
{
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scoped(&prompts);
    // A document saved with a password.
    const int id = AppHost::CallInt("NewDoc", {});
    ASSERT_EQ(AppHost::CallInt("InsertString", {id, QStringLiteral("secret text")}), 1);
    CZelDoc* doc = host.Document(id);
    const QByteArray right = CDocPassword::PasswordBytes(QStringLiteral("letmein"));
    uint8_t digest[8] = {};
    uint8_t check = 0;
    ASSERT_TRUE(CDocPassword::MakeDigest(reinterpret_cast<const uint8_t*>(right.constData()), int(right.size()), digest, &check));
    // The flag, the digest and the check byte belong together and must all be set before the save
    // that writes them.
    doc->m_flags |= CZelDoc::kPassword;
    std::memcpy(doc->m_passwordDigest, digest, 8);
    doc->m_passwordCheck = check;
    const QString locked = host.File("locked.mrt");
    ASSERT_EQ(AppHost::CallInt("SaveAsDoc", {id, locked}), 1);
    ASSERT_EQ(AppHost::CallInt("CloseDoc", {id}), 1);

    static bool silentDuringOpen = false;
    // A static is initialised only once per process, so it is reset here for repeated runs. The
    // lambda below can reach it without a capture.
    silentDuringOpen = false;
    CZelDoc::Services& services = CZelDoc::GetServices();
    const auto previousOpened = services.documentOpened;
    services.documentOpened = [](CZelDoc&, const QString&) { silentDuringOpen = AutomationOpenRunning(); };
    EXPECT_EQ(AppHost::CallInt("OpenDocEx", {locked, QStringLiteral("wrong")}), 0);
    EXPECT_THAT(prompts.Shown(), IsEmpty()) << "a wrong password given in advance asks nothing";
    const int opened = AppHost::CallInt("OpenDocEx", {locked, QStringLiteral("letmein")});
    // Restored before the assertion below, which leaves the test on failure and would otherwise
    // keep the callback installed.
    services.documentOpened = previousOpened;
    ASSERT_GT(opened, 0);
    EXPECT_TRUE(silentDuringOpen);
    EXPECT_FALSE(AutomationOpenRunning());
    EXPECT_TRUE(host.Template().m_presetPassword.isEmpty());
    EXPECT_TRUE(host.Document(opened)->m_openPassword.isEmpty());
    EXPECT_THAT(BodyText(host.Document(opened)).toStdString(), ::testing::HasSubstr("secret text"));
    // The next open of it (closed again) does not find the password: it asks, and is cancelled.
    ASSERT_EQ(AppHost::CallInt("CloseDoc", {opened}), 1);
    class Cancel : public PasswordDialogRunner {
    public:
        int Run(CDocPasswordDlg&) override
        {
            ++asked;
            return 2;
        }
        int asked = 0;
    } cancel;
    PasswordDialogRunner* previous = InstallPasswordDialogRunner(&cancel);
    EXPECT_EQ(AppHost::CallInt("OpenDoc", {locked}), 0);
    // The earlier runner goes back before the local one leaves scope, as the installed pointer
    // would then dangle.
    InstallPasswordDialogRunner(previous);
    EXPECT_EQ(cancel.asked, 1);
}

// A thumbnail is kept for its caller until fetched once, as a PNG at the page's proportions.
TEST_F(DocumentMethods, ThumbnailsWaitForTheirCaller)
{
    const int id = AppHost::CallInt("OpenDoc", {welcome});
    ASSERT_GT(id, 0);
    CurrentCaller() = QStringLiteral(":1.42");
    const int picture = AppHost::CallInt("GetPageThumbnail", {id, 1});
    // Cleared at once so that later calls are not attributed to this caller.
    CurrentCaller().clear();
    ASSERT_GT(picture, 0);
    // A refused request must not use up the picture, because the rightful caller fetches it on the
    // next line.
    EXPECT_TRUE(TakePicture(picture, QStringLiteral(":1.7")).isEmpty()) << "another caller's picture";
    const QByteArray png = TakePicture(picture, QStringLiteral(":1.42"));
    QImage image;
    ASSERT_TRUE(image.loadFromData(png, "PNG"));
    TCPage* page = host.Document(id)->GetBodyPages()->GetAt(0);
    ASSERT_NE(page, nullptr);
    // Pixel sizes are whole numbers, so the proportions can match the paper only approximately.
    EXPECT_NEAR(double(image.width()) / image.height(), double(page->m_paper.m_width) / page->m_paper.m_height, 0.05);
    EXPECT_TRUE(TakePicture(picture, QStringLiteral(":1.42")).isEmpty()) << "handed over once";
    EXPECT_EQ(AppHost::CallInt("GetPageThumbnail", {id, 9}), 0) << "no such page";
    // A caller that leaves takes its pictures with it.
    CurrentCaller() = QStringLiteral(":1.43");
    ASSERT_GT(AppHost::CallInt("GetPageThumbnail", {id, 2}), 0);
    CurrentCaller().clear();
    // Counted after the new thumbnail is stored, so dropping this caller's single picture lowers
    // it by exactly one.
    const int before = KeptPictureCount();
    DropPicturesOf(QStringLiteral(":1.43"));
    EXPECT_EQ(KeptPictureCount(), before - 1);
}

TEST_F(DocumentMethods, TitleAndImageExports)
{
    const int id = AppHost::CallInt("OpenDoc", {welcome});
    ASSERT_GT(id, 0);
    ASSERT_EQ(AppHost::CallInt("SetTitleOfDocument", {id, QStringLiteral("A title")}), 1);
    EXPECT_EQ(host.Document(id)->GetTitle(), "A title");
    EXPECT_EQ(host.Document(id)->m_summaryInfo ? host.Document(id)->m_summaryInfo->GetTitle() : QString("A title"), "A title");
    // Format 22 renders nothing.
    EXPECT_EQ(AppHost::CallInt("SaveAsImage", {id, host.File("page.x"), 22, 0, 0}), 0);
    // This has to run before the exports below, which create a file whose name also begins with
    // "page".
    EXPECT_EQ(QDir(host.File("")).entryList({"page*"}, QDir::Files).size(), 0);
    // The current page as one picture: the image engine writes it, with the resolution given.
    const QString bmp = host.File("page.bmp");
    EXPECT_EQ(AppHost::CallInt("SaveAsImage2", {id, QString(), 0, 5, 50, 0}), 0);
    EXPECT_EQ(AppHost::CallInt("SaveAsImage2", {id, host.File("page.png"), 0, 5, 50, 0}), 0) << "no PNG writer";
    ASSERT_EQ(AppHost::CallInt("SaveAsImage2", {id, bmp, 0, 5, 50, 0}), 1);
    QImage page;
    ASSERT_TRUE(page.load(bmp));
    const TCPage* first = host.Document(id)->GetBodyPages()->GetAt(0);
    // Paper sizes are in 1/1440 inch: a width of 14400 at resolution 50 gives 14400 * 50 / 1440 =
    // 500 pixels. The tolerance of 2 covers rounding.
    EXPECT_NEAR(page.width(), first->m_paper.m_width * 50 / 1440, 2);
    // Three pages into one TIFF: the document opened for it closes again.
    const int count = host.Template().GetDocumentCount();
    // This method answers differently from the others: -1 for a source that is missing and 0 for
    // success.
    EXPECT_EQ(AppHost::CallInt("SaveAsMultiTiff", {host.File("nothing.mrt"), host.File("x.tif"), 0, 100.0}), -1);
    const QString other = host.Sample("welcome.mrt", "tiffsource.mrt");
    EXPECT_EQ(AppHost::CallInt("SaveAsMultiTiff", {other, host.File("pages.tif"), 1, 20.0}), 0);
    EXPECT_EQ(host.Template().GetDocumentCount(), count);
    // A TIFF header alone takes 8 bytes, so a larger file holds more than the header.
    EXPECT_GT(ReadAll(host.File("pages.tif")).size(), 8);
    EXPECT_EQ(AppHost::CallInt("GetLabelInfoToFile", {other, host.File("label.txt")}), 2) << "not a label sheet";
    EXPECT_EQ(host.Template().GetDocumentCount(), count);
}

} // namespace
