// The approval-record methods through the in-process dispatch on the active document of the
// program's own main frame.
#include <QApplication>
#include <gtest/gtest.h>

#include "automation/apphost_testing.h"
#include "caret/caret.h"
#include "docfile/recinfoops.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/framerecinfo.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "table/table.h"
#include "table/table_testing.h"

namespace {

using automationtest::AppHost;

QString FrameText(const TCFrame* f)
{
    QString s;
    for (TCLine* l = f->GetFirstLine(); l; l = f->GetLineList()->GetNextLine(l))
        for (int i = 0; i < l->GetCharCount(); ++i)
            s.append(QChar(char16_t(l->GetCharNode(uint16_t(i))->value)));
    return s;
}

class ApprovalRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        id = AppHost::CallInt("NewDoc", {});
        ASSERT_GT(id, 0);
        QApplication::processEvents();
        doc = host.Document(id);
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(TC_IF::DocumentFromDocId(-1), doc);
    }
    TCFrame* AddBox(const QString& name, int serial, const QString& text)
    {
        auto* box = new TCFrame;
        box->m_type = TCFrame::kTextBox;
        box->m_id = doc->NewFrameId();
        box->m_rect = {1000, 1000 + 1200 * boxes, 4000, 2000 + 1200 * boxes};
        ++boxes;
        doc->GetBodyAnchoredFrames()->AddFrame(box, TCFrame::kNoZOrder);
        box->SetPage(doc->GetBodyPages()->GetAt(0), 0);
        auto* line = new TCLine;
        line->EnsureNodes()->InsertText(text + QChar(10), 0, 0);
        box->EnsureLineList()->AddTail(line);
        if (!name.isEmpty()) {
            auto rec = std::make_unique<TCFrameRecInfo>();
            rec->SetName(name);
            rec->m_number = int16_t(serial);
            SetRecInfoText(doc, rec.get(), int(text.size()), reinterpret_cast<const char16_t*>(text.utf16()));
            rec->m_changed = 0;
            box->SetRecordInfo(std::move(rec));
        }
        return box;
    }

    AppHost host;
    int id = 0;
    CZelDoc* doc = nullptr;
    int boxes = 0;
};

TEST_F(ApprovalRecords, ExactNamesForTheFrameLookUpAnyCaseForAttributesAndSerialsFollowTheLargest)
{
    TCFrame* chief = AddBox(QStringLiteral("Chief"), 7, QStringLiteral("Park  "));
    AddBox(QString(), 0, QStringLiteral("plain"));
    const struct {
        const char* name;
        int exists;
    } lookups[] = {{"Chief", 1}, {"chief", 0}, {"CHIEF", 0}, {"nobody", 0}};
    for (const auto& l : lookups) {
        SCOPED_TRACE(l.name);
        EXPECT_EQ(AppHost::CallInt("IsExistRecord", {QString::fromLatin1(l.name)}), l.exists);
        EXPECT_EQ(AppHost::CallInt("IsExistRecordValue", {QString::fromLatin1(l.name)}), l.exists);
        EXPECT_EQ(AppHost::Call("GetRecordTextByName", {QString::fromLatin1(l.name)}).toString(),
                  l.exists ? QStringLiteral("Park  ") : QString());
    }
    EXPECT_EQ(AppHost::Call("GetRecordTextByNameEx", {QStringLiteral("Chief"), 1}).toString(), QStringLiteral("Park"));
    EXPECT_EQ(AppHost::Call("GetRecordTextByNameEx", {QStringLiteral("Chief"), 0}).toString(), QStringLiteral("Park  "));

    // Not case-sensitive: the lower-case name reaches the record.
    EXPECT_EQ(AppHost::CallInt("SetRecordAttribute", {QStringLiteral("chief"), 12, 1, 0, 5}), 1);
    const TCFrameRecInfo* rec = RecInfoOf(chief);
    EXPECT_EQ(rec->m_number, 12);
    EXPECT_EQ(rec->m_dialogValue, 1);
    EXPECT_EQ(rec->m_optionBits & 1, 0);
    EXPECT_EQ(rec->m_keptByte2, 5);
    EXPECT_EQ(AppHost::CallInt("SetRecordAttribute", {QStringLiteral("nobody"), 1, 0, 0, 0}), 0);
    EXPECT_EQ(AppHost::CallInt("SetRecordAttribute", {QStringLiteral("CHIEF"), -1, 0, 1, 0}), 1);
    EXPECT_EQ(rec->m_number, 12) << "negative: the largest serial";
    rec = nullptr;

    // A new approval field in the caret's text box takes the largest serial + 1.
    EXPECT_EQ(AppHost::CallInt("SetRecordAttribute", {QStringLiteral("Chief"), 7, 0, 1, 0}), 1);
    TCFrame* box = AddBox(QString(), 0, QStringLiteral("sign here"));
    doc->m_caret->SetPosition(box->GetFirstLine(), 0, TCCaret::kText);
    EXPECT_EQ(AppHost::CallInt("CretateApproveField", {QStringLiteral("Deputy")}), 1);
    ASSERT_NE(RecInfoOf(box), nullptr);
    EXPECT_EQ(RecInfoOf(box)->GetName(), QStringLiteral("Deputy"));
    EXPECT_EQ(RecInfoOf(box)->m_number, 8);
    EXPECT_EQ(AppHost::CallInt("GetApproveFieldCount", {}), 2);
    EXPECT_EQ(AppHost::CallInt("IsFormData", {}), 1);
    // The caret in the body text: no record frame.
    doc->m_caret->SetPosition(doc->GetFirstBodyLine(), 0, TCCaret::kText);
    EXPECT_EQ(AppHost::CallInt("CretateApproveField", {QStringLiteral("Other")}), 0);
}

TEST_F(ApprovalRecords, SettingATextWritesTheFrameOrOnlyTheRecordAndKeepsTheReadOnlyMark)
{
    TCFrame* box = AddBox(QStringLiteral("title"), 1, QStringLiteral("old"));
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly);
        doc->m_flags = readOnly ? (doc->m_flags | CZelDoc::kReadOnly) : (doc->m_flags & ~CZelDoc::kReadOnly);
        EXPECT_EQ(AppHost::CallInt("SetRecordTextByName", {QStringLiteral("title"), 0, QStringLiteral("new")}), 1);
        EXPECT_EQ(FrameText(box), QStringLiteral("new\n"));
        EXPECT_EQ(RecInfoOf(box)->m_changed, 0);
        EXPECT_EQ((doc->m_flags & CZelDoc::kReadOnly) != 0, readOnly) << "the mark is put back";

        EXPECT_EQ(AppHost::CallInt("SetRecordTextByName", {QStringLiteral("title"), -1, QStringLiteral("record only")}), 1);
        EXPECT_EQ(RecInfoOf(box)->GetText(), QStringLiteral("record only"));
        EXPECT_EQ(FrameText(box), QStringLiteral("new\n"));
        AppHost::Call("UpdateDocument", {});
        EXPECT_EQ(FrameText(box), QStringLiteral("new\n")) << "a later update leaves the frame";
        EXPECT_EQ(AppHost::CallInt("SetRecordTextByName", {QStringLiteral("Title"), 0, QStringLiteral("x")}), 0);
        EXPECT_EQ((doc->m_flags & CZelDoc::kReadOnly) != 0, readOnly);
    }
}

TEST_F(ApprovalRecords, ClearingEmptiesEveryRecordFrameAndRemovingLeavesTheFrames)
{
    TCFrame* a = AddBox(QStringLiteral("a"), 1, QStringLiteral("first"));
    TCFrame* b = AddBox(QStringLiteral("b"), 2, QStringLiteral("second"));
    // A table whose second cell is a record frame counts with the boxes.
    TCPage* page = doc->GetBodyPages()->GetAt(0);
    std::unique_ptr<TCFrame> table = tabletest::MakeTableFrame(*doc, page, 1, 2, 1000, 8000, 1500, 600,
                                                               {QStringLiteral("x"), QStringLiteral("cell")});
    TCFrame* cell = TableOfFrame(table.get())->GetFirstCell()->m_next->GetFrame();
    auto rec = std::make_unique<TCFrameRecInfo>();
    rec->SetName(QStringLiteral("c"));
    cell->SetRecordInfo(std::move(rec));
    doc->GetBodyAnchoredFrames()->AddFrame(table.release(), TCFrame::kNoZOrder);
    EXPECT_EQ(AppHost::CallInt("GetApproveFieldCount", {}), 3);
    EXPECT_EQ(AppHost::CallInt("IsExistRecord", {QStringLiteral("c")}), 1);

    EXPECT_EQ(AppHost::CallInt("ClearAllRecords", {0}), 1);
    EXPECT_EQ(FrameText(a), QStringLiteral("\n"));
    EXPECT_EQ(FrameText(b), QStringLiteral("\n"));
    EXPECT_EQ(RecInfoOf(a)->m_contentFlags & 3, 0);
    EXPECT_EQ(AppHost::CallInt("IsExistRecordValue", {QStringLiteral("a")}), 0);

    EXPECT_EQ(AppHost::CallInt("RemoveApproveFieldAll", {}), 1);
    EXPECT_EQ(AppHost::CallInt("GetApproveFieldCount", {}), 0);
    EXPECT_EQ(AppHost::CallInt("IsFormData", {}), 0);
    EXPECT_EQ(AppHost::CallInt("RemoveApproveFieldAll", {}), 0) << "nothing left to remove";
    EXPECT_EQ(a->GetOwnerList(), doc->GetBodyAnchoredFrames()) << "the frames stay";
}

TEST_F(ApprovalRecords, TheCaretFrameBecomesARecordFrameAndFormFlagsReachATablesCells)
{
    TCFrame* box = AddBox(QString(), 0, QStringLiteral("text"));
    box->m_flags |= 0x3000;
    doc->m_caret->SetPosition(box->GetFirstLine(), 0, TCCaret::kText);
    EXPECT_EQ(AppHost::CallInt("ChangeToRecordFrame", {QStringLiteral("a name longer than twenty"), 4, 2, 0, 3}), 1);
    const TCFrameRecInfo* rec = RecInfoOf(box);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->GetName(), QStringLiteral("a name longer than t"));
    EXPECT_EQ(rec->m_number, 4);
    EXPECT_EQ(rec->m_dialogValue, 2);
    EXPECT_EQ(rec->m_keptByte2, 3);
    EXPECT_EQ(box->m_insets, (TRect{100, 100, 100, 100}));
    EXPECT_EQ(box->m_flags & 0x3000, 0u);
    EXPECT_EQ(AppHost::CallInt("ChangeToRecordFrame", {QStringLiteral("again"), -2, 0, 0, 0}), 1);
    EXPECT_EQ(uint16_t(RecInfoOf(box)->m_number), 0xFFFE) << "an existing record keeps the low 16 bits";

    EXPECT_EQ(AppHost::CallInt("SetRecordFrameToForm", {QStringLiteral("again"), 1}), 1);
    EXPECT_EQ(box->m_flags & 0x200001, 0x200001u);
    EXPECT_EQ(AppHost::CallInt("SetRecordFrameToForm", {QStringLiteral("again"), 0}), 1);
    EXPECT_EQ(box->m_flags & 0x200001, 0u);
    EXPECT_EQ(AppHost::CallInt("SetRecordFrameToForm", {QStringLiteral("missing"), 1}), 0);
}

} // namespace
