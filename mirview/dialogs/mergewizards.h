// The mail-merge and label-merge wizards: which form or label document, which data file and
// records, which output, and for labels the label layout and the first position. They fill the
// run's settings; the runs themselves are in fields/mergerun.*.
#pragma once

class CLabel;
class QWizard;
struct MergeRunInfo;

struct TCMailMergeWizardRecord {
    static constexpr int kTemplateId = 24550;
    MergeRunInfo* info = nullptr;
    // The active document holds a merge field (it may then be the form).
    bool activeHasMergeFields = false;
};

struct TCLabelMergeWizardRecord {
    static constexpr int kTemplateId = 24551;
    MergeRunInfo* info = nullptr;
    CLabel* label = nullptr;
    // Label positions of the first sheet left empty.
    int* start = nullptr;
    // The active document is a label sheet (it may then be the label document).
    bool activeIsLabelSheet = false;
};

// The wizards as windows, filling the record when finished (tests drive them so).
QWizard* CreateMailMergeWizard(TCMailMergeWizardRecord& r);
QWizard* CreateLabelMergeWizard(TCLabelMergeWizardRecord& r);
// Puts both wizards behind the dialog runner (start-up).
void RegisterMergeWizards();

class CZelView;
// View command 4625: the mail-merge wizard, then the run.
void OnMailMerge(CZelView& view);
// View command 4627: the label-merge wizard, then a label run or an empty template.
void OnLabelMerge(CZelView& view);
