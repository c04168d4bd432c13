/*
 * Carries out the command that inserts a merge field: it checks that the caret or block does not
 * cut into a field, asks for a column name in a dialog, and puts the field into the document with
 * the caret behind it. The names offered come from a list file, the user's own if there is one and
 * otherwise the program's. A new name is added to that list and saved to the user's file before
 * the insertion, and a failed save does not stop it. The insertion reads the caret again, because
 * replacing a block moves it.
 */
#include "fields/mergeinsert.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include "app/appenv.h"
#include "app/appservices.h"
#include "app/startup.h"
#include "caret/caret.h"
#include "caret/position.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/charnode.h"
#include "editing/zelop.h"
#include "fields/fieldarray.h"
#include "fields/mergefields.h"
#include "framework/prompt.h"
#include "framework/ui/dialogrunner.h"

namespace {

// A text block proposes at most this much of its text as the name.
constexpr int kMaxProposedName = 260;
// A list file larger than this is no list of names.
constexpr qint64 kMaxListBytes = 1 << 20;

// A node of kind 4 without flags does not count as a field's node. The two tests below also turn
// down marks with bit 0x20 set.
bool IsFieldNode(const TCCharNode* n) { return n && n->kind == 4 && n->flags; }
bool IsStartMark(const TCCharNode* n) { return IsFieldNode(n) && (n->flags & 0x01) && !(n->flags & 0x20); }
bool IsEndMark(const TCCharNode* n) { return IsFieldNode(n) && (n->flags & 0x02) && !(n->flags & 0x20); }

// Between two nodes of fields, other than between one field's end and the next one's start.
bool InsideField(const TCPosition& at)
{
    // GetNode(1) is the node before the position, GetNode(2) the one after. A null on either side
    // makes the position count as outside.
    const TCCharNode* before = at.GetNode(1);
    const TCCharNode* after = at.GetNode(2);
    return IsFieldNode(before) && IsFieldNode(after) && !(IsEndMark(before) && IsStartMark(after));
}

} // namespace

QString MergeFieldListName(uint16_t language)
{
    switch (language) {
    case 1041: return QStringLiteral("MRGFIELDJ.INI");
    case 1042: return QStringLiteral("MRGFIELD.INI");
    case 2052: return QStringLiteral("MRGFIELDC.INI");
    default: return QStringLiteral("MRGFIELDE.INI");
    }
}

// The name is appended without a separator, so the folder has to end with one. An empty answer is
// allowed: ReadMergeFieldList gives no names for it.
QString ProgramMergeFieldListPath()
{
    const QString folder = ProgramFolder();
    return folder.isEmpty() ? QString() : folder + MergeFieldListName(UiLanguage());
}

QString UserMergeFieldListPath()
{
    QString folder;
    return GetUserDataPath(folder, -1) > 0 ? folder + MergeFieldListName(UiLanguage()) : QString();
}

// The format is UTF-16LE text: the count on the first line, then one name to a line. A missing,
// oversized or malformed file gives an empty list, with no sign of which it was.
QStringList ReadMergeFieldList(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    // One byte more than the limit is asked for, so a file that is too large shows itself without
    // being read whole.
    QByteArray bytes = file.read(kMaxListBytes + 1);
    if (bytes.size() > kMaxListBytes)
        return {};
    if (bytes.startsWith("\xFF\xFE"))
        bytes.remove(0, 2);
    QStringDecoder decode(QStringDecoder::Utf16LE);
    const QStringList lines = QString(decode.decode(bytes)).split(u'\n');
    bool ok = false;
    const int count = lines.isEmpty() ? 0 : lines.front().trimmed().toInt(&ok);
    QStringList names;
    // The count is an upper limit: 3 before five names gives the first three, 5 before two names
    // gives two. An empty line is left out but still uses up one of the count.
    for (qsizetype i = 1; ok && i < lines.size() && i <= count; ++i) {
        QString name = lines[i];
        if (name.endsWith(u'\r'))
            name.chop(1);
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

bool WriteMergeFieldList(const QString& path, const QStringList& names)
{
    if (path.isEmpty())
        return false;
    QString text = QString(QChar(0xFEFF)) + QString::number(names.size()) + u'\n';
    for (const QString& name : names)
        text += name + u'\n';
    // QByteArray wants bytes, hence twice the number of units. They go out in the machine's own
    // byte order, which is what the reader expects on a little-endian machine.
    QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // leaves the old list as it was.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

QStringList LoadMergeFieldNames()
{
    const QString user = UserMergeFieldListPath();
    // An existing user list stands in for the program's and is not joined with it, even when it
    // yields no names.
    if (!user.isEmpty() && QFile::exists(user))
        return ReadMergeFieldList(user);
    return ReadMergeFieldList(ProgramMergeFieldListPath());
}

// The answer tells the caller whether the list changed and needs writing. With "NAME" in the list,
// "name" is not added.
bool RememberMergeFieldName(QStringList& names, const QString& name)
{
    // Only an equal name keeps a new one out: "Add" is a name of its own beside "Address".
    if (name.isEmpty() || names.contains(name, Qt::CaseInsensitive))
        return false;
    names << name;
    return true;
}

void OnInsertMergeField(TCZelOp* op)
{
    TCCaret* caret = op ? op->GetCaret() : nullptr;
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    if (!caret || !doc || (caret->m_mode != TCCaret::kText && caret->m_mode != TCCaret::kBlock))
        return;
    const TCPosition at(caret->m_line, caret->m_index);
    if (caret->m_mode == TCCaret::kText) {
        if (InsideField(at)) {
            ShowResourceMessage(kIdsCaretInField, 0, fw::MB_OK | fw::MB_ICONINFORMATION);
            return;
        }
    } else {
        // A block of whole fields (from a start mark to just after an end mark) may be replaced.
        const TCPosition anchor(caret->m_anchorLine, caret->m_anchorIndex);
        // This holds for a block drawn forward, with the anchor in front. It lets through a field
        // standing directly inside another, whose ends InsideField would refuse.
        const bool wholeFields = IsStartMark(anchor.GetNode(2)) && IsEndMark(at.GetNode(1));
        if (!wholeFields && (InsideField(at) || InsideField(anchor))) {
            ShowResourceMessage(kIdsCaretInField, 0, fw::MB_OK | fw::MB_ICONINFORMATION);
            return;
        }
    }
    TCMergeFieldDlg r;
    r.names = LoadMergeFieldNames();
    if (caret->m_mode == TCCaret::kBlock) {
        TCRange block(caret);
        block.GetText(r.name, kMaxProposedName, 0, false, false, false);
        r.name = r.name.left(kMaxProposedName);
    }
    // Nothing has been changed up to here, so cancelling leaves the block, the document and the
    // list alone.
    if (fw::ui::RunDialog(TCMergeFieldDlg::kTemplateId, r) != fw::IDOK)
        return;
    // The whole list is written to the user's path even if it was read from the program's file, so
    // the first new name also copies the program's names there.
    if (RememberMergeFieldName(r.names, r.name))
        WriteMergeFieldList(UserMergeFieldListPath(), r.names); // an unwritable list is not saved
    InsertMergeField(r.name, doc, op);
}

void InsertMergeField(const QString& name, CZelDoc* doc, TCZelOp* op)
{
    TCCaret* caret = op ? op->GetCaret() : nullptr;
    // The field array is checked before the block is deleted, so the text is not lost when no
    // field could take its place.
    if (name.isEmpty() || !doc || !caret || !doc->GetFieldArray())
        return;
    if (caret->m_mode == TCCaret::kBlock && !caret->DeleteSelectionContent(kUndoRecord, 0))
        return;
    // Taken after the deletion, since the caret's line and index from before it may no longer
    // hold.
    TCPosition at(caret->m_line, caret->m_index);
    if (!at.IsValid())
        return;
    // The constructor also sets the program-wide merge record to 0, so a field must not be
    // inserted while a merge is running through its records.
    auto made = std::make_unique<TCField_Merge>(doc);
    made->SetColumn(name);
    made->SetName(QStringLiteral("MergeField"));
    std::unique_ptr<TCField> field = std::move(made);
    caret->HideCaret();
    const uint16_t id = doc->GetFieldArray()->InsertField(field, at, true, -1, kIdsInsertMergeField);
    // An id of 0 means that nothing was inserted; the caret then stays where it is, but is shown
    // again all the same.
    if (id)
        PutCaretAfterField(caret, doc, id);
    caret->ShowCaret();
}

bool PutCaretAfterField(TCCaret* caret, CZelDoc* doc, uint16_t id)
{
    TCPosition end;
    if (!caret || !doc || !end.SetToFieldStart(id, doc))
        return false;
    // Walks from the field's start until the node just passed is the end mark with this id; the
    // end marks of fields nested in it carry other ids and are stepped over. After 65,536 steps it
    // gives up and leaves the caret unmoved.
    for (int guard = 0; guard < 0x10000 && end.MoveToNextCharacter(true) != kStepNone; ++guard) {
        const TCCharNode* n = end.GetNode(1);
        if (IsEndMark(n) && n->value == id) {
            caret->SetPosition(end.GetLine(), end.GetIndex(), TCCaret::kText);
            return true;
        }
    }
    return false;
}
