// Scanning through SANE: the scanner object that CImgFX::InitScanner, SelectScanner and
// TerminateScanner work with, and the "Scanner notify" event that carries each scanned page to
// the window that asked for it.
//
// The scanner object uses the SANE library (loaded by its system name and initialised once for
// the process, the first time a scanner manager opens), keeps the chosen device and its open
// handle, and follows the acquisition's states: manager closed, manager open, source open, source
// enabled (scanning). Settings that a device's own
// dialog would ask for (mode, resolution, scan area, feeder) are options set on the object
// beforehand, by their SANE names; they are applied, in the order given, when a scan starts.
// Every member runs on the user-interface thread.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <QEvent>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "framework/globalmem.h"

class QObject;

// The event type registered under the name "Scanner notify" (one per process).
__attribute__((visibility("default"))) QEvent::Type ScannerNotifyEventType();

// Sent (not posted) to the window for each page: the new DIB of the page, or none when the
// transfer was cancelled or failed. The receiver takes the DIB with TakeDib(); a DIB nobody
// took is freed when the event ends.
class __attribute__((visibility("default"))) ScannerNotifyEvent : public QEvent {
public:
    explicit ScannerNotifyEvent(HGLOBALMEM dib);
    ~ScannerNotifyEvent() override;
    HGLOBALMEM Dib() const { return m_dib; }
    HGLOBALMEM TakeDib()
    {
        HGLOBALMEM d = m_dib;
        m_dib = nullptr;
        return d;
    }

private:
    HGLOBALMEM m_dib;
};

// Chooses a source among the devices' names (default: the index to preselect); the chosen index,
// or −1 when the user cancels. The default chooser shows a list dialog when the program has
// widgets and takes the default otherwise.
using ScannerChooser = std::function<int(const QStringList& names, int defaultIndex)>;
__attribute__((visibility("default"))) ScannerChooser SetScannerChooser(ScannerChooser chooser);

struct SaneApi;

class __attribute__((visibility("default"))) CTwainScanner {
public:
    CTwainScanner();
    virtual ~CTwainScanner();
    CTwainScanner(const CTwainScanner&) = delete;
    CTwainScanner& operator=(const CTwainScanner&) = delete;

    // A device option applied when the next scan starts (a later value of the same name
    // replaces the earlier one; the order of first setting is kept).
    void SetOption(const QString& name, const QVariant& value);
    void ClearOptions() { m_options.clear(); }
    // The device used: the chosen one, or the first the library lists when none is chosen.
    QString SourceName() const { return m_source; }
    void SetSourceName(const QString& name) { m_source = name; }

    bool ManagerOpen() const { return m_api != nullptr; }
    bool SourceOpen() const { return m_handle != nullptr; }
    bool SourceEnabled() const { return m_enabled; }
    int AcquisitionState() const { return m_state; }

    // The steps the engine's members are made of.
    void Setup(QObject* window);
    bool OpenManager();
    bool OpenSource();
    bool ApplyOptions();
    // Disable, close the source, close the manager, each only when the one before succeeded.
    void ShutDown();
    // Scans pages until the device has none left, sending each to the window.
    void Acquire();
    std::vector<QString> Devices();

private:
    bool DisableSource();
    bool CloseSource();
    bool CloseManager();
    // One page; false when the scan ended (the source is shut down when nothing is pending).
    bool TransferImage();
    void Notify(HGLOBALMEM dib);
    bool FeederSelected() const;

    QObject* m_window = nullptr;
    SaneApi* m_api = nullptr;
    void* m_handle = nullptr;
    bool m_enabled = false;
    bool m_started = false; // the next sheet of a feeder is already started
    int m_state = 0;
    int m_transferMechanism = 0;
    QString m_source;
    std::vector<std::pair<QString, QVariant>> m_options;

    friend class CImgFX;
};
