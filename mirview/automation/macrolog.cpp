/*
 * Keeps the process's recording of a macro and connects it to the services that report user
 * operations. An installed slot tests MacroRecordingActive(), turns its arguments into typed
 * fields and passes them to Record(), which checks them against the operation's layout in the
 * table and appends the block through AddAction(). Actions and script variables live in separate
 * lists; a block refers to a variable by its id. Actions can be read back only after recording has
 * stopped. The recording flag, the suspend counter and the running-script flag are separate
 * states, and not every entry point tests all of them.
 */
#include "automation/macrolog.h"

#include <algorithm>

#include "editing/editservices.h"
#include "editing/formatservices.h"
#include "editing/macrohooks.h"
#include "editing/inputservices.h"
#include "model/modeltypes.h"
#include "pictures/pictureinsert.h"

namespace {

// Each operation's block after the document id: h i16, i i32, s text, v variable id.
const std::vector<TCMacroRecorder> kRecorders = {
    {"InsertString", 8218, true, "h"},
    {"Bold", 8331, true, "h"},
    {"Italic", 8333, true, "h"},
    {"UnderLine", 8332, true, "h"},
    {"StrikeOut", 8412, true, "h"},
    {"Reverse", 8337, true, "h"},
    {"OutLine", 8411, true, "h"},
    {"SuperSub", 8334, true, "h"},
    {"Shade", 8336, true, "h"},
    {"Expand", 8338, true, "h"},
    {"Compress", 8339, true, "h"},
    {"Font", 8279, true, "sh"},
    {"FontSize", 8280, true, "h"},
    {"TextForeColour", 8282, true, "hhh"},
    {"TextBackColour", 8281, true, "hhh"},
    {"DefaultTab", 8509, true, "h"},
    {"ParaLeftMargin", 8271, true, "h"},
    {"ParaRightMargin", 8272, true, "h"},
    {"ParaProtectHanWord", 8269, true, "i"},
    {"Indent", 8276, true, "hh"},
    {"AddTab", 8389, true, "hhh"},
    {"LineVerticalAlign", 8483, true, "h"},
    {"WordSpace", 8482, true, "h"},
    {"ParagraphSpace", 8446, true, "hhh"},
    {"CharSpace", 8277, true, "h"},
    {"LineSpace", 8278, true, "h"},
    {"SetVerticalInput", 8233, true, "h"},
    {"MoveCaretBasic", 8350, true, "ih"},
    {"MoveCaret", 8240, true, "iih"},
    {"MoveCaretToCell2", 8510, true, "hhih"},
    {"Left", 8243, true, "i"},
    {"Right", 8244, true, "i"},
    {"Up", 8245, true, "i"},
    {"Down", 8246, true, "i"},
    {"HomeKey", 8351, true, "i"},
    {"EndKey", 8352, true, "i"},
    {"PageUp", 8379, true, "i"},
    {"PageDown", 8380, true, "i"},
    {"GotoPage", 8251, true, "h"},
    {"BookMark", 8449, true, "s"},
    {"FootNote", 8347, true, "sv"},
    {"EndNote", 8346, true, "sv"},
    {"FootNoteStartNumber", 8258, true, "h"},
    {"EndNoteStartNumber", 8259, true, "h"},
    {"FootNoteNumbering", 8260, true, "h"},
    {"EndNoteNumbering", 8261, true, "h"},
    {"Header", 8393, true, "hsiiiv"},
    {"Footer", 8392, true, "hsiiiv"},
    {"HeaderPos", 8395, true, "ii"},
    {"FooterPos", 8394, true, "ii"},
    {"InsertPage", 8398, true, "h"},
    {"DeletePage", 8399, true, "hh"},
    {"PaperSize", 8381, true, "hiihi"},
    {"PaperMargin", 8396, true, "iiiii"},
    {"Columns", 8390, true, "hhhi"},
    {"ColumnWidth", 8397, true, "hhi"},
    {"Regions", 8407, true, "hi"},
    {"RegionHeight", 8408, true, "hi"},
    {"Line", 8439, true, "iiiiv"},
    {"Arc", 8440, true, "iiiiv"},
    {"Ellipse", 8441, true, "iiiiv"},
    {"Rectangle", 8442, true, "iiiiv"},
    {"RoundRect", 8443, true, "iiiiiv"},
    {"Pie", 8444, true, "iiiiiiv"},
    {"AddPolyPoint", 8341, false, "ii"},
    {"CreatePoly", 8342, false, "hv"},
    {"TextFrame", 8345, true, "iiiihhv"},
    {"Image", 8382, true, "isiiiihv"},
    {"Table", 8344, true, "hhhiiiiv"},
    {"GetTableFrameID", 8462, true, "iv"},
    {"LinkFrames2", 8507, true, "iiiiv"},
    {"LinkWithFrames", 8508, true, "iiii"},
    {"TextMark", 8289, true, "iihih"},
    {"SelectFrame", 8290, true, "ih"},
    {"SelectTable", 8292, true, "h"},
    {"DeleteFrame", 8506, true, "i"},
    {"MoveFrame", 8293, true, "ii"},
    {"CopyFrame", 8295, true, "ii"},
    {"ResizeFrame2", 8511, true, "iiiih"},
    {"RunAround", 8413, true, "h"},
    {"FrameBorderType", 8283, true, "h"},
    {"FrameBorderMargin", 8419, true, "hhhh"},
    {"TextFrameAutoSize", 8447, true, "i"},
    {"FrameShadeColour", 8420, true, "hhh"},
    {"FrameShadePattern", 8421, true, "h"},
    {"FrameShadeSize", 8422, true, "hh"},
    {"FrameBorderLineType", 8424, true, "h"},
    {"FrameBorderLineColour", 8425, true, "hhh"},
    {"FrameBorderLineWidth", 8426, true, "h"},
    {"FrameBorderLinePattern", 8427, true, "h"},
    {"FrameBorderFillType", 8428, true, "h"},
    {"FrameBorderFillPattern", 8429, true, "h"},
    {"FrameBorderFillColour", 8430, true, "hhh"},
    {"FrameGradientEndColour", 8431, true, "hhh"},
    {"FrameGradientSlope", 8432, true, "h"},
    {"FrameGradientAxis", 8434, true, "hh"},
    {"FrameFillImage", 8435, true, "si"},
    {"FrameLeftArrowShape", 8436, true, "h"},
    {"FrameRightArrowShape", 8437, true, "h"},
    {"FramePosAlign", 8480, true, "hh"},
    {"FrameSizeAlign", 8481, true, "hihi"},
    {"SelectCellRange", 8297, true, "hhhh"},
    {"LockTable", 8309, true, "h"},
    {"TableHeading", 8317, true, "h"},
    {"MergeCells", 8318, true, "hhhh"},
    {"LockCell", 8321, true, "h"},
    {"MouseCellSize", 8512, true, "iiiiiiiiiiiii"},
    {"SetHTMLContainerVisible", 8456, true, "i"},
    {"InsertTimeDate", 8457, true, "i"},
    {"InsertHyperText", 8458, true, "issss"},
    {"InsertPageNumber", 8459, true, "i"},
    {"InsertReference", 8460, true, "iiih"},
    {"OpenDoc", 8204, false, "s"},
    {"SaveAs", 8216, true, "shih"},
    {"SaveAsImage2", 8525, true, "shihh"},
    {"AssignVariable", 8532, false, "ii"},
};

// Text at the limit is dropped whole, not shortened: 1023 characters are kept, 1024 are not. What
// is kept is a copy, so the caller's string may go away afterwards.
std::optional<QString> KeptText(const QString* text)
{
    if (!text || text->size() >= CMacroLog::kMaxText)
        return std::nullopt;
    return *text;
}

} // namespace

const std::vector<TCMacroRecorder>& MacroRecorders() { return kRecorders; }

// The result points into a constant table that lives as long as the program, so callers may keep
// it. Null means that the action has no layout, which RecordReported() handles by storing the
// values unshaped.
const TCMacroRecorder* MacroRecorderOf(int action)
{
    for (const TCMacroRecorder& r : kRecorders)
        if (r.action == action)
            return &r;
    return nullptr;
}

const TCMacroRecorder* MacroRecorderNamed(std::string_view name)
{
    for (const TCMacroRecorder& r : kRecorders)
        if (name == r.name)
            return &r;
    return nullptr;
}

CMacroLog& CMacroLog::Instance()
{
    static CMacroLog log;
    return log;
}

int& MacroLogSuspended()
{
    static int suspended = 0;
    return suspended;
}

// AddAction() does not look at scriptRunning. A new reporting slot must test this function first,
// or a macro played while recording would be recorded again as its own steps.
bool MacroRecordingActive()
{
    return CMacroLog::Instance().IsRecording() && !InputState().scriptRunning && MacroLogSuspended() == 0;
}

// Variable ids start again at 0, so an id obtained before a clear may name a different variable
// afterwards.
void CMacroLog::Clear()
{
    m_actions.clear();
    m_variables.clear();
    m_nextVariable = 0;
}

// Starting discards the earlier recording; ResumeRecording() makes the same change of state but
// keeps it. Both refuse when recording is already on, so a second start cannot wipe a recording in
// progress.
bool CMacroLog::StartRecording()
{
    if (m_recording != 0)
        return false;
    Clear();
    m_recording = 1;
    return true;
}

// The actions stay in the log, which is what lets GetAction() read them now and ResumeRecording()
// add to them later.
bool CMacroLog::StopRecording()
{
    if (m_recording != 1)
        return false;
    m_recording = 0;
    return true;
}

bool CMacroLog::ResumeRecording()
{
    if (m_recording != 0)
        return false;
    m_recording = 1;
    return true;
}

// The block is taken by value, so it is destroyed on return when the action is refused. A null
// block is valid and stands for an action without parameters.
bool CMacroLog::AddAction(int id, std::unique_ptr<TCMacroBlock> block, const QString* text, int decoration)
{
    if (m_recording != 1 || MacroLogSuspended() != 0)
        return false;
    Action a;
    a.id = id;
    a.block = std::move(block);
    a.text = KeptText(text);
    a.decoration = decoration;
    m_actions.push_back(std::move(a));
    return true;
}

// Any output pointer may be null. The block and text handed out point into the list node, so they
// last until that action is removed or the log is cleared. The list is walked from its start on
// each call, so the cost grows with the index.
bool CMacroLog::GetAction(int index, int* id, const TCMacroBlock** block, const QString** text, int* decoration) const
{
    if (m_recording != 0 || index < 0 || index >= int(m_actions.size()))
        return false;
    const Action& a = *std::next(m_actions.begin(), index);
    if (id)
        *id = a.id;
    if (block)
        *block = a.block.get();
    if (text)
        *text = a.text ? &*a.text : nullptr;
    if (decoration)
        *decoration = a.decoration;
    return true;
}

// Answers true even when the log is empty, and works whether or not recording is on.
bool CMacroLog::RemoveLastAction()
{
    if (!m_actions.empty())
        m_actions.pop_back();
    return true;
}

// Variables are dropped only by Clear(), which also resets the counter, so a variable's id equals
// its position in the list and can serve as the index for GetVariable().
int CMacroLog::AddVariable(int16_t kind, const QString& name, std::unique_ptr<int32_t> value, const QString* text,
                           int number)
{
    Variable v;
    v.id = m_nextVariable;
    v.kind = kind;
    v.name = name;
    v.value = std::move(value);
    v.text = KeptText(text);
    v.number = number;
    m_variables.push_back(std::move(v));
    return m_nextVariable++;
}

// Unlike GetAction(), this also works while recording. Null is returned past the end and also for
// a variable stored without a value; in the second case the outputs are still filled.
const int32_t* CMacroLog::GetVariable(int index, int* id, int16_t* kind, QString* name, const QString** text,
                                      int* number) const
{
    if (index < 0 || index >= int(m_variables.size()))
        return nullptr;
    const Variable& v = *std::next(m_variables.begin(), index);
    if (id)
        *id = v.id;
    if (kind)
        *kind = v.kind;
    if (name)
        *name = v.name;
    if (text)
        *text = v.text ? &*v.text : nullptr;
    if (number)
        *number = v.number;
    return v.value.get();
}

// A variable without a value never matches. When the same value was entered twice under one kind
// and name, the first entry answers. The outputs are left untouched when nothing is found.
int CMacroLog::FindVariable(int16_t kind, const QString& name, int32_t value, const QString** text, int* number) const
{
    for (const Variable& v : m_variables) {
        if (v.kind != kind || v.name != name || !v.value || *v.value != value)
            continue;
        if (text)
            *text = v.text ? &*v.text : nullptr;
        if (number)
            *number = v.number;
        return v.id;
    }
    return -1;
}

// All fields are checked before any is moved, so a mismatch records nothing. Font (8279) has the
// layout "sh": a QString and an int16_t pass and are stored as -1, the name, the size. An int32_t
// for the size would be refused, since types must match exactly and are not converted.
bool CMacroLog::Record(int action, std::vector<TCMacroField> fields, const QString* text, int decoration)
{
    const TCMacroRecorder* r = MacroRecorderOf(action);
    if (!r)
        return false;
    const std::string_view layout = r->layout;
    if (fields.size() != layout.size())
        return false;
    for (size_t i = 0; i < layout.size(); ++i) {
        const char c = layout[i];
        // Both i and v end in the last branch: a variable id is stored as a plain int32_t.
        const bool fits = c == 'h'   ? std::holds_alternative<int16_t>(fields[i])
                          : c == 's' ? std::holds_alternative<QString>(fields[i])
                                     : std::holds_alternative<int32_t>(fields[i]);
        if (!fits)
            return false;
    }
    auto block = std::make_unique<TCMacroBlock>();
    if (r->documentId)
        block->fields.emplace_back(int32_t(-1));
    for (TCMacroField& f : fields)
        block->fields.push_back(std::move(f));
    AddAction(action, std::move(block), text, decoration);
    return true;
}

// Both values must already be variables of this kind and name. The block holds their ids, not the
// values, and has no document id in front.
bool CMacroLog::RecordAssignVariable(int16_t kind, const QString& name, int32_t first, int32_t second)
{
    const int a = FindVariable(kind, name, first);
    const int b = FindVariable(kind, name, second);
    if (a < 0 || b < 0)
        return false;
    return Record(8532, {int32_t(a), int32_t(b)});
}

namespace {

// The fields of an action's layout from plain values: texts take the given text, numbers the
// values in order (missing ones 0, surplus ones dropped), each cut to its width.
std::vector<TCMacroField> FieldsFor(const TCMacroRecorder& r, const std::vector<int>& values, const QString& text)
{
    std::vector<TCMacroField> fields;
    size_t next = 0;
    for (const char c : std::string_view(r.layout)) {
        if (c == 's') {
            fields.emplace_back(text);
            continue;
        }
        // Only numbers advance the position; texts do not use up a value. Header ("hsiiiv") with
        // the values 1, 10, 20, 30 gives 1, the text, 10, 20, 30 and then 0 for the variable id.
        // Cutting to 16 bits wraps: 70000 becomes 4464.
        const int v = next < values.size() ? values[next] : 0;
        ++next;
        if (c == 'h')
            fields.emplace_back(int16_t(v));
        else
            fields.emplace_back(int32_t(v));
    }
    return fields;
}

// An action reported by id: with its block where the operation has one, else without.
void RecordReported(int action, const std::vector<int>& values, const QString& text)
{
    CMacroLog& log = CMacroLog::Instance();
    // FieldsFor() builds one field of the right type for each layout letter, so Record()'s check
    // holds here by construction.
    if (const TCMacroRecorder* r = MacroRecorderOf(action)) {
        log.Record(action, FieldsFor(*r, values, text));
        return;
    }
    if (values.empty()) {
        log.AddAction(action, nullptr);
        return;
    }
    // An action outside the tables keeps its values as they came.
    auto block = std::make_unique<TCMacroBlock>();
    block->fields.emplace_back(int32_t(-1));
    for (int v : values)
        block->fields.emplace_back(int32_t(v));
    log.AddAction(action, std::move(block));
}

} // namespace

// Assigns the slots, replacing whatever they held. Each one that records tests
// MacroRecordingActive() first, so they can stay installed while nothing is being recorded.
void InstallMacroRecorder()
{
    TCEditingServices& edit = EditingServices();
    edit.macroRecording = [] { return MacroRecordingActive(); };
    edit.recordCaretMove = [](int action, int a, int b, int c) {
        if (!MacroRecordingActive())
            return;
        // The number of values passed follows the layouts: 8350 is "ih", 8240 is "iih", and 8510
        // is "hhih", whose last field is recorded as 0. Other moves carry one value.
        switch (action) {
        case 8350: RecordReported(action, {a, b}, {}); break;
        case 8240: RecordReported(action, {a, b, c}, {}); break;
        case 8510: RecordReported(action, {a, b, c, 0}, {}); break;
        default: RecordReported(action, {a}, {}); break;
        }
    };
    edit.recordMacroText = [](int action, const QString& text) {
        if (!MacroRecordingActive())
            return;
        // Other actions report their text as one piece; a layout with numbers gets zeros for them.
        // Only 8218 is split into characters, so "ab" becomes two actions with 97 and 98. Codes
        // above 32767 turn negative in the 16-bit field: U+AC00 (44032) is stored as -21504, so a
        // reader must convert back to unsigned.
        if (action != 8218) {
            RecordReported(action, {}, text);
            return;
        }
        // Each typed character is an action of its own.
        for (const QChar ch : text)
            CMacroLog::Instance().Record(8218, {int16_t(ch.unicode())});
    };
    // The last action must be the text being replaced, because it is removed without a look at its
    // id. Empty text therefore just removes it, and two characters leave the log one action
    // longer. The action needs the layout "h" for its characters to be recorded.
    MacroHooks().replaceLastMacroText = [](int action, const QString& text) {
        if (!MacroRecordingActive())
            return;
        CMacroLog::Instance().RemoveLastAction();
        for (const QChar ch : text)
            CMacroLog::Instance().Record(action, {int16_t(ch.unicode())});
    };
    FormatServices().recordMacroAction = [](int action, const std::vector<int>& values, const QString& text) {
        if (MacroRecordingActive())
            RecordReported(action, values, text);
    };
    InputServices().recordTextMark = [](int frameId, int anchorLine, int anchorIndex, int caretLine, int caretIndex) {
        if (!MacroRecordingActive())
            return;
        // The casts choose the exact field types that "iihih" demands; with a wrong width Record()
        // would drop the action.
        CMacroLog::Instance().Record(8289, {int32_t(frameId), int32_t(anchorLine), int16_t(anchorIndex),
                                            int32_t(caretLine), int16_t(caretIndex)});
    };
    PictureInsertServices().recordImageMacro = [](TCZelOp&, int32_t frameId, int inText, const QString& path,
                                                  const TRect* rect) {
        if (!MacroRecordingActive())
            return;
        CMacroLog& log = CMacroLog::Instance();
        // The variable comes first because its id is the last field of the block. It holds the new
        // picture's frame id, by which FindVariable() can later find it.
        const int variable = log.AddVariable(1, QStringLiteral("FrameID"), std::make_unique<int32_t>(frameId));
        // A null rect is recorded as a default rectangle with the flag 0; the flag 1 marks
        // coordinates that the caller really gave.
        const TRect r = rect ? *rect : TRect{};
        log.Record(8382, {int32_t(inText), path, int32_t(r.left), int32_t(r.top), int32_t(r.right), int32_t(r.bottom),
                          int16_t(rect ? 1 : 0), int32_t(variable)});
    };
}
