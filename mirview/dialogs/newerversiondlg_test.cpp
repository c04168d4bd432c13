// The newer-format notice: through the document reader with the dialog scripted, and the real
// dialog driven offscreen.
#include "dialogs/newerversiondlg.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QDialogButtonBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/appenv.h"
#include "app/appenv_testing.h"
#include "app/appservices.h"
#include "docfile/zeldoc.h"
#include "framework/storage/compoundfile.h"
#include "framework/ui/dialogrunner.h"
#include "mir_testdirs.h"

namespace {

// welcome.mrt copied with the format level of its header raised to the given value.
QString SampleAtLevel(const QTemporaryDir& dir, uint8_t level)
{
    // The level is part of the file name, so copies at different levels can lie side by side in
    // the folder.
    const QString path = dir.filePath(QStringLiteral("level%1.mrt").arg(level));
    // QFile::copy refuses to overwrite, so a copy left by an earlier call has to go first.
    QFile::remove(path);
    QFile::copy(QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt"), path);
    // The copy inherits the sample's permissions; from a read-only source tree it could not be
    // opened for writing.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    auto file = fw::CompoundFile::Open(path, fw::CompoundFile::Access::ReadWrite);
    auto stream = file->Root()->OpenStream(QStringLiteral("Contents"));
    // Overwrites the single level byte in place, so the rest of the stream keeps its position.
    stream->Seek(44, fw::SeekFrom::Begin);
    stream->Write(&level, 1);
    stream.reset();
    file->Commit();
    return path;
}

// Puts the notice into the reader's shared services and gives each test its own options, then
// restores the earlier notice so other tests are not affected.
class NewerVersionNotice : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previous = CZelDoc::GetServices().newerVersionNotice;
        // The reader's notice as the start-up installs it.
        CZelDoc::GetServices().newerVersionNotice = ShowNewerVersionNotice;
    }
    void TearDown() override { CZelDoc::GetServices().newerVersionNotice = previous; }
    QTemporaryDir dir;
    TCAppEnv env;
    // Declared after env, so it is destroyed first and never outlives the options it points to.
    ScopedAppEnv scopedEnv{&env};
    std::function<bool()> previous;
};

} // namespace

TEST_F(NewerVersionNotice, OkStopsTheOpenAndTheFirstChoiceWithCancelOpensAndSilencesIt)
{
    const QString newer = SampleAtLevel(dir, 13);
    fw::ui::ScopedDialogScript script;
    script.Answer<CNewerVersionDlg>(CNewerVersionDlg::kTemplateId, [](CNewerVersionDlg& d) {
        EXPECT_EQ(d.m_choice, 1);
        return fw::IDOK;
    });
    {
        CZelDoc doc;
        EXPECT_FALSE(doc.LoadFromCompoundFile(newer));
    }
    // The stopped open leaves its mark in the shared load context; it is cleared by hand so the
    // next loads start without it.
    CZelDoc::GetLoadContext().newerVersionStop = false;
    EXPECT_EQ(script.Shown().size(), 1u);
    {
        CZelDoc doc;
        EXPECT_TRUE(doc.LoadFromCompoundFile(SampleAtLevel(dir, 12)));
        EXPECT_EQ(script.Shown().size(), 1u) << "the current level asks nothing";
    }
    // The answer given from here on pairs "not again" with Cancel: the document opens, and the
    // flag must still be stored.
    script.Answer<CNewerVersionDlg>(CNewerVersionDlg::kTemplateId, [](CNewerVersionDlg& d) {
        d.m_choice = 0;
        return fw::IDCANCEL;
    });
    {
        CZelDoc doc;
        EXPECT_TRUE(doc.LoadFromCompoundFile(newer));
    }
    EXPECT_NE(env.GetOptionU8(1901) & kNewerVersionNoticeOff, 0);
    {
        CZelDoc doc;
        EXPECT_TRUE(doc.LoadFromCompoundFile(newer));
    }
    // Four loads, two notices: level 12 never asks, and the last load finds the flag set.
    EXPECT_EQ(script.Shown().size(), 2u) << "switched off";
}

// The real dialog: the second radio button checked at first, the link to the notice page; the
// first button chosen and Cancel pressed keeps the choice.
TEST_F(NewerVersionNotice, TheDialogKeepsTheChoiceWhenCancelled)
{
    RegisterNewerVersionNotice();
    // Otherwise the dialog body would return Cancel at once and the timer would find no window.
    SetScreenAvailableForTesting(true);
    QString seenLink;
    bool secondCheckedAtFirst = false;
    // Has to be queued before DoModal, which blocks; the timer then fires inside the dialog's own
    // event loop.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto* first = dialog->findChild<QRadioButton*>(QStringLiteral("1012"));
        auto* second = dialog->findChild<QRadioButton*>(QStringLiteral("1013"));
        auto* link = dialog->findChild<QLabel*>(QStringLiteral("205"));
        ASSERT_TRUE(first && second && link);
        secondCheckedAtFirst = second->isChecked() && !first->isChecked();
        seenLink = link->text();
        first->click();
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });
    CNewerVersionDlg notice;
    const int result = notice.DoModal();
    SetScreenAvailableForTesting(false);
    // Replaces the real dialog with an empty body, so later tests do not open it.
    fw::ui::RegisterDialogBody(CNewerVersionDlg::kTemplateId, {});
    EXPECT_EQ(result, fw::IDCANCEL);
    EXPECT_TRUE(secondCheckedAtFirst);
    EXPECT_EQ(notice.m_choice, 0);
    EXPECT_FALSE(notice.m_linkUrl.isEmpty());
    EXPECT_TRUE(seenLink.contains(notice.m_linkUrl.toHtmlEscaped())) << seenLink.toStdString();
}
