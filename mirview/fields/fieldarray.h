// TCFieldArray: the document's fields in ascending id order, owning them, with a placeholder
// field (id 0, empty name) at index 0. Storage record 0x11010300 (the count) followed by every
// field's records; the factories by kind tag and by the field dialog's numbers.
// Inserting a field into the text and the updates by position, by name and over the whole
// document are in fields/fieldedit.cpp and fields/fieldwalks.cpp. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

#include "fields/field.h"

namespace fw {
class Archive;
}
class CZelDoc;
class TCPosition;
class TCLine;
class TCViewInterface;

// Lookups the dialog-number factory needs of the document's caption settings; the caption
// settings install it. Null means the document has none.
using CaptionSettingIdLookup = uint32_t (*)(CZelDoc* doc, const QString& name);
CaptionSettingIdLookup& FieldCaptionSettingLookup();

class TCFieldArray {
public:
    static constexpr uint32_t kFixedSize = 4;
    static constexpr int kReadFailedMessage = 9671;
    static constexpr unsigned kIdsFigureLabel = 21630;
    static constexpr unsigned kIdsTableLabel = 21631;

    // Without a document (for reading): empty. For a document: holds the placeholder.
    TCFieldArray();
    explicit TCFieldArray(CZelDoc* doc);
    ~TCFieldArray();
    TCFieldArray(const TCFieldArray&) = delete;
    TCFieldArray& operator=(const TCFieldArray&) = delete;

    // Loading replaces every entry; a damaged record shows its message and raises
    // fw::UserException, keeping the fields read so far.
    void Serialize(fw::Archive& ar);

    // A new field of the class the tag names (a plain field for any other tag).
    std::unique_ptr<TCField> CreateFieldByTag(uint32_t tag) const;
    // A new field for a number of the field dialog, named and made unique; null for other numbers.
    std::unique_ptr<TCField> CreateFieldByKind(uint16_t number);
    // A deep copy through the field's records, with its id and name; null when it cannot be read
    // back.
    std::unique_ptr<TCField> CloneField(const TCField& field) const;

    int GetSize() const { return int(m_fields.size()); }
    TCField* GetAt(int index) const;
    // Index of the entry with that id; 0 when absent.
    int IndexOfId(uint32_t id) const;
    // The entry with that id and its index; null and the entry count when absent.
    TCField* FindById(uint32_t id, uint16_t* index = nullptr) const;
    // Exact, case-sensitive comparison.
    TCField* FindByName(const QString& name) const;
    int GetMaxId() const;
    // Takes the field and answers its new id (the first gap in the ids), or answers 0 and leaves
    // the field with the caller when its name is taken (the placeholder holds the empty name).
    uint16_t AddField(std::unique_ptr<TCField>& field);
    // Renames the field with its name's stem and a number while another entry holds its name.
    bool MakeUniqueName(TCField& field) const;
    // Takes the entry at index out of the array (the following entries move down).
    std::unique_ptr<TCField> RemoveAt(int index);
    void RemoveAll();

    // Puts a field back under the id it holds (undo of its insertion).
    void PutBack(std::unique_ptr<TCField> field);

    // Names, adds and inserts a new field at the position as one undo group (8635); the field
    // stays with the caller when there is no position, line or document. 0 when nothing went in.
    uint16_t InsertField(std::unique_ptr<TCField>& field, const TCPosition& position, bool relayout, int attr,
                         uint32_t undoMark);
    // Updates the field whose start mark lies just before the position; 1 when the position is
    // just after a start mark of a field in the text, whether or not the array holds the field.
    int UpdateFieldAt(const TCPosition& position, uint32_t id, int undo);
    // Every auto-updating field of the document, in text order, without undo records; the caret
    // goes back where it was.
    static void UpdateAllFields(CZelDoc* doc);
    // The named field wherever it stands; 0 when no field has the name.
    static int UpdateFieldByName(CZelDoc* doc, const QString& name);
    // The position just after the named field's start mark.
    static bool FindFieldPosition(CZelDoc* doc, const QString& name, TCPosition& out);
    // The one-line description the status bar shows for the field; empty when no field has it.
    QString DescribeField(uint32_t id) const;

    // What the node reader needs of a field: -1 when absent, else 0x80 and 0x40 as the field's
    // marks carry them.
    int GetLoadFlags(uint32_t id) const;

    CZelDoc* GetDocument() const { return m_doc; }
    void SetDocument(CZelDoc* doc) { m_doc = doc; }

private:
    std::vector<std::unique_ptr<TCField>> m_fields; // entries may be null
    CZelDoc* m_doc = nullptr;                      // not owned
};

// Points the document's and the printing's field-update slots at UpdateAllFields (start-up).
void InstallFieldServices();

// The insertion operations of automation and the view commands: each makes its field with the
// name shown, inserts it at the position with relayout (one undo group) and records the matching
// macro call while the recorder runs. 0 when the position has no line or document.
uint16_t InsertTimeDateField(const TCPosition& at);
uint16_t InsertHyperTextField(const TCPosition& at, uint32_t kind, const QString& shown, const QString& address,
                              const QString& picturePath, const QString& target);
uint16_t InsertPageNumberField(const TCPosition& at, int32_t style);
uint16_t InsertReferenceField(const TCPosition& at, int32_t source, int32_t what, int32_t style, int32_t target);
uint16_t InsertHTMLContainerField(const TCPosition& at, const QString& html, const QString& leading, uint16_t flags);
// The HTML import: names and adds the field and puts its start mark alone at (line, index); the
// caret goes after it. The importer brings the result and the end mark.
uint16_t InsertImportedField(CZelDoc* doc, std::unique_ptr<TCField>& field, TCLine* line, int index);
// Whether a link to the top of the page is in the document (the HTML export then writes its anchor).
bool HasHyperOfKind5(const TCFieldArray& fields);
