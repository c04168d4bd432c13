// What a document tells the programs that drive this one and the macro recorder: a new
// document was made, a document was opened (after it is loaded and unmodified), a document was
// saved under a name chosen in the save dialog. Filled by the automation subsystem at start-up;
// unset, nothing is told. User-interface thread only.
#pragma once

#include <functional>

#include <QString>

class CZelDoc;

struct TCDocNotices {
    std::function<void(CZelDoc&)> documentCreated;
    std::function<void(CZelDoc&, const QString& path)> documentOpened;
    // The previous path, or the title when the document had none; the format code.
    std::function<void(CZelDoc&, const QString& previous, const QString& path, int format)> savedUnderChosenName;
};

TCDocNotices& DocNotices();
