// The application shell's own roads for files that come from outside the process or outlive it
// (availability, recent files, the running instance, recovery): installed into the application's
// service slots at start-up, and the exit's work for their workers.
#pragma once

#include <cstdint>

#include <QString>

class CZelDoc;

// Fills the CZelApp slots of these roads (InstallDocumentServices calls it).
void InstallShellRoadServices();
// The document-state slot: the process-state record, then what the availability bookkeeping
// follows (the document going, a save that replaced its file).
void RecordDocumentStateAndLocks(const CZelDoc& doc, int kind, uint32_t value, const QString& text);
// The exit: every release watcher stopped and joined, every background save waited for.
void StopShellWorkers();
