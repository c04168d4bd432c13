// Mail and label merge through the program's own application object: the wizard's settings
// (scripted through the dialog runner), the merged documents, their labels on the grid, label
// templates from the catalogue, and the limits and clean-up of every run.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/appenv.h"
#include "app/appenv_testing.h"
#include "app/mainframe.h"
#include "app/dispoptions.h"
#include "app/satellite_testing.h"
#include "automation/apphost_testing.h"
#include "caret/caret.h"
#include "caret/findreplace.h"
#include "caret/clipdata.h"
#include "caret/documentclip.h"
#include "dialogs/mergewizards.h"
#include "editing/zelop.h"
#include "fields/fieldarray.h"
#include "fields/generated_testing.h"
#include "fields/mergefields.h"
#include "fields/mergeinsert.h"
#include "editing/macrohooks_testing.h"
#include "editing/pageinsert.h"
#include "fields/mergerun.h"
#include "framework/strings.h"
#include "framework/env_testing.h"
#include "framework/prompt.h"
#include "framework/ui/dialogrunner.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/labelsheet.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "outside/cnvttxt/cnvttxt.h"
#include "spell/suffixcorrection.h"
#include "pictures/imgobj.h"
#include "pictures/imgstack.h"
#include "layout/glyphrun.h"
#include "layout/reflow.h"
#include "framework/gdi/testing.h"
#include "editing/charnode.h"
#include "undo/undo_testdoc.h"
#include "undo/undomanager.h"
#include "view/zelview.h"

using automationtest::AppHost;

namespace {

const QString kData = QStringLiteral(MIR_SOURCE_DIR "/testdata/mergedata/");
const QString kTable = kData + QStringLiteral("people_cp949.dbf");

// The table's records as python3-dbfread reads them (the outside reference for the values).
std::vector<QJsonObject> DbfReference(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, json, dbfread\n"
                            "t = dbfread.DBF(sys.argv[1], encoding='cp949')\n"
                            "print(json.dumps([{k: '' if v is None else str(v) for k, v in r.items()} for r in t]))"),
             path});
    std::vector<QJsonObject> out;
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return out;
    for (const QJsonValue& v : QJsonDocument::fromJson(p.readAllStandardOutput()).array())
        out.push_back(v.toObject());
    return out;
}

QString LinesText(TCLine* first, TCLine* last)
{
    QString out;
    for (TCLine* l = first; l; l = l->GetOwner() ? l->GetOwner()->GetNextLine(l) : nullptr) {
        for (int i = 0; i < l->GetCharCount(); ++i) {
            const TCCharNode* c = l->GetCharNode(uint16_t(i));
            // Typed text, and the result characters between a field's marks.
            if ((c->kind == 0 || (c->kind == 4 && !(c->flags & 0x03))) && c->value >= 32)
                out += QChar(char16_t(c->value));
            else if (c->kind == 0 && c->value == 10)
                out += QLatin1Char('\n');
        }
        if (l == last)
            break;
    }
    return out;
}

QString PageText(TCPage* page) { return page ? LinesText(page->GetFirstLine(), page->GetLastLine()) : QString(); }

QString FrameText(TCFrame* frame)
{
    TCLineList* lines = frame ? frame->GetLineList() : nullptr;
    return lines ? LinesText(lines->GetFirst(), nullptr).trimmed() : QString();
}

// Answers every message of a run with OK and keeps their texts.
struct Messages {
    QStringList shown;
    int answer = fw::IDOK;
    Messages()
    {
        MergeHooks().message = [this](const QString& text, unsigned) {
            shown << text;
            return answer;
        };
    }
    ~Messages() { MergeHooks().message = nullptr; }
    bool Saw(unsigned id) const
    {
        const QString start = fw::LoadResourceString(id).section(QLatin1Char('%'), 0, 0).left(20);
        EXPECT_FALSE(start.isEmpty()) << id;
        for (const QString& s : shown)
            if (s.startsWith(start))
                return true;
        return false;
    }
};

class MergeRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cnvttxt::ForgetSource();
        ReleasePendingDocumentClip();
    }
    void TearDown() override
    {
        ReleasePendingDocumentClip();
        cnvttxt::ForgetSource();
    }
    // A new document in a window of its own, the caret at its start.
    CZelDoc* NewDoc()
    {
        CZelDoc* d = TheApp().NewDocument();
        EXPECT_TRUE(d);
        QApplication::processEvents();
        return d;
    }
    static void Type(CZelDoc* d, const QString& text)
    {
        TCZelOp* op = d->GetZelOp();
        op->InsertString(reinterpret_cast<const char16_t*>(text.utf16()), int(text.size()), 0, 1, 0,
                         op->GetCaret()->GetInputAttr().GetLanguage(), 0, nullptr);
    }
    // The caret at the start of a body page's text.
    static void CaretToPage(CZelDoc* d, int page)
    {
        TCLine* line = d->GetBodyPages()->GetAt(page - 1)->GetFirstLine();
        ASSERT_TRUE(line);
        d->GetZelOp()->GetCaret()->SetPosition(line, 0, TCCaret::kText, true, true);
        ASSERT_EQ(d->GetZelOp()->GetCurrentPageNumber(false), page);
    }
    // The form: three merge fields, the first followed by a postposition.
    CZelDoc* MakeForm()
    {
        CZelDoc* d = NewDoc();
        InsertMergeField(QStringLiteral("NAME"), d, d->GetZelOp());
        Type(d, QStringLiteral("은 "));
        InsertMergeField(QStringLiteral("주소"), d, d->GetZelOp());
        Type(d, QStringLiteral("에서 왔다 "));
        InsertMergeField(QStringLiteral("AGE"), d, d->GetZelOp());
        return d;
    }
    QString SavedForm()
    {
        CZelDoc* d = MakeForm();
        const QString path = host.File(QStringLiteral("form.mrt"));
        EXPECT_TRUE(d->SaveToCompoundFile(path));
        CloseDoc(d);
        return path;
    }
    void CloseDoc(CZelDoc* d)
    {
        d->SetModifiedMark(false);
        host.Frame().DeleteDocumentWindows(d);
        host.Template().CloseDocument(d);
    }
    static MergeRunInfo Info(const QString& form, int count, const QString& data = kTable)
    {
        MergeRunInfo info;
        info.formPath = form;
        info.dataPath = data;
        info.count = count;
        for (int i = 0; i < std::min(count, MergeRunInfo::kMaxRecords); ++i)
            info.records[size_t(i)] = uint16_t(i + 1);
        return info;
    }
    static bool StateIsFresh()
    {
        return MergeState().dataPath.isEmpty() && MergeState().record == 0 && CurrentMergeRun().count == 0
               && CurrentMergeRun().dataPath.isEmpty();
    }

    ScopedEnglishStrings strings;
    AppHost host;
};

TEST_F(MergeRunTest, TheScriptedWizardMergesEveryRecordIntoANewDocumentThatKeepsItsTexts)
{
    const QString form = SavedForm();
    const std::vector<QJsonObject> reference = DbfReference(kTable);
    ASSERT_GE(reference.size(), 3u) << "python3-dbfread reads the table";
    // The user's own pending pages clip is set aside and comes back.
    // An untouched new document: opening the form must not take its place (its window runs the
    // command).
    CZelDoc* other = NewDoc();
    CopyPagesToDocumentClip(other, 1, 1);
    TCClipData* users = PendingDocumentClip();
    ASSERT_TRUE(users);

    fw::ui::ScopedDialogScript script;
    script.Answer<TCMailMergeWizardRecord>(TCMailMergeWizardRecord::kTemplateId, [&](TCMailMergeWizardRecord& r) {
        *r.info = Info(form, 3);
        return int(fw::IDOK);
    });
    const int before = host.Template().GetDocumentCount();
    CZelView* view = host.Frame().FindChild(other) ? dynamic_cast<CZelView*>(host.Frame().FindChild(other)->GetActiveView()) : nullptr;
    ASSERT_TRUE(view);
    Messages messages;
    view->OnCommand(4625);
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(script.Shown(), (std::vector<int>{TCMailMergeWizardRecord::kTemplateId}));
    EXPECT_TRUE(StateIsFresh());
    EXPECT_EQ(PendingDocumentClip(), users);
    // The form was opened for the run and is closed again; one new document came.
    EXPECT_FALSE(TheApp().FindDocumentByPathName(form));
    ASSERT_EQ(host.Template().GetDocumentCount(), before + 1);
    CZelDoc* merged = host.Template().GetDocument(host.Template().GetDocumentCount() - 1);
    ASSERT_TRUE(merged && merged != other);
    EXPECT_TRUE(merged->m_flags & 0x10000000u);
    EXPECT_EQ(merged->GetTitle(), fw::LoadResourceString(9020));
    ASSERT_EQ(merged->GetBodyPages()->GetSize(), 3);

    const auto expectRecords = [&](CZelDoc* d) {
        for (int i = 0; i < 3; ++i) {
            const QString text = PageText(d->GetBodyPages()->GetAt(i));
            const QJsonObject& rec = reference[size_t(i)];
            EXPECT_TRUE(text.contains(rec.value(QStringLiteral("NAME")).toString())) << i << text.toStdString();
            EXPECT_TRUE(text.contains(rec.value(QStringLiteral("주소")).toString())) << i << text.toStdString();
            EXPECT_TRUE(text.contains(rec.value(QStringLiteral("AGE")).toString())) << i << text.toStdString();
        }
        // The postposition fits the value before it.
        EXPECT_TRUE(PageText(d->GetBodyPages()->GetAt(0)).contains(QStringLiteral("김철수는 ")));
        EXPECT_TRUE(PageText(d->GetBodyPages()->GetAt(1)).contains(QStringLiteral("홍길동은 ")));
    };
    expectRecords(merged);
    // A later update with data at hand leaves the merged copies alone.
    MergeState().dataPath = kTable;
    MergeState().record = 5;
    TCFieldArray::UpdateAllFields(merged);
    MergeState().dataPath.clear();
    MergeState().record = 0;
    expectRecords(merged);
    const QString saved = host.File(QStringLiteral("merged.mrt"));
    ASSERT_TRUE(merged->SaveToCompoundFile(saved));
    {
        CZelDoc reopened;
        ASSERT_TRUE(reopened.LoadFromCompoundFile(saved));
        ASSERT_EQ(reopened.GetBodyPages()->GetSize(), 3);
        expectRecords(&reopened);
    }
    const QStringList pdf = gentest::PdfPages(*merged, host.File(QStringLiteral("merged.pdf")));
    ASSERT_GE(pdf.size(), 3) << "pdftotext reads the export";
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(pdf[i].contains(reference[size_t(i)].value(QStringLiteral("NAME")).toString())) << pdf[i].toStdString();

    // A second result while the first is open takes the next free title.
    script.Answer<TCMailMergeWizardRecord>(TCMailMergeWizardRecord::kTemplateId, [&](TCMailMergeWizardRecord& r) {
        *r.info = Info(form, 1);
        return int(fw::IDOK);
    });
    view->OnCommand(4625);
    CZelDoc* second = host.Template().GetDocument(host.Template().GetDocumentCount() - 1);
    ASSERT_NE(second, merged);
    EXPECT_EQ(second->GetTitle(), fw::LoadResourceString(9020) + QStringLiteral("1"));
}

// Command 4625 maximises the active window for the run, and the open Find window closes when
// the run's first merge field makes the postposition corrector.
TEST_F(MergeRunTest, TheMailCommandMaximisesTheActiveWindowAndClosesTheFindWindow)
{
    const QString form = SavedForm();
    CZelDoc* other = NewDoc();
    CChildFrame* child = host.Frame().FindChild(other);
    ASSERT_TRUE(child);
    child->showNormal();
    ASSERT_FALSE(child->isMaximized());
    auto* view = dynamic_cast<CZelView*>(child->GetActiveView());
    ASSERT_TRUE(view);
    view->OnCommand(4101);
    TCFindReplace* find = ExistingProgramFindEngine();
    ASSERT_TRUE(find && find->m_dialog) << "the Find window is open";
    QPointer<QWidget> window(find->m_dialog);
    MergeState().corrector.reset();

    fw::ui::ScopedDialogScript script;
    script.Answer<TCMailMergeWizardRecord>(TCMailMergeWizardRecord::kTemplateId, [&](TCMailMergeWizardRecord& r) {
        *r.info = Info(form, 1);
        return int(fw::IDOK);
    });
    Messages messages;
        view->OnCommand(4625);
    EXPECT_TRUE(child->isMaximized());
    EXPECT_EQ(find->m_dialog, nullptr);
    // The window's close waits for the end of the field walk that asked for it.
    QApplication::processEvents();
    EXPECT_TRUE(!window || !window->isVisible());
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join(QLatin1Char('|')).toStdString();
}

TEST_F(MergeRunTest, LimitsAndRecordListsDecideWhatIsMerged)
{
    const QString form = SavedForm();
    struct Case {
        int count;
        int listed; // entries given before the list ends (0 entry)
        bool tooMany;
        int copies;
    } cases[] = {
        {5000, 2, false, 2}, // the largest count passes; only the listed records merge
        {5001, 5001, true, 0},
        {3, 1, false, 1},
    };
    for (const Case& c : cases) {
        Messages messages;
        MergeRunInfo info = Info(form, c.count);
        std::fill(info.records.begin() + std::min(c.listed, MergeRunInfo::kMaxRecords), info.records.end(), uint16_t(0));
        CZelDoc* made = nullptr;
        const int before = host.Template().GetDocumentCount();
        EXPECT_EQ(RunMailMerge(info, nullptr, &made), !c.tooMany) << c.count;
        EXPECT_EQ(messages.Saw(9019), c.tooMany) << c.count;
        EXPECT_TRUE(StateIsFresh());
        if (c.tooMany) {
            EXPECT_EQ(host.Template().GetDocumentCount(), before);
            EXPECT_FALSE(made);
            continue;
        }
        ASSERT_TRUE(made);
        EXPECT_EQ(made->GetBodyPages()->GetSize(), c.copies) << c.count;
        // Record 0 ("no merge") never fills a copy: every copy shows a name of the table.
        EXPECT_TRUE(PageText(made->GetBodyPages()->GetAt(0)).contains(QStringLiteral("김철수"))) << PageText(made->GetBodyPages()->GetAt(0)).toStdString();
        CloseDoc(made);
    }
}

TEST_F(MergeRunTest, OnlyTheWizardsOwnDataCopyIsDeleted)
{
    const QString form = SavedForm();
    const QString mine = host.File(QStringLiteral("user.dbf"));
    const QString copy = host.File(QStringLiteral("wizardcopy.dbf"));
    ASSERT_TRUE(QFile::copy(kTable, mine));
    ASSERT_TRUE(QFile::copy(kTable, copy));
    NoteMergeTemporaryFile(copy);
    Messages messages;
    for (const QString& data : {mine, copy}) {
        MergeRunInfo info = Info(form, 1, data);
        info.deleteData = 1;
        CZelDoc* made = nullptr;
        EXPECT_TRUE(RunMailMerge(info, nullptr, &made));
        if (made) {
            CloseDoc(made);
        }
    }
    EXPECT_TRUE(QFile::exists(mine));
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_FALSE(IsMergeTemporaryFile(copy));
    // An early exit (the form does not open) keeps a user's file too.
    MergeRunInfo info = Info(host.File(QStringLiteral("missing.mrt")), 1, mine);
    info.deleteData = 1;
    EXPECT_FALSE(RunMailMerge(info, nullptr));
    EXPECT_TRUE(messages.Saw(9017));
    EXPECT_TRUE(QFile::exists(mine));
}

TEST_F(MergeRunTest, AnActiveFormKeepsItsModifiedMarkAndAFormWithoutFieldsIsRefused)
{
    CZelDoc* form = MakeForm();
    form->SetModifiedMark(false);
    MergeRunInfo info = Info(QString(), 2);
    info.useActive = 1;
    CZelDoc* made = nullptr;
    ASSERT_TRUE(RunMailMerge(info, form, &made));
    EXPECT_FALSE(form->IsModified());
    EXPECT_TRUE(host.Document(int(form->GetSerial())) || TheApp().GetDocTemplate()->GetDocumentCount() > 0);
    EXPECT_FALSE(form->m_flags & CZelDoc::kRedrawSuspended);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetBodyPages()->GetSize(), 2);

    CZelDoc* plain = NewDoc();
    Type(plain, QStringLiteral("no fields"));
    Messages messages;
    info.useActive = 1;
    EXPECT_FALSE(RunMailMerge(info, plain));
    EXPECT_TRUE(messages.Saw(9018));
    EXPECT_TRUE(StateIsFresh());
}

TEST(LabelGeometry, LabelsFillTheGridRowByRowAndPageByPage)
{
    CLabel label;
    // 2 columns, 3 rows; margins 0.5 and 0.25, labels 1.9 x 1.0 on a 2.0 x 1.2 pitch.
    label.ParseDefinition(QStringLiteral("1,Test,0,0,8.5,11,2,3,0.5,0.25,1.9,1.0,2.0,1.2,0,0,0,0"));
    struct Case {
        int label, start, page, column, row;
    } cases[] = {
        {1, 0, 1, 1, 1}, {2, 0, 1, 2, 1}, {3, 0, 1, 1, 2}, {6, 0, 1, 2, 3}, {7, 0, 2, 1, 1},
        {1, 3, 1, 2, 2}, {4, 3, 2, 1, 1}, {13, 0, 3, 1, 1},
    };
    for (const Case& c : cases) {
        const LabelPlace p = PlaceLabel(label, c.label, c.start);
        EXPECT_EQ(p.page, c.page) << c.label << "+" << c.start;
        EXPECT_EQ(p.column, c.column) << c.label << "+" << c.start;
        EXPECT_EQ(p.row, c.row) << c.label << "+" << c.start;
    }
    // Column 2: 150 + 600 = 750 to 750 + 570 = 1320 in 1/300 inch.
    const LabelPlace second = PlaceLabel(label, 2, 0);
    EXPECT_EQ(second.rect.left, 3600);
    EXPECT_EQ(second.rect.right, 6336);
    // Row 2 from 75 + 360 = 435 dots, down by round(300 - 2) = 298.
    const LabelPlace third = PlaceLabel(label, 3, 0);
    EXPECT_EQ(third.rect.top, 435 * 48 / 10);
    EXPECT_EQ(third.rect.bottom, (435 + 298) * 48 / 10);
    struct Round {
        float inches;
        int32_t dots;
    } rounds[] = {{0.5f, 150}, {1.9f, 570}, {0.0f, 0}, {1.0f / 600.0f, 1}, {2.625f, 788}};
    for (const Round& r : rounds)
        EXPECT_EQ(LabelDots(r.inches), r.dots) << r.inches;
}

// Label runs on a template made by the program itself (2 x 3 labels, two merge fields).
class LabelRunTest : public MergeRunTest {
protected:
    CZelDoc* MakeSheet(bool withFields)
    {
        CLabel label;
        label.ParseDefinition(QStringLiteral("1,Test,0,0,8.5,11,2,3,0.5,0.25,1.9,1.0,2.0,1.2,0,0,0,0"));
        CZelDoc* sheet = nullptr;
        EXPECT_EQ(MakeLabelTemplate(label, QString(), QStringLiteral("NAME"), QStringLiteral("주소"), &sheet), 1);
        if (sheet && !withFields) {
            // The same sheet with plain text boxes only.
            TCFieldArray* fields = sheet->GetFieldArray();
            while (fields->GetSize() > 1)
                fields->RemoveAt(fields->GetSize() - 1);
        }
        return sheet;
    }
    // The first non-empty text of each label's pasted frames, in list order: a label's frames
    // stand before its empty box.
    static QStringList LabelTexts(CZelDoc* d, std::vector<TRect>* boxes = nullptr)
    {
        QStringList out;
        TCFrameList* anchored = d->GetAnchoredFrameList();
        QString first;
        for (TCFrame* f = anchored->GetFirst(); f; f = anchored->GetNext(f)) {
            const QString text = FrameText(f);
            if (text.isEmpty() && f->m_type == TCFrame::kTextBox) {
                if (boxes)
                    boxes->push_back(f->m_rect);
                out << first.section(QLatin1Char(' '), 0, 0);
                first.clear();
            } else if (first.isEmpty()) {
                first = text;
            }
        }
        return out;
    }
};

TEST_F(LabelRunTest, OrdersCopiesAndStartPositionPlaceTheLabels)
{
    CZelDoc* sheet = MakeSheet(true);
    ASSERT_TRUE(sheet && sheet->IsLabelDocument());
    struct Case {
        int order, copies, start;
        QStringList names;
        int pages;
        TRect firstBox;
    } cases[] = {
        {0, 2, 0, {"김철수", "김철수", "홍길동", "홍길동", "Alice", "Alice"}, 1, {720, 360, 720 + 2736, 360 + 1430}},
        {1, 2, 0, {"김철수", "홍길동", "Alice", "김철수", "홍길동", "Alice"}, 1, {720, 360, 720 + 2736, 360 + 1430}},
        // From position 3 the first label is column 2 of row 2 and the last ones go to page 2.
        {0, 2, 3, {"김철수", "김철수", "홍길동", "홍길동", "Alice", "Alice"}, 2, {3600, 2088, 6336, 2088 + 1430}},
    };
    for (const Case& c : cases) {
        MergeRunInfo info = Info(QString(), 3);
        info.useActive = 1;
        info.labelOrder = c.order;
        info.copies = c.copies;
        CLabel label;
        CZelDoc* made = nullptr;
        ASSERT_EQ(RunLabelMerge(info, label, c.start, sheet, &made), 1);
        ASSERT_TRUE(made);
        EXPECT_TRUE(StateIsFresh());
        EXPECT_FLOAT_EQ(label.m_values[4], 1.9f);
        std::vector<TRect> boxes;
        EXPECT_EQ(LabelTexts(made, &boxes), c.names) << c.order << " " << c.start;
        ASSERT_EQ(boxes.size(), 6u);
        EXPECT_EQ(boxes[0], c.firstBox);
        EXPECT_EQ(made->GetBodyPages()->GetSize(), c.pages);
        EXPECT_TRUE(made->m_flags & 0x08000000u);
        EXPECT_EQ(made->GetZelOp()->GetUndoManager()->CanUndo(), 0);
        // The saved result keeps the boxes where they were put.
        const QString saved = host.File(QStringLiteral("labels.mrt"));
        QFile::remove(saved);
        ASSERT_TRUE(made->SaveToCompoundFile(saved));
        CZelDoc reopened;
        ASSERT_TRUE(reopened.LoadFromCompoundFile(saved));
        std::vector<TRect> reread;
        EXPECT_EQ(LabelTexts(&reopened, &reread), c.names);
        EXPECT_EQ(reread, boxes);
        CloseDoc(made);
    }
}

// Each label's pasted frames and its box end the page's list in that order, selected while they
// are put there and tied to no line; the box, drawn last, leaves the label's picture showing.
TEST_F(LabelRunTest, EachLabelsFramesThenItsBoxEndThePagesListTiedToNoLine)
{
    CZelDoc* sheet = MakeSheet(true);
    ASSERT_TRUE(sheet);
    QTemporaryDir dir;
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString png = dir.filePath(QStringLiteral("red.png"));
    ASSERT_TRUE(red.save(png));
    const int32_t key = sheet->GetImgStack()->LoadImage(png, true);
    ASSERT_NE(key, 0);
    TCImgObj* picture = sheet->CreateImageFrame(png, key, true);
    ASSERT_TRUE(picture);
    const TRect place{2300, 800, 2700, 1300}; // beside the sheet's two boxes
    picture->SetFrameRect(place, true);
    picture->SetPage(sheet->GetBodyPages()->GetAt(0), 0);
    sheet->GetAnchoredFrameList()->AddFrame(picture, TCFrame::kNoZOrder);

    MergeRunInfo info = Info(QString(), 2);
    info.useActive = 1;
    CLabel label;
    CZelDoc* made = nullptr;
    ASSERT_EQ(RunLabelMerge(info, label, 0, sheet, &made), 1);
    ASSERT_TRUE(made);
    TCFrameList* list = made->GetAnchoredFrameList();
    QString order;
    std::vector<TCFrame*> boxes, pictures;
    for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f)) {
        const bool isPicture = dynamic_cast<TCImgObj*>(f) != nullptr;
        const bool isBox = !isPicture && FrameText(f).isEmpty();
        order += isPicture ? u'P' : isBox ? u'B' : u'T';
        (isPicture ? pictures : boxes).push_back(f);
        if (!isPicture && !isBox)
            boxes.pop_back();
        EXPECT_EQ(f->m_anchorLine, nullptr) << f->m_id;
        EXPECT_FALSE(f->m_flags & TCFrame::kFlagSelected) << f->m_id;
        // No anchor node of any frame was left in a label's text.
        for (TCLine* l = f->GetFirstLine(); l; l = l->GetOwner() ? l->GetOwner()->GetNextLine(l) : nullptr)
            for (int i = 0; i < l->GetCharCount(); ++i)
                EXPECT_FALSE(l->GetCharNode(uint16_t(i))->IsObject()) << f->m_id;
    }
    EXPECT_EQ(order, QStringLiteral("TTPBTTPB"));
    EXPECT_EQ(made->GetZelOp()->GetSelection()->GetCount(), 0);
    ASSERT_EQ(boxes.size(), 2u);
    ASSERT_EQ(pictures.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const TRect r = PlaceLabel(label, i + 1, 0).rect;
        EXPECT_EQ(boxes[size_t(i)]->m_rect, r);
        EXPECT_EQ(pictures[size_t(i)]->m_rect,
                  (TRect{place.left + r.left, place.top + r.top, place.right + r.left, place.bottom + r.top}));
    }
    // The page as printed: the pictures are not hidden by the boxes drawn after them.
    TCPage* page = made->GetBodyPages()->GetAt(0);
    TCDrawContext ctx;
    ctx.doc = made;
    ctx.dpiX = ctx.dpiY = 96;
    ctx.zoom = 100;
    ctx.options.SetOutputDefaults();
    const int w = fw::MulDiv(page->m_paper.m_width, 96, 1440), h = fw::MulDiv(page->m_paper.m_height, 96, 1440);
    const QImage shown = fw::gditest::Render(w, h, [&](fw::DC& dc) { page->Draw(&dc, &ctx, true, false); }, 96);
    for (TCFrame* p : pictures) {
        const QPoint centre(fw::MulDiv((p->m_rect.left + p->m_rect.right) / 2, 96, 1440),
                            fw::MulDiv((p->m_rect.top + p->m_rect.bottom) / 2, 96, 1440));
        EXPECT_EQ(shown.pixel(centre) & 0xFFFFFF, 0xFF0000u) << p->m_id;
    }
    CloseDoc(made);
}

TEST_F(LabelRunTest, ASheetWithoutMergeFieldsRepeatsItsContentAfterOk)
{
    CZelDoc* sheet = MakeSheet(false);
    ASSERT_TRUE(sheet);
    MergeRunInfo info = Info(QString(), 3);
    info.useActive = 1;
    CLabel label;
    Messages messages;
    messages.answer = fw::IDCANCEL;
    EXPECT_EQ(RunLabelMerge(info, label, 0, sheet), 0);
    EXPECT_TRUE(messages.Saw(9026));
    messages.answer = fw::IDOK;
    // The user's pending pages clip is the same one after the run.
    CopyPagesToDocumentClip(sheet, 1, 1);
    TCClipData* users = PendingDocumentClip();
    ASSERT_TRUE(users);
    CZelDoc* made = nullptr;
    {
        // New views fit the page by the user's options; the run's sheet must not.
        TCAppEnv env;
        ScopedAppEnv scoped(&env);
        DisplayOptionBits::SetOptionsLoaded(true);
        env.SetOptionU8(604, 2);
        const int ran = RunLabelMerge(info, label, 0, sheet, &made);
        DisplayOptionBits::SetOptionsLoaded(false);
        ASSERT_EQ(ran, 1);
    }
    ASSERT_TRUE(made);
    EXPECT_EQ(PendingDocumentClip(), users);
    const QStringList texts = LabelTexts(made);
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts.count(texts[0]), 3);
    // The sheets are shown at full size with no fitting.
    ASSERT_TRUE(made->GetZelOp());
    DisplayOptionBits options;
    options.SetWord(made->GetZelOp()->m_optionBits);
    EXPECT_EQ(options.Get(14), 0);
    EXPECT_EQ(made->GetZelOp()->m_zoom, 100);
    EXPECT_FALSE(texts[0].contains(QStringLiteral("김철수")));
}

// While a run goes no document takes an undo step, and every exit lets them again: the 9026
// question (Cancel, then OK through to the made sheet) is asked inside the run.
TEST_F(LabelRunTest, NoUndoStepIsTakenWhileARunGoesAndEveryExitAllowsThemAgain)
{
    CZelDoc* sheet = MakeSheet(false);
    ASSERT_TRUE(sheet);
    TCUndoManager* undo = sheet->GetZelOp()->GetUndoManager();
    ASSERT_TRUE(undo);
    auto push = [&] {
        std::unique_ptr<TCUndoRecord> record = std::make_unique<TCUndoRecord>();
        return undo->PushAction(undo::kPageInserted, record);
    };
    MergeRunInfo info = Info(QString(), 2);
    info.useActive = 1;
    CLabel label;
    for (int answer : {fw::IDCANCEL, fw::IDOK}) {
        SCOPED_TRACE(answer);
        std::vector<int> pushedInside;
        MergeHooks().message = [&](const QString&, unsigned) {
            pushedInside.push_back(push());
            return answer;
        };
        const int made = RunLabelMerge(info, label, 0, sheet);
        MergeHooks().message = nullptr;
        EXPECT_EQ(made, answer == fw::IDOK ? 1 : 0);
        EXPECT_EQ(pushedInside, std::vector<int>{0});
        EXPECT_EQ(UndoRecordsSuppressed(), 0);
        EXPECT_EQ(push(), 1);
    }
    // A mail merge's early refusal (a form without fields) lets them again too.
    CZelDoc* plain = NewDoc();
    Type(plain, QStringLiteral("no fields"));
    Messages messages;
    EXPECT_FALSE(RunMailMerge(info, plain));
    EXPECT_TRUE(messages.Saw(9018));
    EXPECT_EQ(UndoRecordsSuppressed(), 0);
    EXPECT_EQ(push(), 1);
}

// After command 4627 the active view gets a click at its corner as real mouse events.
TEST_F(LabelRunTest, TheLabelCommandClicksTheActiveViewAtItsCorner)
{
    CZelDoc* sheet = MakeSheet(false);
    ASSERT_TRUE(sheet);
    CZelView* view = host.Frame().FindChild(sheet) ? dynamic_cast<CZelView*>(host.Frame().FindChild(sheet)->GetActiveView()) : nullptr;
    ASSERT_TRUE(view);
    fw::ui::ScopedDialogScript script;
    script.Answer<TCLabelMergeWizardRecord>(TCLabelMergeWizardRecord::kTemplateId, [&](TCLabelMergeWizardRecord& r) {
        *r.info = Info(QString(), 2);
        r.info->useActive = 1;
        return int(fw::IDOK);
    });
    struct Clicks : QObject {
        std::vector<std::pair<QObject*, QEvent::Type>> seen;
        bool eventFilter(QObject* to, QEvent* e) override
        {
            if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease) {
                auto* m = static_cast<QMouseEvent*>(e);
                if (m->button() == Qt::LeftButton && m->position() == QPointF(0, 0))
                    seen.emplace_back(to, e->type());
            }
            return false;
        }
    } clicks;
    qApp->installEventFilter(&clicks);
    Messages messages; // 9026: the sheet has no merge field; OK goes on
    const int before = host.Template().GetDocumentCount();
    view->OnCommand(4627);
    qApp->removeEventFilter(&clicks);
    EXPECT_EQ(host.Template().GetDocumentCount(), before + 1) << "the labels were made";
    CZelView* active = host.Frame().GetActiveView();
    ASSERT_TRUE(active);
    using Seen = std::vector<std::pair<QObject*, QEvent::Type>>;
    EXPECT_EQ(clicks.seen, (Seen{{active->viewport(), QEvent::MouseButtonPress},
                               {active->viewport(), QEvent::MouseButtonRelease}}));
}

TEST_F(LabelRunTest, AFailedPaperStepLeavesNoMergeStateBehind)
{
    CZelDoc* sheet = MakeSheet(true);
    ASSERT_TRUE(sheet);
    // A sheet whose paper has no size cannot be made.
    sheet->GetLabel()->m_values[0] = 0;
    MergeRunInfo info = Info(QString(), 3);
    info.useActive = 1;
    CLabel label;
    const int before = host.Template().GetDocumentCount();
    EXPECT_EQ(RunLabelMerge(info, label, 0, sheet), 0);
    EXPECT_EQ(host.Template().GetDocumentCount(), before);
    EXPECT_TRUE(StateIsFresh());
    // A merge field of another document shows no value of that run.
    CZelDoc* other = MakeForm();
    TCFieldArray::UpdateAllFields(other);
    EXPECT_FALSE(PageText(other->GetBodyPages()->GetAt(0)).contains(QStringLiteral("김철수")));
    // A document that is no label sheet is refused.
    Messages messages;
    EXPECT_EQ(RunLabelMerge(info, label, 0, other), 0);
    EXPECT_TRUE(messages.Saw(9025));
}

TEST_F(MergeRunTest, LabelTemplatesFromTheirMeasuresAndFromTheCatalogue)
{
    CLabel label;
    label.ParseDefinition(QStringLiteral("1,Small,0,0,8.5,11,2,5,0.5,0.5,2.0,1.0,2.1,1.1,0,0,0,0"));
    CZelDoc* made = nullptr;
    ASSERT_EQ(MakeLabelTemplate(label, QString(), QStringLiteral("NAME"), QStringLiteral("ADDR"), &made), 1);
    ASSERT_TRUE(made && made->IsLabelDocument());
    EXPECT_EQ(made->GetTitle(), fw::LoadResourceString(9029));
    TCPage* page = made->GetBodyPages()->GetAt(0);
    EXPECT_EQ(page->m_paper.m_width, 2880 - 1);
    EXPECT_EQ(page->m_paper.m_height, 1440 - 2);
    EXPECT_TRUE(page->GetBodyFrames().IsEmpty());
    std::vector<TCFrame*> boxes;
    for (TCFrame* f = made->GetAnchoredFrameList()->GetFirst(); f; f = made->GetAnchoredFrameList()->GetNext(f))
        boxes.push_back(f);
    ASSERT_EQ(boxes.size(), 2u);
    // The boxes start where the label's tenths put them; a box taller than its 0.1-inch start
    // grows down to hold its line.
    const TRect wanted[2] = {{288, 144, 2304, 288}, {288, 432, 2304, 720}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(boxes[size_t(i)]->m_rect.left, wanted[i].left);
        EXPECT_EQ(boxes[size_t(i)]->m_rect.top, wanted[i].top);
        EXPECT_EQ(boxes[size_t(i)]->m_rect.right, wanted[i].right);
        EXPECT_GE(boxes[size_t(i)]->m_rect.bottom, wanted[i].bottom);
    }
    EXPECT_TRUE(FrameText(boxes[0]).contains(fw::LoadResourceString(9032).trimmed())) << FrameText(boxes[0]).toStdString();
    EXPECT_TRUE(HasMergeFields(made));
    EXPECT_EQ(made->GetZelOp()->GetUndoManager()->CanUndo(), 0);
    TCFieldArray* fields = made->GetFieldArray();
    QStringList columns;
    for (int i = 0; i < fields->GetSize(); ++i)
        if (auto* m = dynamic_cast<TCField_Merge*>(fields->GetAt(i)))
            columns << m->m_column;
    EXPECT_EQ(columns, (QStringList{QStringLiteral("NAME"), QStringLiteral("ADDR")}));

    fw::ScopedEnv dirs("XDG_DATA_DIRS", MIR_SOURCE_DIR "/resources/share");
    const QString target = host.File(QStringLiteral("catalogue.mrt"));
    const int before = host.Template().GetDocumentCount();
    EXPECT_TRUE(DesignLabelFromCatalog(target, QStringLiteral("Generic Letter"),
                                       QStringLiteral("Letter 30 labels 2.625 x 1 in"), QStringLiteral("NAME"),
                                       QStringLiteral("ADDR")));
    ASSERT_EQ(host.Template().GetDocumentCount(), before + 1);
    CZelDoc* fromCatalogue = host.Template().GetDocument(before);
    EXPECT_EQ(fromCatalogue->GetPathName(), target);
    EXPECT_EQ(fromCatalogue->GetTitle(), QStringLiteral("catalogue.mrt"));
    EXPECT_EQ(fromCatalogue->GetBodyPages()->GetAt(0)->m_paper.m_width, int32_t(1440 * 2.625f) - 1);
    EXPECT_EQ(fromCatalogue->GetLabel()->m_byteC, 3);
    EXPECT_EQ(fromCatalogue->GetLabel()->m_byteD, 10);

    // An existing file is never replaced; unknown keys and missing names give FALSE.
    const QString existing = host.File(QStringLiteral("existing.mrt"));
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    EXPECT_FALSE(DesignLabelFromCatalog(existing, QStringLiteral("Generic Letter"),
                                        QStringLiteral("Letter 30 labels 2.625 x 1 in"), QStringLiteral("NAME"),
                                        QStringLiteral("ADDR")));
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep"));
    EXPECT_FALSE(DesignLabelFromCatalog(host.File(QStringLiteral("x.mrt")), QStringLiteral("Generic Letter"),
                                        QStringLiteral("none"), QStringLiteral("NAME"), QStringLiteral("ADDR")));
    EXPECT_FALSE(DesignLabelFromCatalog(host.File(QStringLiteral("y.mrt")), QStringLiteral("Generic Letter"),
                                        QStringLiteral("Letter 30 labels 2.625 x 1 in"), QString(), QStringLiteral("ADDR")));
    EXPECT_EQ(host.Template().GetDocumentCount(), before + 1);
}

TEST(LabelCatalogue, EveryEntryOfTheInstalledCatalogueParsesIntoAUsableSheet)
{
    const QString path = QStringLiteral(MIR_SOURCE_DIR "/resources/share/mirview/VENLABEL.INI");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString section;
    int entries = 0;
    for (QString line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            section = line.mid(1, line.indexOf(QLatin1Char(']')) - 1);
            continue;
        }
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        const QString key = line.left(line.indexOf(QLatin1Char('=')));
        const QString value = ReadLabelCatalogValue(path, section, key);
        EXPECT_EQ(value.split(QLatin1Char(',')).size(), CLabel::kFieldCount) << key.toStdString();
        CLabel l;
        l.ParseDefinition(value);
        ++entries;
        // The labels of a row and a column fit on the paper.
        EXPECT_LE(l.m_values[2] + (l.m_byteC - 1) * l.m_values[6] + l.m_values[4], l.m_values[0] + 0.01f) << key.toStdString();
        EXPECT_LE(l.m_values[3] + (l.m_byteD - 1) * l.m_values[7] + l.m_values[5], l.m_values[1] + 0.01f) << key.toStdString();
        EXPECT_GT(l.m_byteC, 0);
        EXPECT_GT(l.m_byteD, 0);
    }
    EXPECT_GE(entries, 10);
}

} // namespace

namespace {

TEST_F(LabelRunTest, TheAutomationFormsNumberTheRecordsAndCountPositionsFromOne)
{
    CZelDoc* sheet = MakeSheet(true);
    ASSERT_TRUE(sheet);
    host.Template().SetActiveDocument(sheet);
    // Order flag true keeps a record's copies together; position 4 is column 2 of row 2.
    const int before = host.Template().GetDocumentCount();
    ASSERT_TRUE(AutomationLabelMerge(QString(), kTable, true, 2, 2, 4));
    ASSERT_EQ(host.Template().GetDocumentCount(), before + 1);
    CZelDoc* made = host.Template().GetDocument(before);
    std::vector<TRect> boxes;
    EXPECT_EQ(LabelTexts(made, &boxes),
              (QStringList{QStringLiteral("김철수"), QStringLiteral("김철수"), QStringLiteral("홍길동"), QStringLiteral("홍길동")}));
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].left, 3600);
    EXPECT_EQ(boxes[0].top, 2088);
    EXPECT_TRUE(StateIsFresh());

    // The mail-merge form: the active document, records 1 and 2.
    CZelDoc* form = MakeForm();
    host.Template().SetActiveDocument(form);
    ASSERT_TRUE(AutomationMailMerge(QString(), kTable, false, 2));
    CZelDoc* merged = host.Template().GetDocument(host.Template().GetDocumentCount() - 1);
    ASSERT_EQ(merged->GetBodyPages()->GetSize(), 2);
    EXPECT_TRUE(PageText(merged->GetBodyPages()->GetAt(1)).contains(QStringLiteral("홍길동은")));
    // Without an active document there is nothing to merge.
    host.Template().SetActiveDocument(nullptr);
    EXPECT_FALSE(AutomationMailMerge(QString(), kTable, false, 2));
}

TEST_F(MergeRunTest, InsertPageCommandAddsAPageAfterTheCurrentOne)
{
    CZelDoc* d = NewDoc();
    Type(d, QStringLiteral("first page"));
    CZelView* view = dynamic_cast<CZelView*>(host.Frame().FindChild(d)->GetActiveView());
    ASSERT_TRUE(view);
    view->OnCommand(4235);
    ASSERT_EQ(d->GetBodyPages()->GetSize(), 2);
    EXPECT_EQ(d->GetZelOp()->GetCurrentPageNumber(false), 2);
    EXPECT_TRUE(PageText(d->GetBodyPages()->GetAt(0)).contains(QStringLiteral("first page")));
    // A read-only document gets no page.
    d->m_flags |= CZelDoc::kReadOnly;
    view->OnCommand(4235);
    EXPECT_EQ(d->GetBodyPages()->GetSize(), 2);
    d->m_flags &= ~CZelDoc::kReadOnly;
    // A table that goes on from page 1 onto page 2 keeps page 1 from being cut: the message of
    // the boundary check, no page, no undo step.
    CaretToPage(d, 1);
    TCLine* end1 = d->GetBodyPages()->GetAt(0)->GetLastLine();
    TCLine* start2 = d->GetBodyPages()->GetAt(1)->GetFirstLine();
    ASSERT_TRUE(end1 && start2);
    end1->SetFlagByte(1, uint8_t(end1->GetFlagByte(1) | 0x04));
    start2->SetFlagByte(1, uint8_t(start2->GetFlagByte(1) | 0x02));
    {
        fw::ScriptedResponder prompts;
        fw::ScopedPromptResponder scoped(&prompts);
        const int steps = d->GetZelOp()->GetUndoManager()->GetUndoCount();
        view->OnCommand(4235);
        EXPECT_EQ(d->GetBodyPages()->GetSize(), 2);
        EXPECT_EQ(d->GetZelOp()->GetUndoManager()->GetUndoCount(), steps);
        ASSERT_EQ(prompts.Shown().size(), 1u);
        EXPECT_EQ(prompts.Shown()[0].text, fw::LoadResourceString(20105));
    }
    end1->SetFlagByte(1, uint8_t(end1->GetFlagByte(1) & ~0x04));
    start2->SetFlagByte(1, uint8_t(start2->GetFlagByte(1) & ~0x02));
    // Sheets of a label merge result take no body text.
    CZelDoc* labels = NewDoc();
    ASSERT_TRUE(RemoveLabelPageBodies(labels));
    labels->m_flags |= 0x08000000u;
    ASSERT_TRUE(InsertPageAfter(labels, 1));
    ASSERT_EQ(labels->GetBodyPages()->GetSize(), 2);
    EXPECT_TRUE(labels->GetBodyPages()->GetAt(1)->GetBodyFrames().IsEmpty());
    EXPECT_FALSE(InsertPageAfter(labels, 3));
}

// The command is one undo step: undo gives the saved streams of before back, redo those of the
// inserted page; the macro log gets InsertPage (after). Appending after the last page and
// inserting between two pages both go through it.
TEST_F(MergeRunTest, InsertPageCommandUndoesAndRedoesToTheSavedBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int saves = 0;
    auto save = [&](CZelDoc* doc) {
        return undotest::SaveStreams(*doc, dir.filePath(QStringLiteral("s%1.mrt").arg(++saves)));
    };
    struct Case {
        const char* name;
        bool twoPages; // a second page exists already; the caret stays on page 1
        bool longParagraph; // one paragraph runs from page 1 onto page 2
    };
    for (const Case& c : {Case{"after the last page", false, false}, Case{"between two pages", true, false},
                          Case{"inside a paragraph that goes on to the next page", false, true}}) {
        SCOPED_TRACE(c.name);
        CZelDoc* d = NewDoc();
        Type(d, QStringLiteral("first page"));
        CZelView* view = dynamic_cast<CZelView*>(host.Frame().FindChild(d)->GetActiveView());
        ASSERT_TRUE(view);
        TCZelOp* op = d->GetZelOp();
        TCUndoManager* undo = op->GetUndoManager();
        ASSERT_TRUE(undo);
        if (c.twoPages) {
            ASSERT_TRUE(InsertPageAfter(d, 1));
            ASSERT_EQ(op->GetCurrentPageNumber(false), 1);
        }
        if (c.longParagraph) {
            for (int i = 0; i < 60 && d->GetBodyPages()->GetSize() < 2; ++i)
                Type(d, QStringLiteral(" 한 문단이 다음 쪽으로 넘어갈 때까지 이어지는 긴 글입니다.").repeated(20));
            ASSERT_EQ(d->GetBodyPages()->GetSize(), 2);
            ASSERT_FALSE(d->GetBodyPages()->GetAt(1)->GetFirstLine()->IsParagraphFirst());
            CaretToPage(d, 1);
            undo->Clear();
        }
        // The document as the program shows it: laid out.
        ReflowLines(d, d->GetFirstBodyLine(), nullptr, 0);
        const int pagesBefore = d->GetBodyPages()->GetSize();
        const undotest::Streams before = save(d);
        const int stepsBefore = undo->GetUndoCount();
        {
            TCMacroCapture macro;
            view->OnCommand(4235);
            // Going to the new page records its own step before.
            ASSERT_FALSE(macro.actions.empty());
            const std::vector<int> ids = macro.Ids();
            EXPECT_EQ(std::count(ids.begin(), ids.end(), 8398), 1) << ::testing::PrintToString(ids);
            EXPECT_EQ(macro.actions.back().id, 8398);
            EXPECT_EQ(macro.actions.back().numbers, std::vector<int>{0});
        }
        ASSERT_EQ(d->GetBodyPages()->GetSize(), pagesBefore + 1);
        if (TCLine* next = pagesBefore > 1 ? d->GetBodyPages()->GetAt(2)->GetFirstLine() : nullptr) {
            EXPECT_TRUE(next->IsParagraphFirst()) << "the text after the new page begins a paragraph";
        }
        ASSERT_TRUE(undo->GetUndoTop());
        EXPECT_EQ(undo->GetUndoTop()->m_action, 8398u);
        EXPECT_EQ(undo->GetUndoCount(), stepsBefore + 1) << "the history is kept";
        const undotest::Streams after = save(d);
        ASSERT_NE(before, after);

        ASSERT_EQ(undo->Undo(op), 1);
        EXPECT_EQ(d->GetBodyPages()->GetSize(), pagesBefore);
        const undotest::Streams undone = save(d);
        EXPECT_TRUE(undone == before) << undotest::Differences(undone, before).toStdString();

        ASSERT_EQ(undo->Redo(op), 1);
        EXPECT_EQ(d->GetBodyPages()->GetSize(), pagesBefore + 1);
        const undotest::Streams redone = save(d);
        EXPECT_TRUE(redone == after) << undotest::Differences(redone, after).toStdString();
        EXPECT_TRUE(PageText(d->GetBodyPages()->GetAt(0)).contains(QStringLiteral("first page")));
    }
}

} // namespace
