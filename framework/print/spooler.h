// The spooler: print destinations, their state and their jobs, through libcups. The server is
// libcups' own choice (CUPS_SERVER, the client configuration, or the local scheduler), so a test
// can point the program at a private scheduler. Any thread; each call opens its own connection.
#pragma once

#include <vector>

#include <QString>
#include <QStringList>

namespace fw::print {

struct Destination {
    QString name;
    QString info;        // the queue's description
    QString location;
    QString makeModel;   // the driver
    QString deviceUri;   // the port
    bool isDefault = false;
    bool paused = false; // printer-state 5 (stopped)
    bool accepting = true;
};

// Margins and size of a destination's default medium, in points.
struct Media {
    double width = 0, height = 0;
    double left = 0, top = 0, right = 0, bottom = 0;
};

// Every destination the scheduler knows, the default one marked.
std::vector<Destination> ListDestinations();
// The destination of that exact name (not a path, not a URI); false when there is none.
bool FindDestination(const QString& name, Destination* out = nullptr);
QString DefaultDestinationName();
// Jobs of the destination not finished yet (pending, held, processing, stopped).
int ActiveJobCount(const QString& name);
// The default medium of a destination; false when the scheduler cannot say.
bool DestinationMedia(const QString& name, Media* out);

// The job options a destination offers, as IPP keywords (an attribute the destination does not
// report leaves its list empty), and its defaults (the user's own defaults first).
struct Capabilities {
    QStringList colorModes;    // print-color-mode: "color", "monochrome", ...
    QStringList sides;         // "one-sided", "two-sided-long-edge", "two-sided-short-edge"
    QStringList mediaSources;  // "auto", "main", "manual", "tray-1", ...
    QString colorModeDefault;
    QString sidesDefault;
    QString mediaSourceDefault;
};
// False when there is no such destination or the scheduler cannot say.
bool DestinationCapabilities(const QString& name, Capabilities* out);

// Standard job template options; an empty keyword leaves the destination's default.
struct JobOptions {
    int copies = 1;
    bool collate = false;
    bool landscape = false;
    QString colorMode;   // print-color-mode
    QString sides;       // sides
    QString mediaSource; // media-source
};

// A new job on the destination: its id (> 0), or 0 on failure.
int CreateJob(const QString& name, const QString& title, const JobOptions& options);
// Sends a PDF file as the job's only document and closes the job; false on failure.
bool SendPdf(const QString& name, int jobId, const QString& pdfPath, const QString& title);
bool CancelJob(const QString& name, int jobId);

} // namespace fw::print
