// Fills the slots through which the view and the shell reach printing: whether a document is in
// print preview, and leaving it.
#pragma once

void InstallPrintServices();
