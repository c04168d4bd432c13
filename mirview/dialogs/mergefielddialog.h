// The merge-field dialog's window (template 563): an editable list of data field names and the
// insert button, which is enabled while a name is typed or chosen.
#pragma once

struct TCMergeFieldDlg;
class QDialog;

// Builds the window over the record (OK copies the name back); the caller runs it.
QDialog* CreateMergeFieldDialog(TCMergeFieldDlg& record);
// Registers the dialog with the dialog runner (start-up).
void RegisterMergeFieldDialog();
