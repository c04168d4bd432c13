/*
 * Turns a template's placeholder box into a table, chart, 3D object, picture or embedded object,
 * or moves the caret to the next field. RunFieldBuiltinCommand checks the view and the box, reads
 * the box's rectangle and low bits while it still exists, and then branches by command name.
 * Pictures are inserted here; the other objects come from the callbacks in the shared
 * FieldInsertionServices record, which have to be set beforehand. Selection, deletion, fonts and
 * caret moves go through the automation object by method name.
 */
#include "automation/macrolist/fieldcommands.h"

#include <QVariantList>

#include "app/filedialog.h"
#include "automation/tcif.h"
#include "caret/position.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "framework/ui/dialogrunner.h"
#include "model/frame.h"
#include "model/line.h"
#include "pictures/imgobj.h"
#include "pictures/pictureinsert.h"
#include "view/zelview.h"

namespace {

constexpr uint8_t kPlaceholderMask = 0x1F;

// A method of the automation object by name; false when it did not run or answered FALSE.
bool Call(const char* name, const QVariantList& args, QVariantList* results = nullptr)
{
    const TCDispatchEntry* e = DispatchEntryByName(name);
    QVariantList out;
    if (!e || TC_IF::Program().Call(e->dispid, args, out) != TCCallStatus::Ok)
        return false;
    // Handed over before the answer is judged, so the caller gets the results even when the first
    // of them is 0.
    if (results)
        *results = out;
    return !out.isEmpty() && out.front().toInt() != 0;
}

bool RemovePlaceholder(int32_t frameId)
{
    // The selection's answer is ignored; only the deletion decides the result.
    Call("SelectFrame", {-1, frameId, 0});
    return Call("DeleteFrame", {-1, frameId});
}

// The size text read as decimal digits from its start; 0 when it starts otherwise.
int LeadingDigits(const QString& text)
{
    int value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        // Stops growing once above 100000, so the value never exceeds 1000009 and the caller's
        // multiplication by 20 still fits an int. "12pt" gives 12 and "x9" gives 0.
        value = value > 100000 ? value : value * 10 + (c.unicode() - '0');
    }
    return value;
}

void ApplyTableFont(int32_t tableId, const QString& argument)
{
    if (argument.isEmpty())
        return;
    const qsizetype first = argument.indexOf(QLatin1Char('/'));
    const QString face = first < 0 ? argument : argument.left(first);
    QString sizeText;
    if (first >= 0) {
        // A second slash ends the size: "Batang/12/x" gives the face "Batang" and the size text
        // "12".
        const qsizetype second = argument.indexOf(QLatin1Char('/'), first + 1);
        sizeText = second < 0 ? argument.mid(first + 1) : argument.mid(first + 1, second - first - 1);
    }
    // The font calls name no table and act on the selection, so if either step fails they must not
    // run, or they would change whatever else is selected.
    if (!Call("SelectTable", {-1, tableId}) || !Call("SelectWholeCellRange", {-1}))
        return;
    if (!face.isEmpty())
        Call("Font", {-1, face, 0});
    // Sizes are passed in twentieths of a point: 12 becomes 240.
    if (!sizeText.isEmpty())
        Call("FontSize", {-1, LeadingDigits(sizeText) * 20});
}

void MoveToNextField(CZelDoc* doc, uint32_t fieldId)
{
    TCPosition p;
    if (!p.SetPositionToStartOfDoc(doc))
        return;
    // SkipFieldStart returns the id of the field it passes and 0 when none is left, so an unknown
    // id ends the walk with the caret untouched.
    for (;;) {
        const uint32_t id = p.SkipFieldStart();
        if (id == 0)
            return;
        if (id == fieldId)
            break;
    }
    // With a single field the wrap comes back to that same field.
    if (p.SkipFieldStart() == 0) {
        // Past the last field: round to the first one.
        if (!p.SetPositionToStartOfDoc(doc) || p.SkipFieldStart() == 0)
            return;
    }
    TCLine* line = p.GetLine();
    TCFrame* frame = line ? line->GetFrame() : nullptr;
    if (!frame)
        return;
    Call("MoveCaret", {-1, frame->m_id, p.GetLineNumber(), p.GetIndex()});
}

void InsertPicture(CZelView& view, int32_t frameId, const TRect& rect, uint8_t bits)
{
    view.SetArrowMode();
    TCImgFileDialogRecord files;
    files.mode = 0;
    if (fw::ui::RunDialog(TCImgFileDialogRecord::kTemplate, files) != fw::IDOK || files.paths.isEmpty())
        return;
    TCZelOp* op = view.GetZelOp();
    // Inserted before the placeholder is removed, so a cancelled dialog or a failed insertion
    // leaves the box in place.
    TCImgObj* picture = op ? op->InsertPictureFromFile(files.paths.front(), &rect, true) : nullptr;
    if (!picture)
        return;
    // The id is kept because the frame is looked up again after the deletion instead of relying on
    // the old pointer.
    const int32_t pictureId = picture->m_id;
    RemovePlaceholder(frameId);
    // Replaces the low five bits and keeps the upper three: 0x40 with bits 0x05 becomes 0x45.
    if (TCFrame* inserted = FindDocumentFrame(view.GetDocument(), pictureId))
        inserted->m_reserved = uint8_t((inserted->m_reserved & ~kPlaceholderMask) | bits);
}

} // namespace

TCFieldInsertionServices& FieldInsertionServices()
{
    static TCFieldInsertionServices services;
    return services;
}

void RunFieldBuiltinCommand(CZelDoc* doc, QString command, QString argument, uint32_t fieldId, int32_t frameId)
{
    if (!doc)
        return;
    CZelView* view = TC_IF::ViewFromDocId(-1);
    // The calls below use id -1, the active view's document, so the command stops when that is not
    // the field's own document; otherwise the edits would land in another one.
    if (!view || view->GetDocument() != doc || !view->GetZelOp())
        return;
    TCFrame* placeholder = FindDocumentFrame(doc, frameId);
    if (!placeholder)
        return;
    const uint8_t bits = placeholder->m_reserved & kPlaceholderMask;
    command = command.trimmed();
    const TCFieldInsertionServices& views = FieldInsertionServices();

    if (command == QLatin1String("MoveToNextField")) {
        MoveToNextField(doc, fieldId);
        return;
    }
    const bool table = command == QLatin1String("MakeTableByPresentation");
    const bool chart = command == QLatin1String("MakeChartByPresentation");
    const bool solid = command == QLatin1String("Make3DByPresentation");
    const bool image = command == QLatin1String("MakeImageByPresentation");
    const bool ole = command == QLatin1String("MakeOleObjectByPresentation");
    if (!table && !chart && !solid && !image && !ole)
        return;
    QVariantList r;
    // Result 0 is the answer and 1 to 4 are left, top, right and bottom, hence the minimum of
    // five.
    if (!Call("GetFrameRect", {-1, frameId, 0, 0, 0, 0}, &r) || r.size() < 5)
        return;
    const TRect rect{r[1].toInt(), r[2].toInt(), r[3].toInt(), r[4].toInt()};
    if (table) {
        if (!views.insertTableForFrame)
            return;
        const int32_t tableId = views.insertTableForFrame(*view, frameId, rect, bits);
        if (tableId > 0)
            ApplyTableFont(tableId, argument);
    } else if (chart || solid) {
        const auto& insert = chart ? views.insertChartInRect : views.insert3DObjectInRect;
        // Nothing to put in its place: the placeholder stays.
        if (!insert)
            return;
        // Removed first, because these callbacks take no frame id and expect the placeholder to be
        // gone already.
        RemovePlaceholder(frameId);
        insert(*view, rect);
    } else if (image) {
        InsertPicture(*view, frameId, rect, bits);
    } else if (views.insertOleObjectForFrame) {
        views.insertOleObjectForFrame(*view, frameId, rect);
    }
}
