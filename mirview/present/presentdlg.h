// The presentation settings dialog (template 627): a page selector, the monitor choice, the show,
// rehearsal, export and save-defaults buttons over four tabs: show options (635), background
// (654), transition and sound (631) and item effects (633). The pages edit the document's live
// settings, so Cancel keeps what was changed; only OK stores the monitor and marks the document
// modified. Controls carry their ids as object names. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include <QStringList>
#include <QWidget>

#include "framework/ui/propertysheet.h"

class CEffectPreview;
class CPresentObj;
class CPresentPage;
class CZelCtrl;
class CZelView;
class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QSpinBox;
class QRadioButton;
class TCFrame;
class CZelDoc;

// What the dialog runner hands the settings dialog: in the view and the first tab, in and out the
// monitor index.
struct TCPresentSettingsRecord {
    static constexpr int kTemplateId = 627;
    CZelView* view = nullptr;
    int initialTab = 0;
    int monitorIndex = 0;
};

// Runs the settings dialog for the view, opened on the tab (0 to 3); the dialog's result. The
// view returns to the page it showed before; OK stores the monitor and marks the document modified.
int ShowPresentationDialog(CZelView* view, int initialTab);
// Registers the presentation dialogs with the dialog runner (start-up).
void RegisterPresentationDialogs();

class CPresentSettingsDlg;

// The base of the four pages.
class CPresentDlgPage : public QWidget {
public:
    CPresentDlgPage(CPresentSettingsDlg* dialog, int templateId);
    virtual void SetPage(int index) { m_current = index; }
    virtual void Cleanup() = 0;
    CPresentPage* GetPageInfo() const;
    int CurrentPage() const { return m_current; }

protected:
    CPresentSettingsDlg* m_dialog;
    CZelView* m_view;
    CPresentObj* m_obj;
    const std::vector<CPresentPage*>& m_pageInfos;
    int m_current = -1;
};

class CPresentShowPage : public CPresentDlgPage {
public:
    explicit CPresentShowPage(CPresentSettingsDlg* dialog);
    void Cleanup() override {}
    // The two inversion boxes' click handler.
    void OnInvertClicked(bool black);
    void OnFromPicked(uint32_t colour);
    void OnToPicked(uint32_t colour);
    void OnPairSelected(int row);

private:
    void AddPairItem(int index);
    void SetFlag(uint32_t bit, bool on);

    QComboBox* m_pointer = nullptr;
    QComboBox* m_pen = nullptr;
    QCheckBox* m_invertBlack = nullptr;
    QCheckBox* m_invertAll = nullptr;
    CZelCtrl* m_from = nullptr;
    CZelCtrl* m_to = nullptr;
    QListWidget* m_pairs = nullptr;
    QPushButton* m_pairButtons[2] = {};
};

// Sound lists shared by the transition and item pages: entry 0 is "no sound", then file names of
// the user's sound folder and any other paths.
int ListSoundFiles(QStringList& list);
int FindSoundInList(const QString& name, const QStringList& list);
QString SoundDisplayName(const QString& path);
int BrowseSoundFile(QComboBox* combo, QStringList& list, QWidget* parent);
// Plays a stored sound's bytes; stops every sound first.
void PlayStoredSound(const std::vector<uint8_t>* data);
void StopAllSounds();

// Whether a picture path names the background folder's file `full`: the same path in any letter
// case, or a path into the older shared clip-art folder whose one-digit file name is the folder's
// two-digit one (BACK1.WMF for BACK01.WMF).
bool SameBackgroundPicture(const QString& path, const QString& full, const QString& folder);

class CPresentTransitionPage : public CPresentDlgPage {
public:
    // Transition names: string kTransitionNames + n.
    static constexpr int kTransitionNames = 23100, kTransitionCount = 60;
    explicit CPresentTransitionPage(CPresentSettingsDlg* dialog);
    void SetPage(int index) override;
    void Cleanup() override;
    void RefreshDelay();
    void ShowSettings();
    CEffectPreview* Preview() const { return m_preview; }

private:
    int& EditedTransition() const;
    int& EditedDelay() const;
    void OnSoundChanged(int index);
    void OnApplyToAll();

    QComboBox* m_transition = nullptr;
    QCheckBox* m_sameTransition = nullptr;
    QSpinBox* m_delay = nullptr;
    QCheckBox* m_sameDelay = nullptr;
    QComboBox* m_sound = nullptr;
    QPushButton* m_applyAll = nullptr;
    QStringList m_soundPaths;
    CEffectPreview* m_preview = nullptr;
};

class CPresentSettingsDlg : public fw::ui::CFPropertySheet {
public:
    explicit CPresentSettingsDlg(TCPresentSettingsRecord& record, QWidget* parent = nullptr);
    ~CPresentSettingsDlg() override;

    CZelView* View() const { return m_view; }
    CPresentObj* Obj() const { return m_obj; }
    const std::vector<CPresentPage*>& PageInfos() const { return m_pageInfos; }
    CPresentDlgPage* Page(int tab) const { return tab >= 0 && tab < int(m_pages.size()) ? m_pages[size_t(tab)] : nullptr; }
    // Shows page `number` (1-based) in every tab and in the view; nothing outside the range.
    void SetPage(int number);
    int CurrentIndex() const { return m_index; }
    // Every page shows its settings again.
    void RefreshPages();
    void SaveAsDefault();
    void Cleanup();
    void done(int result) override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void FillMonitors();

    TCPresentSettingsRecord& m_record;
    CZelView* m_view;
    CPresentObj* m_obj = nullptr;
    std::vector<CPresentPage*> m_pageInfos;
    std::vector<CPresentDlgPage*> m_pages;
    QSpinBox* m_spin = nullptr;
    QComboBox* m_monitors = nullptr;
    int m_index = -1;
};
