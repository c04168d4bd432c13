// Mail merge and label merge runs: a form document filled once per data record into a new
// document or onto the printer, label sheets filled label by label on a grid, and empty label
// templates made from a label definition. The wizards (dialogs/mergewizards.*) fill the run's
// settings; everything after them is here. User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QString>

#include "model/modeltypes.h"

class CLabel;
class CZelDoc;
class CZelView;

// The settings of one merge run, as the wizards leave them.
struct MergeRunInfo {
    static constexpr int kMaxRecords = 5000;
    enum Output : int32_t { kNewDocument = 0, kPrint = 1, kLabelTemplate = 2 };

    QString formPath;      // the form (mail merge) or label document (label merge)
    QString dataPath;      // the data file
    int32_t valueA = 0;    // kept, not read (4 from automation)
    int32_t valueB = 0;    // kept, not read
    int32_t count = 0;     // records to merge
    std::vector<uint16_t> records = std::vector<uint16_t>(kMaxRecords); // record numbers from 1, in order
    int32_t output = kNewDocument;
    int32_t valueC = 0;    // kept, not read
    int32_t labelOrder = 0; // 0 every copy of a record together, 1 the records in turn
    int32_t copies = 1;    // labels per record
    int32_t useActive = 0; // 1: the active document is the form
    int32_t deleteData = 0; // nonzero: remove the data file at the end (only a wizard's own copy)

    // Back to a fresh block: empty texts, zeros, one copy, the record list cleared.
    void Reset();
    // How many leading entries of the record list are usable: up to the count (at most
    // kMaxRecords), ending at the first 0.
    int ListedRecords() const;
};

// The run that is going on (fresh outside a run). The merge fields read the data path and the
// current record from MergeState(), which follows it.
const MergeRunInfo& CurrentMergeRun();

// A file a wizard wrote for one run (a data copy); only such files are removed by a run that asks
// for its data file to go. Forgotten once removed.
void NoteMergeTemporaryFile(const QString& path);
bool IsMergeTemporaryFile(const QString& path);

// True while a run works on documents: idle work waits.
bool MergeRunPausesIdleWork();

// Whether any field whose start mark stands in the document's text is a merge field.
bool HasMergeFields(CZelDoc* doc);

// What a run needs of the program beyond the documents; tests and the automation entry points
// change these, the view commands leave them.
struct MergeRunHooks {
    // Shows a message; the answer (IDOK / IDCANCEL) for the OK/Cancel question 9026.
    std::function<int(const QString& text, unsigned type)> message;
};
MergeRunHooks& MergeHooks();

// A mail merge after a finished wizard (or from automation): the form is the active document or
// opened from info.formPath. True when records were merged (a print run counts as merged).
// The new document of an output-0 run goes to *made when given.
bool RunMailMerge(const MergeRunInfo& info, CZelDoc* active, CZelDoc** made = nullptr);

// The label grid placement of one label: label number m (from 1) shifted by the start
// position; the page (from 1) and the rectangle in twips.
struct LabelPlace {
    int page = 1;
    int column = 1;
    int row = 1;
    TRect rect; // twips
};
LabelPlace PlaceLabel(const CLabel& label, int labelNumber, int start);
// Inches to the 1/300-inch grid, rounded half up; and 1/300 inch to twips.
int32_t LabelDots(float inches);
int32_t DotsToTwips(int32_t dots);

// A label merge: 1 when labels were made, 0 otherwise. The label definition takes the label
// document's. The new document goes to *made when given.
int RunLabelMerge(const MergeRunInfo& info, CLabel& label, int start, CZelDoc* active, CZelDoc** made = nullptr);

// An empty label template of one label's size with two merge fields; 1 when made. A non-empty
// path must not name an existing file.
int MakeLabelTemplate(const CLabel& label, const QString& path, const QString& first, const QString& second,
                      CZelDoc** made = nullptr);

// A label template from the label catalogue's section and key.
bool DesignLabelFromCatalog(const QString& path, const QString& section, const QString& key, const QString& first,
                            const QString& second);

// The automation forms: records 1 to count in order, no wizard, the data file kept.
bool AutomationMailMerge(const QString& formPath, const QString& dataPath, bool print, int count);
bool AutomationLabelMerge(const QString& labelPath, const QString& dataPath, bool sameRecordTogether, int copies,
                          int count, int firstPosition);


// A title for a new document: the string itself, or the string and 1, 2, ... while an open
// document has that path.
QString FreeMergeTitle(int stringId);
