/*
 * Checks the notice at three levels: the fields OnInitDialog fills, the window built from them,
 * and the code DoModal returns. Windows are built directly and driven by clicks or a key event,
 * without entering a modal loop. DoModal is run only under a scripted answer, so no window has to
 * be closed by hand.
 */
#include "doctools/savepathnotice.h"

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <gtest/gtest.h>

#include "app/satellite_testing.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "mir_testdirs.h"

namespace {

// Relies on the window naming each button by its control number; gives null when there is none.
QPushButton* Button(QDialog& w, int id) { return w.findChild<QPushButton*>(QString::number(id)); }

} // namespace

TEST(SavePathNotice, TheFlagsChooseTheButtonsAndTheFirstCaptionNamesTheUser)
{
    ScopedEnglishStrings strings;
    ASSERT_FALSE(fw::LoadResourceString(59395).isEmpty());
    struct Case {
        int flags;
        bool personal;
    };
    // Tried against the mask 0x16: 8 and 32 share no bit with it, 62 covers it whole, and 2 shows
    // that a single bit is enough.
    for (const Case c : {Case{8, false}, Case{62, true}, Case{2, true}, Case{32, false}}) {
        SCOPED_TRACE(c.flags);
        CSavePathNoticeDlg notice(c.flags, CSavePathNoticeDlg::kBitmapOther, CSavePathNoticeDlg::kMessageOther,
                                  QStringLiteral("/tmp/x.mrt"));
        notice.OnInitDialog();
        std::unique_ptr<QDialog> w = MakeSavePathNoticeWindow(notice);
        ASSERT_NE(Button(*w, 1700), nullptr);
        // The window has not been shown, so isVisible() would be false for every button;
        // isVisibleTo() tells whether a button would appear with its parent.
        EXPECT_EQ(Button(*w, 1700)->isVisibleTo(w.get()), c.personal);
        // No folder of visited places here; saving elsewhere is always offered.
        EXPECT_FALSE(Button(*w, 1701)->isVisibleTo(w.get()));
        EXPECT_TRUE(Button(*w, 1703)->isVisibleTo(w.get()));
        EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("1702"))->text(), fw::LoadResourceString(59395));
    }
    // The caption is the satellite's format with the login name in it.
    CSavePathNoticeDlg notice(62, 852, 59397, QString());
    notice.OnInitDialog();
    {
        // Kept for a look at the window as it is laid out.
        std::unique_ptr<QDialog> w = MakeSavePathNoticeWindow(notice);
        w->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->grab().save(QStringLiteral(MIR_BINARY_DIR "/savepathnotice.png")));
    }
    ASSERT_FALSE(CurrentLoginName().isEmpty());
    EXPECT_TRUE(notice.m_personalCaption.contains(CurrentLoginName()));
    // A leftover placeholder would mean that the name was not filled into the format.
    EXPECT_FALSE(notice.m_personalCaption.contains(QLatin1String("%s")));
    EXPECT_EQ(notice.m_message, fw::LoadResourceString(59397));
}

TEST(SavePathNotice, AChoiceButtonGivesItsCodeAndEscapeCancels)
{
    // Flags 62 still leave button 1701 hidden, yet click() works on a hidden button as long as it
    // is enabled, so its code can be checked as well.
    for (const auto& [id, code] : {std::pair{1700, 22}, std::pair{1701, 50}, std::pair{1703, 8}}) {
        SCOPED_TRACE(id);
        CSavePathNoticeDlg notice(62, 853, 59395, QString());
        notice.OnInitDialog();
        std::unique_ptr<QDialog> w = MakeSavePathNoticeWindow(notice);
        Button(*w, id)->click();
        EXPECT_EQ(w->result(), code);
        EXPECT_EQ(notice.m_result, code);
    }
    CSavePathNoticeDlg notice(8, 853, 59395, QString());
    notice.OnInitDialog();
    std::unique_ptr<QDialog> w = MakeSavePathNoticeWindow(notice);
    w->show();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key goes straight to the dialog, whose own handling of Escape rejects it; no button
    // handler runs, hence the -1 below.
    QCoreApplication::sendEvent(w.get(), &escape);
    EXPECT_EQ(w->result(), QDialog::Rejected);
    EXPECT_EQ(notice.m_result, -1);

    // Through the dialog runner: only a choice button's code comes back, anything else is Cancel.
    for (const auto& [answer, expected] : {std::pair{8, 8}, std::pair{22, 22}, std::pair{int(fw::IDCANCEL), int(fw::IDCANCEL)},
                                           std::pair{int(fw::IDOK), int(fw::IDCANCEL)}}) {
        fw::ui::ScopedDialogScript script;
        // The init-capture makes a plain variable of the structured binding, which lambdas could
        // not capture directly before C++20.
        script.Answer<CSavePathNoticeDlg>(CSavePathNoticeDlg::kTemplateId, [answer = answer](CSavePathNoticeDlg&) { return answer; });
        CSavePathNoticeDlg run(8, 853, 59395, QString());
        // IDOK stands for a code that no choice button gives: DoModal must turn it into the cancel
        // rather than hand it on.
        EXPECT_EQ(run.DoModal(), expected);
    }
}
