// Test support for the drawing objects' view tests: a document of one page that its operation
// object shows at 96 dpi and 100 %, with the document services installed.
#pragma once

#include "app/services.h"
#include "editing/zelop.h"
#include "layout/navigation_testdoc.h"

struct TCViewPage {
    TCViewPage()
    {
        InstallDocumentServices();
        page = t.AddPage();
        op->m_resolutionX = op->m_resolutionY = 96;
        op->m_zoom = 100;
        op->PlacePages(t.doc.GetBodyPages(), 1);
    }
    TestDoc t;
    TCZelOp* op = t.doc.GetZelOp();
    TCPage* page = nullptr;
};
