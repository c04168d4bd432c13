// The automation object: other programs drive the open documents through its dispatch methods
// (the table in dispatchtable.h), by name or by dispatch id, with the editing engine the user's
// commands use. One program-wide instance serves stateless callers and the program's own code;
// each client may have an object of its own, which connects the events and the notices. The
// methods report failure by their result only. User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <span>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include "automation/dispatchtable.h"

class CZelDoc;
class CZelView;
class TCZelOp;
class TC_IF;

// Outcome of a call by dispatch id.
enum class TCCallStatus { Ok, UnknownMethod, BadArgumentCount, TypeMismatch };

// A family of methods whose engine operations another subsystem builds: it answers the call
// (args converted to the table's types, by-reference values written back into them) and
// returns its result. Unset, the method answers its failure value.
using TCMethodFamily = std::function<QVariant(TC_IF& object, int dispid, QVariantList& args)>;

// The families' entry points, one slot each; their owners fill them.
struct TCAutomationFamilies {
    TCMethodFamily document;
    TCMethodFamily query;
    TCMethodFamily attribute;
    TCMethodFamily paragraph;
    TCMethodFamily caret;
    TCMethodFamily selection;
    TCMethodFamily frameplace;
    TCMethodFamily frameattr;
    TCMethodFamily caption;
    TCMethodFamily drawing;
    TCMethodFamily find;
    TCMethodFamily tablestruct;
    TCMethodFamily celltext;
    TCMethodFamily tablequery;
    TCMethodFamily cellformat;
    TCMethodFamily quicktable;
    TCMethodFamily headernote;
    TCMethodFamily approval;
    TCMethodFamily seal;
    TCMethodFamily extraction;
};
TCAutomationFamilies& AutomationFamilies();
// The slot of a family by its table name; null for a family built here.
TCMethodFamily* AutomationFamilySlot(std::string_view family);

// What does not hold in the dispatch wiring: an entry neither built here nor listed as unbuilt,
// one both built and listed, a listed one whose family has no slot. Empty when whole.
std::vector<std::string> CheckDispatchWiring(std::span<const TCUnbuiltMethod> unbuilt, bool (*isBuilt)(int dispid));
std::vector<std::string> CheckDispatchWiring();

// Where events and notices go: the D-Bus service installs these. Unset, nothing is sent.
struct TCAutomationSignals {
    std::function<void(TC_IF& object, int dispid, const QString& text)> event;
    std::function<void(TC_IF& object, const QByteArray& block)> dataChange;
    // A client of this object is still there to receive.
    std::function<bool(TC_IF& object)> hasSink;
    // A caller that something is kept for: the service forgets it when it leaves the bus.
    std::function<void(const QString& caller)> watchCaller;
    // A message for one client only (the closing of the document it asked about).
    std::function<void(const QString& caller, int message, int documentId)> clientMessage;
};
TCAutomationSignals& AutomationSignals();

class TC_IF {
public:
    // The program's own instance (no client; the program's code and stateless callers use it).
    static TC_IF& Program();

    TC_IF();
    ~TC_IF();
    TC_IF(const TC_IF&) = delete;
    TC_IF& operator=(const TC_IF&) = delete;

    // Converts a value to a table type; false when it cannot be (a type mismatch).
    static bool ConvertArgument(const QVariant& value, TCVarType type, QVariant& out);
    // Calls an entry with arguments of any convertible types. On Ok, results holds the result
    // (when the entry has one) followed by the by-reference values; on a mismatch nothing runs.
    TCCallStatus Call(int dispid, const QVariantList& args, QVariantList& results);
    // The failure value of an entry's result (invalid for entries without one).
    static QVariant FailureValue(const TCDispatchEntry& entry);

    // Whether an entry runs a behaviour built in this program: here, or by a family built here
    // (families.h) through its entry point.
    static bool IsBuilt(int dispid);

    // Document-id resolution.
    static CZelView* ViewFromDocId(int32_t id);
    static TCZelOp* ZelOpFromDocId(int32_t id);
    static CZelDoc* DocumentFromDocId(int32_t id);

    // Events and notices.
    static void FireDocumentInit();
    static void FireApplicationEnd();
    // Sends a notice block to the advise target; code 1 then waits with message 526 while the
    // notice is pending, at most five times.
    static void SendDataToClient(const QByteArray& block);
    // The blocks of notice 1 (closing) and 2 (saved under a chosen name).
    static QByteArray ClosingNotice();
    static QByteArray SavedAsNotice(const QString& previousPath, const QString& newPath);

    static TC_IF* AdviseTarget();
    static TC_IF* ConnectedObject();
    static TC_IF* RegisteredObject();
    static bool NoticePending();

    // SetConnectPoint: this object receives the events and is registered as the running
    // object; a later registration revokes the earlier one.
    bool SetConnectPoint();
    // The client let go of this object while its registration keeps it: nobody receives its
    // events and notices any more, and a closing notice waits for it no longer.
    void ClientLetGo();

    // The object's D-Bus identity (set by the service).
    QString m_path;
    QString m_owner;

    // ---- methods built here ----
    // No behaviour of their own.
    static QVariant Inert(int dispid, QVariantList& args);
    // Text input and editing.
    int32_t InsertChar(int32_t id, int16_t code);
    int32_t InsertExtChar(int32_t id, int32_t code, int16_t a, int16_t b);
    int32_t ReplaceString(int32_t id, const QString& text);
    int32_t InsertString(int32_t id, const QString& text);
    int32_t InsertPageBreak(int32_t id);
    int32_t InsertColumnBreak(int32_t id);
    int32_t DeleteChar(int32_t id);
    int32_t DeleteBackward(int32_t id);
    int32_t DeleteLine(int32_t id);
    int32_t DeletePrevWord(int32_t id);
    int32_t DeleteNextWord(int32_t id);
    int32_t ClearMarkText(int32_t id);
    int32_t ClearFrame(int32_t id);
    int32_t ClearCellText(int32_t id, int16_t, int16_t);
    int32_t SendViewCommand(int32_t id, int command);
    // DisableInput (true) and EnableInput (false): the document's own read-only flag.
    int32_t SetInputDisabled(int32_t id, bool disabled);
    int32_t VerticalInput(int32_t id);
    int32_t SetVerticalInput(int32_t id, int16_t code);
    int32_t TextMode(int32_t id);
    int32_t ArrowMode(int32_t id);
    int32_t DrawMode(int32_t id);
    int32_t HanEngMisConv(int32_t id);
    int16_t DisplayMessage(int32_t owner, const QString& text, const QString& caption, int16_t type);

    // The polygon points a script adds (page twips), shared by every document this object
    // drives; only InitPoly empties it.
    std::list<std::pair<int32_t, int32_t>> m_polyPoints;

private:
    struct ProgramTag {};
    explicit TC_IF(ProgramTag);
    QVariant Run(const TCDispatchEntry& entry, QVariantList& args);
};
