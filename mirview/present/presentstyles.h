// Presentation templates: the layout styles (template dialog 665, inserted as pages by command
// 4611) and the presentation wizard (682, opened as new documents by command 4610). Each template
// file (".frm", a document of our own format) is described by the kind and relative place of the
// frames of its pages; descriptions are cached per user and rebuilt only for templates that are
// new or changed. User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include <QString>

class CZelDoc;
class TCFrame;
class QDialog;
class QPainter;
class QRect;

// One frame: its kind and rectangle in 1/10000 of the page's paper width (x) and height (y).
struct TCLayoutEntry {
    uint32_t kind = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct TCPresentPageLayout {
    uint32_t paperWidth = 0, paperHeight = 0;
    std::vector<TCLayoutEntry> entries;
};

// A template: its full path, last-write time (100 ns since 1601, as two halves) and pages (a
// style describes page 1 only).
struct TCPresentDescription {
    QString path;
    uint32_t timeLow = 0, timeHigh = 0;
    std::vector<TCPresentPageLayout> pages;
};

enum class PresentTemplateKind { Style = 0, Wizard = 1 };

// 1, 2, 3, 4, 7, 8 or 10: the placeholder a text box's first field names.
int GetPlaceholderKind(CZelDoc* doc, TCFrame* frame);
// Fills the entry's rectangle relative to the page size and answers the frame's kind.
int ClassifyLayoutFrame(TCLayoutEntry& entry, CZelDoc* doc, TCFrame* frame, int pageWidth, int pageHeight);
// The description of an opened template; false when it has no pages.
bool BuildPresentDescription(PresentTemplateKind kind, CZelDoc& doc, TCPresentDescription& out);

// The cache file's bytes, and their reading: false for a foreign or damaged cache (the
// descriptions are then empty). Names holding a folder or ".." are refused as damage.
std::vector<uint8_t> WritePresentCache(PresentTemplateKind kind, const std::vector<TCPresentDescription>& descriptions);
bool ReadPresentCache(PresentTemplateKind kind, std::span<const uint8_t> bytes, const QString& folder,
                      std::vector<TCPresentDescription>& out);

// The template folder and cache file of a kind.
QString PresentTemplateFolder(PresentTemplateKind kind);
QString PresentCachePath(PresentTemplateKind kind);

// Opens a template unseen and gives the document (null when it does not open); closes it again.
struct TCTemplateOpener {
    std::function<CZelDoc*(const QString& path)> open;
    std::function<void(CZelDoc*)> close;
};
// The program's: through the document template, without a window.
TCTemplateOpener ProgramTemplateOpener();
// Test support: how many templates the descriptions were built from since the program began.
int& PresentTemplatesOpened();

// Loads the cache, scans the folder and rebuilds the descriptions of new or changed templates;
// the cache is written again when anything changed.
std::vector<TCPresentDescription> LoadPresentDescriptions(PresentTemplateKind kind, const TCTemplateOpener& opener);

// The template's display name: its file name cut at the first dot, looked up in the language
// table of the kind for the interface language.
void GetTemplateDisplayName(PresentTemplateKind kind, QString& name);

// Draws a page layout as a schematic picture into the rectangle.
void DrawPageLayout(QPainter& p, const QRect& rect, const TCPresentPageLayout& layout, bool selected);

// Records of the two dialogs: the descriptions (loaded by the dialog) and the chosen index.
struct TCPresentStyleRecord {
    static constexpr int kTemplateId = 665;
    std::vector<TCPresentDescription> descriptions;
    int result = -1;
};
struct TCPresentWizardRecord {
    static constexpr int kTemplateId = 682;
    std::vector<TCPresentDescription> descriptions;
    int result = -1;
};
// The two dialogs (they load their descriptions as they are made); the caller owns them.
QDialog* CreatePresentStyleDialog(TCPresentStyleRecord& record);
QDialog* CreatePresentWizardDialog(TCPresentWizardRecord& record);
void RegisterPresentTemplateDialogs();
