// The records of the form fields' property dialogs (button 106, check box 9973, list 9974, text
// field 102), run through the dialog runner, with the list editing the list dialog does. The
// windows are in dialogs/formfielddialogs.cpp. User-interface thread only.
#pragma once

#include <QString>
#include <QStringList>

class CZelDoc;

// What every form field dialog edits: the name and the two script names, with the names of the
// document's scripts for the combo boxes.
struct TCFormFieldDlgBase {
    QString name;
    QString activateScript;   // second text
    QString deactivateScript; // third text
    QStringList scripts;      // the document's script list, in list order
};

struct TCButtonFieldDlg : TCFormFieldDlgBase {
    static constexpr int kTemplateId = 106;
    QString caption;
};

struct TCCheckFieldDlg : TCFormFieldDlgBase {
    static constexpr int kTemplateId = 9973;
    bool checked = true;
};

struct TCStringFieldDlg : TCFormFieldDlgBase {
    static constexpr int kTemplateId = 102;
    QString content; // shown empty when the result is the prompt
    QString prompt;
};

// The list dialog's items and its editing: add after the selection, replace, delete (selecting the
// item before), move up and down; OK refuses an empty list (message 9692).
struct TCListFieldDlg : TCFormFieldDlgBase {
    static constexpr int kTemplateId = 9974;
    static constexpr unsigned kIdsEmptyList = 9692;
    static constexpr int kMaxItemUnits = 1024;

    QStringList items;
    int selected = -1; // -1 none

    bool CanAdd(const QString& text) const { return !text.isEmpty(); }
    bool CanReplace(const QString& text) const { return !text.isEmpty() && selected >= 0; }
    void Add(const QString& text);
    void Replace(const QString& text);
    void Delete();
    void MoveUp();
    void MoveDown();
    // False (after the message) on an empty list.
    bool CanClose() const;
};

// The document's script names for the combo boxes.
QStringList ScriptNamesOf(CZelDoc* doc);
