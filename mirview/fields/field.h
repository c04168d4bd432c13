// TCField: a piece of computed text inside the running text (a date, a page number, a link, a
// form control, an index …), and the storage record every field starts with. The text refers to
// a field only by its id, through kind-4 character nodes (start mark, result nodes, end mark);
// the document's TCFieldArray owns the field objects.
//
// Here: the members, the stored base record 0x11010301, the per-kind constant answers, the value
// operations of the form fields, and putting the marks and the result into the text (InsertAt,
// ReplaceResult, Update; fields/fieldedit.cpp). User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QString>

namespace fw {
class Archive;
}
class CZelDoc;
class TCCaret;
class TCFrame;
class TCViewInterface;
class TCLine;
class TCZelOp;
struct TCCharNode;
struct tagELEMENTHEADER;

// Colours the fields ask of the application options; the options object fills these in.
struct TCFieldColorOptions {
    uint32_t shade = 0xC0C0C0;     // field shading
    uint32_t text = 0;             // field text
    uint32_t hyperlink = 0xFF0000; // hyperlink text
};
TCFieldColorOptions& FieldColorOptions();

// "No colour": no shading, or the character's own colour.
constexpr uint32_t kNoFieldColor = 0xFFFFFFFF;

// Kind tags, which are also the storage tags of the kinds' own records.
enum : uint32_t {
    kFieldArrayTag = 0x11010300,
    kFieldTag = 0x11010301, // plain field and the base record of every field
    kFieldIndexItemTag = 0x11010302,
    kFieldIndexTag = 0x11010303,
    kFieldTocTag = 0x11010304,
    kFieldPageRefTag = 0x11010305,
    kFieldTimeDateTag = 0x11010306,
    kFieldHyperTag = 0x11010307,
    kFieldHTMLContainerTag = 0x11010308,
    kFieldSequenceTag = 0x11010309,
    kFieldCheckTag = 0x1101030A,
    kFieldMergeTag = 0x1101030B,
    kFieldRefTag = 0x1101030C,
    kFieldStringTag = 0x1101030D,
    kFieldListTag = 0x1101030E,
    kFieldButtonTag = 0x1101030F,
    kFieldInfoTag = 0x11010310,
    kFieldUserInfoTag = 0x11010311,
};

class TCField {
public:
    static constexpr uint32_t kBaseFixedSize = 24;
    static constexpr int kReadFailedMessage = 9670;

    explicit TCField(CZelDoc* doc = nullptr);
    virtual ~TCField();
    TCField(const TCField&) = delete;
    TCField& operator=(const TCField&) = delete;

    // Reads or writes the field's records with a header of its own. Loading reads the base
    // element first; a failure shows the kind's message and raises fw::UserException.
    virtual void Serialize(fw::Archive& ar);
    // Reads the base record out of a header already read (loading), or writes it through the
    // given empty header (storing); kinds with a record of their own follow it with that record.
    virtual void SerializeElement(fw::Archive& ar, tagELEMENTHEADER* e);

    virtual bool HasOptionDialog() const { return false; }
    // Shows the field's properties dialog and applies it (1); 0 when cancelled, on a read-only
    // document, or for a kind without a dialog.
    virtual int OnOption() { return 0; }
    virtual bool WantsMarkFlag80() const { return false; }
    virtual bool WantsMarkFlag40() const { return true; }
    virtual bool IsReference() const { return false; }
    // 0 no form field, 1 text, 2 check box, 3 list, 4 button.
    virtual int IsFormField() const { return 0; }
    virtual bool IsAutoUpdate() const { return false; }
    // The caret enters the field (the view, the caret, forced) and leaves it. The activation
    // count says how often the field was activated since it became active; an active field is
    // activated again only when it answers 2 or more.
    virtual int OnActivate(TCViewInterface* view, TCCaret* caret, int force);
    virtual int OnDeActivate(TCViewInterface* view);
    // Runs a field script of the document (the deactivation script, activation flag 0); scripts
    // come from the document, so they run only when it is trusted or its user agreed, once per
    // document and session. 0 when nothing ran; message 9051 for a name that resolves nowhere.
    int RunScriptHook(CZelDoc* doc, const QString& name, int activation);
    virtual int GetActivationCount() const { return m_activations; }
    // The text: the marks and the result at (line, index); the result nodes alone at (line,
    // index); the field's own result recomputed and put in place of what its marks hold (the start
    // mark lies just before (line, index)). Each answers 0 and changes nothing on a missing line,
    // an index past the line's nodes or, for Update, a read-only document. undo: record the edits
    // (kUndoRecord) or empty both stacks.
    virtual int InsertAt(TCLine* line, int index, bool relayout, int attr, int undo);
    virtual int ReplaceResult(TCLine* line, int index, bool relayout, int attr, int undo);
    virtual int Update(TCZelOp* op, TCLine* line, int index, int undo);
    // The 0x80 and 0x40 bits the field's marks and result nodes carry.
    uint8_t MarkFlagBits() const { return uint8_t((WantsMarkFlag80() ? 0x80 : 0) | (WantsMarkFlag40() ? 0x40 : 0)); }
    // The text between the field's marks that hold (line, index) (the start mark just before).
    static bool ShownText(TCLine* line, int index, QString& text);

    virtual uint32_t GetShadeColor() const { return FieldColorOptions().shade; }
    virtual uint32_t GetTextColor() const { return FieldColorOptions().text; }
    virtual int GetStorageSize() const;

    // Value operations; the base has no value and ignores the setters.
    virtual QString GetResultText() const { return m_result; }
    virtual void SetResultText(const QString& text) { m_result = text; }
    virtual int GetStatusOfCheck() const { return 0; }
    virtual int GetIndexOfList() const { return -1; }
    virtual void SetStatusOfCheck(int) {}
    virtual void SetIndexOfList(int) {}
    virtual void ResetList() {}
    virtual void DeleteItem(int) {}
    virtual void AddItemToList(int, const QString&) {}
    virtual void AddItemsToList(const QString&) {}

    uint32_t GetKindTag() const { return m_kindTag; }
    uint32_t GetId() const { return m_id; }
    void SetId(uint32_t id) { m_id = id; }
    const QString& GetName() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    // Activation and deactivation script names.
    const QString& GetSecondText() const { return m_secondText; }
    void SetSecondText(const QString& s) { m_secondText = s; }
    const QString& GetThirdText() const { return m_thirdText; }
    void SetThirdText(const QString& s) { m_thirdText = s; }
    CZelDoc* GetDocument() const { return m_doc; }
    void SetDocument(CZelDoc* doc) { m_doc = doc; }

    // The parameter block. Its stored length counts bytes for the kinds with a binary block and
    // UTF-16 code units for the others; the stored area is always 2 × length bytes.
    bool IsParamByteCounted() const;
    uint32_t GetParamLength() const { return m_paramLength; }
    // A binary block: its first GetParamLength() bytes.
    std::vector<uint8_t> GetParamBytes() const;
    void SetParamBytes(const std::vector<uint8_t>& bytes);
    // A UTF-16 block.
    QString GetParamText() const;
    void SetParamText(const QString& text);
    void ClearParam();
    // Raw access to the block's bytes for the kinds (null when there is none).
    const uint8_t* ParamData() const { return m_param.empty() ? nullptr : m_param.data(); }
    uint8_t* ParamData() { return m_param.empty() ? nullptr : m_param.data(); }

protected:
    // The message a failed read of the kind's records shows.
    virtual int ReadFailedMessage() const { return kReadFailedMessage; }
    void SetKindTag(uint32_t tag) { m_kindTag = tag; }
    void ClearActivations() { m_activations = 0; }
    // Puts the two marks in at index, the result between them, and lays the line out again.
    int InsertMarks(TCLine* line, int index, const TCCharNode& start, const TCCharNode& end, bool relayout, int attr,
                    int undo);

    QString m_result; // what the text shows between the marks

private:
    void LoadBase(const tagELEMENTHEADER* e);
    void StoreBase(fw::Archive& ar, tagELEMENTHEADER* e) const;

    uint32_t m_kindTag = kFieldTag;
    uint32_t m_id = 0;
    QString m_name;
    QString m_secondText;
    QString m_thirdText;
    int m_activations = 0;
    uint32_t m_paramLength = 0;
    std::vector<uint8_t> m_param; // 2 × length bytes as stored, then one zero code unit
    CZelDoc* m_doc = nullptr;     // not owned
};

// What a field's deactivation script needs of the macro engine and the shell. Unset, no script
// runs.
struct TCFieldScriptServices {
    // Performs a procedure of the macro engine (the built-in "$Table", "$Image" … ones among
    // them) with the text after the first "/" of the script name, for the field.
    std::function<bool(CZelDoc* doc, const QString& procedure, const QString& argument, TCField* field, uint32_t id,
                       int32_t frameId)>
        runProcedure;
    // Runs a script file for the document's current view.
    std::function<bool(CZelDoc* doc, const QString& path)> runScriptFile;
    // Whether the document's scripts may run without asking (a trusted place or publisher).
    std::function<bool(CZelDoc* doc)> isTrusted;
};
TCFieldScriptServices& FieldScriptServices();
// Whether a script the document carries may run: a trusted document, or the user agreed for it
// in this session (asked once per document).
bool DocumentScriptsMayRun(CZelDoc* doc);

// A plain field of the kind that the tag names, or a plain TCField for any other tag.
std::unique_ptr<TCField> CreateFieldOfKind(uint32_t tag, CZelDoc* doc);
