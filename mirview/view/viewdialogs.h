// The records of the view's modal dialogs, run through the dialog runner by template id. The
// dialogs themselves belong to the formatting dialogs; until they register, the runner answers
// Cancel and the commands change nothing.
#pragma once

#include <cstdint>
#include <memory>

#include <QString>
#include <QStringList>

#include "doctools/attach.h"
#include "doctools/bookbind.h"

// The print-files dialog (view command 7013): the paths to print, in order.
struct TCPrintFilesRecord {
    static constexpr int kTemplate = 705;
    QStringList paths;
};

// The custom zoom (view command 4709): the options' custom zoom in percent.
struct TCSpinRecord {
    static constexpr int kTemplate = 430;
    int value = 0;
};

// The grid (view command 4740): shown, snapping, spacing in twips, the options' grid setting and
// lines (else dots). The dialog has no template number of its own: it runs under its command's.
struct TCGridRecord {
    static constexpr int kTemplate = 4740;
    uint8_t shown = 0;
    uint8_t snap = 0;
    int32_t spacing = 0;
    int32_t setting = 0;
    uint8_t lines = 0;
};

// The multi-page layout (view command 4714): pages across. Run under its command's number.
struct TCPagesAcrossRecord {
    static constexpr int kTemplate = 4714;
    int pages = 2;
};

// The book binding (view command 4011, dialog template 353): a working copy of the document's list
// of bound documents, with the document's path and title. OK replaces the document's list.
struct TCBookBindRecord {
    static constexpr int kTemplate = 353;
    TCBookBindArray list;
    QString path;
    QString title;
};

// The attachments (view command 4012, dialog template 535): a working copy of the attachment list,
// the document's title and whether it is read-only. OK on a writable document replaces the
// document's entries.
struct TCAttachRecord {
    static constexpr int kTemplate = 535;
    std::unique_ptr<TCAttachArray> list;
    QString title;
    bool readOnly = false;
};
