// Inserting merge fields (view commands 4624 and 4626) and the lists of data field names the
// merge-field dialog offers: the program's list beside the program, per interface language, and
// the user's own copy in the user's settings folder, which every new name joins. The dialog's
// window is in dialogs/mergefielddialog.cpp. User-interface thread only.
#pragma once

#include <cstdint>

#include <QString>
#include <QStringList>

class CZelDoc;
class TCCaret;
class TCZelOp;

// The merge-field dialog's record: the names offered and the name chosen.
struct TCMergeFieldDlg {
    static constexpr int kTemplateId = 563;
    QStringList names;
    QString name;
};

inline constexpr unsigned kIdsCaretInField = 9015;
inline constexpr uint32_t kIdsInsertMergeField = 8635;

// The list file's name for a user-interface language id.
QString MergeFieldListName(uint16_t language);
// The program's list (read only) and the user's copy (read first when it exists, always the one
// written).
QString ProgramMergeFieldListPath();
QString UserMergeFieldListPath();
// UTF-16 little-endian, with or without a byte-order mark: a first line with the count, then one
// name per line ending in a line feed; at most count lines are taken, empty ones skipped. A file
// that cannot be read gives no names.
QStringList ReadMergeFieldList(const QString& path);
// Byte-order mark, count, names; through a temporary file renamed over the old one.
bool WriteMergeFieldList(const QString& path, const QStringList& names);
// The user's names, else the program's.
QStringList LoadMergeFieldNames();
// Adds a name that the list does not hold yet (compared whole, without regard to case); true when
// it was added.
bool RememberMergeFieldName(QStringList& names, const QString& name);

// View commands 4624 and 4626: nothing without a caret; message 9015 inside a field; otherwise the
// dialog (proposing a text block's text), and on OK the name is remembered and inserted.
void OnInsertMergeField(TCZelOp* op);
// A merge field of that data field at the caret (a text block's text replaced), named
// "MergeField" made unique; nothing for an empty name.
void InsertMergeField(const QString& name, CZelDoc* doc, TCZelOp* op);
// Puts the caret just after the end mark of the field with that id; false when it is not found.
bool PutCaretAfterField(TCCaret* caret, CZelDoc* doc, uint16_t id);
