/*
 * Carries a call from another program to the document it names, and sends events and notices back.
 * Call looks up the table entry, converts the arguments, hands them to Run and gathers the result
 * with the by-reference values. Methods turn document ids into views and editing engines through
 * the FromDocId functions, where -1 means the active document. One program-wide state records who
 * receives what: constructing an object makes it the notice target, while SetConnectPoint chooses
 * the event receiver. Callbacks and family slots start empty, and an empty one is passed over or
 * answered with the failure value.
 */
#include "automation/tcif.h"

#include <cmath>
#include <limits>
#include <unordered_map>

#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/mainframe.h"
#include "docfile/zeldoc.h"
#include "framework/prompt.h"
#include "layout/opendocs.h"
#include "view/zelview.h"

namespace {

// Program-wide state of the objects.
struct ObjectState {
    // Receives the notices. The pointers here do not own their objects; the destructor clears
    // those that name the dying one.
    TC_IF* adviseTarget = nullptr;
    // Raised just before a notice is sent; while it stays up, a closing notice keeps prompting.
    bool noticePending = false;
    TC_IF* connected = nullptr;
    TC_IF* registered = nullptr;
};

ObjectState& State()
{
    // Every constructor reaches this state, so it is complete before the static Program() instance
    // is and outlives it; that instance's destructor can still use it at exit.
    static ObjectState state;
    return state;
}

// Message 526: the closing notice waits for the client programs to let go.
constexpr int kWaitForClientsMessage = 526;

// Null when the host is absent or of another class, so callers test the result before use.
CMainFrame* MainFrame() { return dynamic_cast<CMainFrame*>(GetMdiHost()); }

// Takes off one layer of D-Bus variant wrapping, so the type tests that follow see the value
// inside.
QVariant Unwrapped(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<QDBusVariant>())
        return qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

// A whole number from a number or a numeric text; false for anything else.
bool WholeNumber(const QVariant& v, double& out)
{
    switch (v.userType()) {
    case QMetaType::Bool: out = v.toBool() ? -1 : 0; return true; // an automation TRUE is -1
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Int: case QMetaType::UInt:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::UChar: case QMetaType::Char: case QMetaType::SChar:
        out = v.toDouble();
        return true;
    // Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
    // Infinity and NaN are refused.
    case QMetaType::Double: case QMetaType::Float: out = std::nearbyint(v.toDouble()); return std::isfinite(out);
    case QMetaType::QString: {
        bool ok = false;
        out = v.toString().trimmed().toDouble(&ok);
        // A text is rounded like a number: " 12.6 " gives 13, while "12a" is refused.
        if (ok)
            out = std::nearbyint(out);
        return ok && std::isfinite(out);
    }
    default: return false;
    }
}

} // namespace

TCAutomationFamilies& AutomationFamilies()
{
    static TCAutomationFamilies families;
    return families;
}

// Names are compared exactly. The pointer leads into a static structure and stays valid; a slot
// that is found may still hold no function, which the caller tests separately.
TCMethodFamily* AutomationFamilySlot(std::string_view family)
{
    TCAutomationFamilies& f = AutomationFamilies();
    const std::pair<std::string_view, TCMethodFamily*> table[] = {
        {"document", &f.document},       {"query", &f.query},           {"attribute", &f.attribute},
        {"paragraph", &f.paragraph},     {"caret", &f.caret},           {"selection", &f.selection},
        {"frameplace", &f.frameplace},   {"frameattr", &f.frameattr},   {"caption", &f.caption},
        {"drawing", &f.drawing},         {"find", &f.find},             {"tablestruct", &f.tablestruct},
        {"celltext", &f.celltext},       {"tablequery", &f.tablequery}, {"cellformat", &f.cellformat},
        {"quicktable", &f.quicktable},   {"headernote", &f.headernote}, {"approval", &f.approval},
        {"seal", &f.seal},               {"extraction", &f.extraction},
    };
    for (const auto& [name, slot] : table)
        if (name == family)
            return slot;
    return nullptr;
}

TCAutomationSignals& AutomationSignals()
{
    static TCAutomationSignals instance;
    return instance;
}

TC_IF& TC_IF::Program()
{
    // The tagged constructor is used here, so a late first call to Program() does not take the
    // notices away from a client's object.
    static TC_IF instance{ProgramTag{}};
    return instance;
}

// The program's instance stands for the one made before any client's: it is the advise target
// only while no client object took that place.
TC_IF::TC_IF(ProgramTag)
{
    if (!State().adviseTarget)
        State().adviseTarget = this;
}

TC_IF::TC_IF()
{
    // Every new object becomes the advise target; a registration is not carried over.
    State().adviseTarget = this;
}

TC_IF::~TC_IF()
{
    ObjectState& s = State();
    if (s.adviseTarget == this) {
        // The earlier target is not restored: with A made before B, destroying B leaves no target
        // although A lives on.
        s.adviseTarget = nullptr;
        // Nobody is left to let go of, so lowering the flag ends the prompts in SendDataToClient.
        s.noticePending = false;
    }
    if (s.connected == this)
        s.connected = nullptr;
    if (s.registered == this)
        s.registered = nullptr;
}

TC_IF* TC_IF::AdviseTarget() { return State().adviseTarget; }
TC_IF* TC_IF::ConnectedObject() { return State().connected; }
TC_IF* TC_IF::RegisteredObject() { return State().registered; }
bool TC_IF::NoticePending() { return State().noticePending; }

bool TC_IF::SetConnectPoint()
{
    // One registration at a time: a later one takes the place of the earlier.
    State().connected = this;
    State().registered = this;
    return true;
}

// On failure out keeps its old value; it is written only once the conversion has succeeded.
bool TC_IF::ConvertArgument(const QVariant& given, TCVarType type, QVariant& out)
{
    const QVariant v = Unwrapped(given);
    double n = 0;
    switch (type) {
    case TCVarType::None: return false;
    case TCVarType::I2:
        // The range is tested after rounding and before narrowing: 32767.4 becomes 32767 and
        // passes, while 32768 is refused instead of wrapping to -32768.
        if (!WholeNumber(v, n) || n < std::numeric_limits<int16_t>::min() || n > std::numeric_limits<int16_t>::max())
            return false;
        out = QVariant::fromValue<short>(short(n));
        return true;
    case TCVarType::I4:
    // Booleans share the 32-bit path and are not reduced to 0 or 1: a D-Bus true arrives as -1,
    // and a 5 stays 5.
    case TCVarType::Bool:
        if (!WholeNumber(v, n) || n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
            return false;
        out = QVariant::fromValue<int>(int(n));
        return true;
    case TCVarType::R4: {
        bool ok = false;
        const double d = v.userType() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
        // A byte array could be parsed as a number by QVariant, so it is refused by its type.
        if (!ok || !v.canConvert<double>() || v.userType() == QMetaType::QByteArray)
            return false;
        // The trip through float limits the value to single precision, though it is carried as a
        // double: 0.1 becomes about 0.100000001.
        out = QVariant::fromValue<double>(double(float(d)));
        return true;
    }
    case TCVarType::Str:
        if (v.userType() == QMetaType::QString) {
            out = v;
            return true;
        }
        // WholeNumber serves only as the test for a number here; its rounded value is not used, so
        // 2.5 becomes the text "2.5".
        if (WholeNumber(v, n) && v.userType() != QMetaType::QByteArray) {
            out = v.toString();
            return true;
        }
        return false;
    case TCVarType::Unknown:
        if (v.userType() != QMetaType::QByteArray)
            return false;
        out = v;
        return true;
    case TCVarType::Dispatch:
        if (v.userType() == qMetaTypeId<QDBusObjectPath>()) {
            out = v;
            return true;
        }
        return false;
    }
    return false;
}

// The value has the entry's own result type, so a failed call answers with the same type as a
// successful one.
QVariant TC_IF::FailureValue(const TCDispatchEntry& entry)
{
    switch (entry.result) {
    case TCVarType::None: return {};
    case TCVarType::I2: return QVariant::fromValue<short>(short(entry.failure));
    case TCVarType::I4:
    case TCVarType::Bool: return QVariant::fromValue<int>(entry.failure);
    case TCVarType::R4: return QVariant::fromValue<double>(entry.failure);
    case TCVarType::Str: return QString();
    case TCVarType::Unknown: return QByteArray();
    // D-Bus does not allow an empty object path, so the root path stands for no object.
    case TCVarType::Dispatch: return QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")));
    }
    return {};
}

TCCallStatus TC_IF::Call(int dispid, const QVariantList& args, QVariantList& results)
{
    // Emptied first, so a refused call leaves no values of an earlier one behind.
    results.clear();
    const TCDispatchEntry* entry = DispatchEntry(dispid);
    if (!entry)
        return TCCallStatus::UnknownMethod;
    // By-reference parameters count too: the caller passes a placeholder for each, as in the ''
    // that ends a GetCellText call.
    if (args.size() != entry->paramCount)
        return TCCallStatus::BadArgumentCount;
    // All arguments are converted before Run is reached, so a bad last argument cannot leave a
    // method half done.
    QVariantList converted;
    converted.reserve(args.size());
    for (int i = 0; i < args.size(); ++i) {
        QVariant out;
        if (!ConvertArgument(args.at(i), entry->params[size_t(i)].type, out))
            return TCCallStatus::TypeMismatch;
        converted.push_back(out);
    }
    // Kept because the method may write into converted or shorten it; a by-reference value missing
    // there is answered from this copy.
    const QVariantList given = converted;
    const QVariant result = Run(*entry, converted);
    // The result comes first, then the by-reference values in parameter order: GetCellText answers
    // 1 and then the text. An invalid result is replaced by the failure value, so the positions
    // hold.
    if (entry->result != TCVarType::None)
        results.push_back(result.isValid() ? result : FailureValue(*entry));
    // By-reference values go back: written ones as written, the others as they came.
    for (int i = 0; i < entry->paramCount; ++i)
        if (entry->params[size_t(i)].byRef)
            results.push_back(converted.size() > i ? converted.at(i) : given.at(i));
    return TCCallStatus::Ok;
}

namespace {

// The active view: the active child's, else (the program's window is hidden or not active, as
// when another program drives it) the child that was active last.
CZelView* ActiveView(CMainFrame& frame)
{
    if (CZelView* view = frame.GetActiveView())
        return view;
    QMdiSubWindow* last = frame.MdiArea()->currentSubWindow();
    if (!last) {
        // The activation history ends with the most recently activated window, hence the last
        // element.
        const QList<QMdiSubWindow*> windows = frame.MdiArea()->subWindowList(QMdiArea::ActivationHistoryOrder);
        last = windows.isEmpty() ? nullptr : windows.last();
    }
    auto* child = dynamic_cast<CChildFrame*>(last);
    return child ? dynamic_cast<CZelView*>(child->GetActiveView()) : nullptr;
}

} // namespace

CZelDoc* TC_IF::DocumentFromDocId(int32_t id)
{
    if (id == -1) {
        CMainFrame* frame = MainFrame();
        if (CZelView* view = frame ? ActiveView(*frame) : nullptr)
            return view->GetDocument();
        // Reached when there is no main frame or no view to ask.
        return GetActiveZelDoc();
    }
    // Zero and negative ids other than -1 name no document, and must not reach the unsigned cast.
    if (id <= 0)
        return nullptr;
    return FindOpenDocumentBySerial(uint32_t(id), false);
}


CZelView* TC_IF::ViewFromDocId(int32_t id)
{
    CMainFrame* frame = MainFrame();
    if (!frame)
        return nullptr;
    if (id == -1)
        return ActiveView(*frame);
    CZelDoc* doc = id > 0 ? FindOpenDocumentBySerial(uint32_t(id), false) : nullptr;
    CChildFrame* child = doc ? frame->FindChild(doc) : nullptr;
    // A given id leads to the pane at 0, 0 of the document's window, whereas -1 leads to the
    // active view.
    return child ? child->GetPane(0, 0) : nullptr;
}

// Null covers every reason for failure, from an unknown id to a missing window, so the methods
// need just one test.
TCZelOp* TC_IF::ZelOpFromDocId(int32_t id)
{
    CZelView* view = ViewFromDocId(id);
    return view ? view->GetZelOp() : nullptr;
}

void TC_IF::FireDocumentInit()
{
    // Events go to the connected object, not to the advise target; without a SetConnectPoint call
    // nothing is sent.
    if (TC_IF* c = State().connected; c && AutomationSignals().event)
        AutomationSignals().event(*c, 1, QStringLiteral("Document Init"));
}

void TC_IF::FireApplicationEnd()
{
    if (TC_IF* c = State().connected; c && AutomationSignals().event)
        AutomationSignals().event(*c, 2, QStringLiteral("Mireth End"));
}

namespace {

// Lowest byte first whatever the processor: 1048 is stored as the bytes 24, 4, 0, 0. The block
// must already reach offset + 4.
void PutU32(QByteArray& block, int offset, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        block[offset + i] = char((v >> (8 * i)) & 0xFF);
}

// At most 259 UTF-16 units and a terminator in a 520-byte field.
void PutPath(QByteArray& block, int offset, const QString& path)
{
    // 259 units fill 518 bytes; the last two of the field keep the block's zero fill and so end
    // the text. A longer path is cut.
    const int n = std::min<int>(int(path.size()), 259);
    for (int i = 0; i < n; ++i) {
        const char16_t u = path.at(i).unicode();
        block[offset + 2 * i] = char(u & 0xFF);
        block[offset + 2 * i + 1] = char(u >> 8);
    }
}

} // namespace

QByteArray TC_IF::ClosingNotice()
{
    // Eight bytes of header: the block's size, then the notice code.
    QByteArray block(8, '\0');
    PutU32(block, 0, 8);
    PutU32(block, 4, 1);
    return block;
}

QByteArray TC_IF::SavedAsNotice(const QString& previousPath, const QString& newPath)
{
    // The size is 8 bytes of header and two path fields of 520, so the second path starts at 528.
    QByteArray block(1048, '\0');
    PutU32(block, 0, 1048);
    PutU32(block, 4, 2);
    PutPath(block, 8, previousPath);
    PutPath(block, 528, newPath);
    return block;
}

void TC_IF::SendDataToClient(const QByteArray& block)
{
    TC_IF* target = State().adviseTarget;
    const TCAutomationSignals& s = AutomationSignals();
    // The code is read from bytes 4 and 5, so a block without a full header is dropped, as is one
    // that nobody can receive.
    if (!target || block.size() < 8 || !s.dataChange || !s.hasSink || !s.hasSink(*target))
        return;
    // Raised before sending, because the client may let go during the call; raising it afterwards
    // would undo that release.
    State().noticePending = true;
    s.dataChange(*target, block);
    // Just the low 16 bits of the code are compared. Codes other than 1 return at once.
    const uint32_t code = uint8_t(block[4]) | uint32_t(uint8_t(block[5])) << 8;
    if (code != 1)
        return;
    // The prompt keeps the event loop running, so the client's release can arrive meanwhile.
    for (int i = 0; i < 5 && State().noticePending; ++i)
        ShowResourceMessage(kWaitForClientsMessage, 0, fw::MB_OK);
}

std::vector<std::string> CheckDispatchWiring(std::span<const TCUnbuiltMethod> unbuilt, bool (*isBuilt)(int dispid))
{
    std::vector<std::string> problems;
    // One place more than there are entries, so a dispatch id, which starts at 1, is used directly
    // as the index.
    std::vector<const TCUnbuiltMethod*> listed(size_t(kDispatchEntryCount) + 1, nullptr);
    for (const TCUnbuiltMethod& m : unbuilt)
        if (m.dispid >= 1 && m.dispid <= kDispatchEntryCount)
            listed[size_t(m.dispid)] = &m;
    for (const TCDispatchEntry& e : DispatchEntries()) {
        const std::string name(e.name);
        const bool built = isBuilt(e.dispid);
        const TCUnbuiltMethod* m = listed[size_t(e.dispid)];
        if (!built && !m)
            problems.push_back(name + ": neither built nor listed as unbuilt");
        if (built && m)
            problems.push_back(name + ": built and listed as unbuilt");
        // This tests that a slot exists for the owner's name, not that a function has been put
        // into it.
        if (m && !AutomationFamilySlot(m->owner))
            problems.push_back(name + ": its owner " + std::string(m->owner) + " has no entry point");
    }
    return problems;
}

// Checks the program's real wiring; the other overload takes the list and the test as parameters,
// so it can also run on made-up ones.
std::vector<std::string> CheckDispatchWiring() { return CheckDispatchWiring(UnbuiltMethods(), &TC_IF::IsBuilt); }
