/*
 * Connects the service slots for print preview to the document's preview flag and the view's
 * toggle, then registers the print and note sheets.
 */
#include "view/viewprintinstall.h"

#include "dialogs/notesheets.h"
#include "dialogs/printsheet.h"
#include "docfile/zeldoc.h"
#include "view/viewhosts.h"
#include "view/zelview.h"

void InstallPrintServices()
{
    ViewServices().inPrintPreview = [](const CZelDoc& doc) { return doc.m_inViewPreview != 0; };
    ViewServices().closePrintPreview = [](CZelView& view) { view.TogglePrintPreview(true); };
    RegisterPrintSheet();
    RegisterNoteSheets();
}
