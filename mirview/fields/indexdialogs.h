// The records of the index entry dialog (template 377), the index dialog (548) and the contents
// dialog (426), run through the dialog runner, with what their previews compute. The windows are
// in dialogs/indexdialogs.cpp. User-interface thread only.
#pragma once

#include <QString>
#include <QStringList>

class CZelDoc;
class TCFieldArray;
class TCViewInterface;

// Sample strings of the leader styles 0 to 10 (one repetition; the samples draw it 20 times).
QString LeaderSample(int style);

struct TCIndexEntryDlg {
    static constexpr int kTemplateId = 377;
    // The entry list dialog that button 10001 opens.
    static constexpr int kListTemplateId = 438;
    TCFieldArray* fields = nullptr; // the document's, for the entry list
    TCViewInterface* view = nullptr;
    QString main;
    QString sub;
    QString cross;
    // What static 201 shows for the three texts.
    static QString Preview(const QString& main, const QString& sub, const QString& cross);
};

struct TCIndexDlg {
    static constexpr int kTemplateId = 548;
    CZelDoc* doc = nullptr;
    int tab = 0;
    int leader = -1;
    int group = 0;
};

struct TCTocDlg {
    static constexpr int kTemplateId = 426;
    CZelDoc* doc = nullptr;
    int openMode = 0;    // 0 outline, 1 captions
    int lockedMode = -1; // -1 none, 0 only outline, 1 only captions
    QStringList captionKinds; // the names of the document's caption settings, in table order
    int pageNumbers = 1;
    int tab = 1;
    int leader = -1;
    int levels = 3;
    int captionKind = -1; // index into captionKinds
};
