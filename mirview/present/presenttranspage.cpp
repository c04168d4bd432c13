// The transition and sound page of the settings dialog (template 631) and the sound lists it
// shares with the item page.
#include "present/presentdlg.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

#include "app/filedialog.h"
#include "framework/prompt.h"
#include "framework/sound/sound.h"
#include "framework/strings.h"
#include "pathstore.h"
#include "present/effectpreview.h"
#include "present/metafileresource.h"
#include "present/presentobj.h"
#include "present/presentpage.h"
#include "present/presentwidgets.h"

namespace {

// This string's text is entry 0 of the sound lists, and FindSoundInList maps it back to 0, so
// index 0 means no sound wherever an index into such a list is used.
constexpr int kNoSound = 500;
constexpr int kSoundFilter = 441;
constexpr int kApplyAllQuestion = 9598;
constexpr int kTransitionLabel = 23189, kSameTransitionText = 23190, kDelayLabel = 23191, kSameDelayText = 23192,
              kSoundLabel = 23193, kBrowseText = 23194, kApplyAllText = 23195;
constexpr int kSampleMetafile = 921;

using presentui::Buddy;
using presentui::Named;
using presentui::Text;

// List entries may be bare file names or full paths; comparing their full paths lets both forms of
// one file match.
QString SoundPath(const QString& entry) { return CPresentObj::SoundFullPath(entry); }

} // namespace

// The play (a triangle) and stop (a square) buttons.
QPushButton* MakeSoundButton(bool play, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    QPixmap glyph(12, 12);
    // A new pixmap has undefined content, so it is cleared before the glyph is drawn.
    glyph.fill(Qt::transparent);
    QPainter p(&glyph);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    if (play) {
        const QPointF tri[] = {{1, 0}, {12, 6}, {1, 12}};
        p.drawPolygon(tri, 3);
    } else {
        p.drawRect(1, 1, 10, 10);
    }
    button->setIcon(QIcon(glyph));
    button->setToolTip(fw::LoadResourceString(play ? 23216 : 23217));
    button->setFixedSize(28, 24);
    return button;
}

// Replaces the list by the no-sound text and the wave files of the sound folder, sorted by name,
// and returns its size, which is at least 1 even for an empty or absent folder.
int ListSoundFiles(QStringList& list)
{
    list.clear();
    list.append(Text(kNoSound));
    // The folder is searched by its path; the working folder stays as it is.
    const QDir folder(TRegGetSoundPath(1));
    for (const QString& name : folder.entryList({QStringLiteral("*.wav"), QStringLiteral("*.WAV")}, QDir::Files, QDir::Name))
        if (!list.contains(name))
            list.append(name);
    return int(list.size());
}

// Returns 0 for the no-sound text and -1 for an empty or unlisted name; as a combo box index, -1
// shows no choice. Other names are compared by full path without regard to case, so "Bell.wav"
// finds an entry holding that file's whole path.
int FindSoundInList(const QString& name, const QStringList& list)
{
    if (name.isEmpty())
        return -1;
    if (name == Text(kNoSound))
        return 0;
    for (qsizetype i = 1; i < list.size(); ++i)
        if (SoundPath(list[i]).compare(SoundPath(name), Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Lowers the case, cuts at ".wav" and drops the folders, with either kind of slash:
// "C:\Media\Bell.WAV" becomes "bell". Without a slash the search gives -1, and the name is taken
// from position 0.
QString SoundDisplayName(const QString& path)
{
    QString name = path.toLower();
    if (const int cut = int(name.indexOf(QStringLiteral(".wav"))); cut >= 0)
        name.truncate(cut);
    const int slash = int(std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))));
    return name.mid(slash + 1);
}

// The combo box and the list must stay index for index the same, so a new file is appended to both
// and a listed one is just selected. Selecting by code does not raise the combo box's activated
// signal; the caller has to act on the new choice itself when the result is IDOK.
int BrowseSoundFile(QComboBox* combo, QStringList& list, QWidget* parent)
{
    CFileDialogEx open(true, QStringLiteral("*.wav"), {}, 0, Text(kSoundFilter), parent);
    const int result = open.DoModal();
    if (result != fw::IDOK || open.GetPathName().isEmpty())
        return result;
    const QString path = open.GetPathName();
    for (qsizetype i = 1; i < list.size(); ++i)
        if (SoundPath(list[i]).compare(path, Qt::CaseInsensitive) == 0) {
            combo->setCurrentIndex(int(i));
            return result;
        }
    list.append(path);
    combo->addItem(SoundDisplayName(path));
    combo->setCurrentIndex(combo->count() - 1);
    return result;
}

void StopAllSounds() { fw::PlaySound(nullptr, fw::SND_PURGE); }

void PlayStoredSound(const std::vector<uint8_t>* data)
{
    // Stopping comes before the checks, so asking for a page without sound data also silences what
    // is playing.
    StopAllSounds();
    if (!data || fw::WaveOutDeviceCount() == 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    fw::PlaySound(data, fw::SND_MEMORY | fw::SND_ASYNC);
    QApplication::restoreOverrideCursor();
}

// ---- the page ----

CPresentTransitionPage::CPresentTransitionPage(CPresentSettingsDlg* dialog) : CPresentDlgPage(dialog, 631)
{
    // Controls are made and filled first and the signals connected last, so none of the set-up
    // reaches the handlers.
    auto* grid = new QGridLayout(this);
    m_transition = Named(new QComboBox(this), 4684);
    // An item's index is the transition's number; the handlers store it unchanged.
    for (int n = 0; n < kTransitionCount; ++n)
        m_transition->addItem(Text(kTransitionNames + n));
    m_transition->view()->setMinimumWidth(200);
    m_sameTransition = Named(new QCheckBox(Text(kSameTransitionText), this), 1442);
    m_delay = Named(new QSpinBox(this), 1372);
    // The field takes any number; a change clamps it to 1..100.
    m_delay->setRange(0, 9999);
    m_sameDelay = Named(new QCheckBox(Text(kSameDelayText), this), 1441);
    m_sound = Named(new QComboBox(this), 1369);
    auto* browse = Named(new QPushButton(Text(kBrowseText), this), 1367);
    m_applyAll = Named(new QPushButton(Text(kApplyAllText), this), 1451);
    auto* play = Named(MakeSoundButton(true, this), 1440);
    auto* stop = Named(MakeSoundButton(false, this), 1443);
    auto* placeholder = Named(new QWidget(this), 11410);
    placeholder->setMinimumSize(160, 120);

    grid->addWidget(Buddy(Text(kTransitionLabel), m_transition, this), 0, 0);
    grid->addWidget(m_transition, 0, 1, 1, 3);
    grid->addWidget(m_sameTransition, 1, 1, 1, 3);
    grid->addWidget(placeholder, 0, 4, 4, 1);
    grid->addWidget(Buddy(Text(kDelayLabel), m_delay, this), 2, 0);
    grid->addWidget(m_delay, 2, 1);
    grid->addWidget(m_sameDelay, 2, 2, 1, 2);
    grid->addWidget(Buddy(Text(kSoundLabel), m_sound, this), 4, 0);
    grid->addWidget(m_sound, 4, 1, 1, 2);
    grid->addWidget(browse, 4, 3);
    grid->addWidget(play, 5, 1);
    grid->addWidget(stop, 5, 2);
    grid->addWidget(m_applyAll, 5, 3, 1, 2);

    // Names kept in the presentation are merged in before the combo box is filled, so both have
    // the same order. The first entry is shown as it is, because SoundDisplayName would put the
    // no-sound text in lower case.
    ListSoundFiles(m_soundPaths);
    m_obj->MergeSoundNames(m_soundPaths);
    for (const QString& entry : m_soundPaths)
        m_sound->addItem(m_sound->count() == 0 ? entry : SoundDisplayName(entry));

    // The preview over the placeholder, playing on the satellite's sample metafile.
    placeholder->resize(placeholder->minimumSize());
    m_preview = CreateEffectPreview(placeholder, placeholder->rect().adjusted(5, 5, -5, -5), 6505,
                                    LoadMetafileResource(kSampleMetafile));

    // activated is raised by the user's choice and not by setCurrentIndex, so ShowSettings can
    // select an item without writing it back.
    connect(m_transition, &QComboBox::activated, this, [this](int n) {
        EditedTransition() = n;
        PlayEffectPreview(m_preview, n);
    });
    // The flag changes first, since it decides where EditedTransition points: switched on, the
    // shown transition goes to the common value; switched off, to the page. An index of -1 is no
    // transition and is not stored.
    connect(m_sameTransition, &QCheckBox::clicked, this, [this](bool on) {
        m_obj->m_flags = on ? m_obj->m_flags | CPresentObj::kSameTransition : m_obj->m_flags & ~CPresentObj::kSameTransition;
        if (m_transition->currentIndex() >= 0)
            EditedTransition() = m_transition->currentIndex();
    });
    // valueChanged is raised by setValue too. Entering 250 sets 100, which calls this handler
    // again; the inner call stores 100 and the outer one returns.
    connect(m_delay, &QSpinBox::valueChanged, this, [this](int value) {
        const int clamped = std::clamp(value, 1, 100);
        if (clamped != value) {
            m_delay->setValue(clamped);
            return;
        }
        if (GetPageInfo())
            EditedDelay() = clamped;
    });
    // As with the transition, the flag is set first, so the delay lands in the common value or in
    // the page's.
    connect(m_sameDelay, &QCheckBox::clicked, this, [this](bool on) {
        m_obj->m_flags = on ? m_obj->m_flags | CPresentObj::kSamePageDelay : m_obj->m_flags & ~CPresentObj::kSamePageDelay;
        if (GetPageInfo())
            EditedDelay() = std::clamp(m_delay->value(), 1, 100);
    });
    connect(m_sound, &QComboBox::activated, this, [this](int i) { OnSoundChanged(i); });
    // A file chosen by browsing does not raise activated, so the sound is stored by a direct call.
    connect(browse, &QPushButton::clicked, this, [this] {
        if (BrowseSoundFile(m_sound, m_soundPaths, this) == fw::IDOK)
            OnSoundChanged(m_sound->currentIndex());
    });
    connect(m_applyAll, &QPushButton::clicked, this, [this] { OnApplyToAll(); });
    // Plays the data stored for the page's sound id, not the file named in the combo box.
    connect(play, &QPushButton::clicked, this, [this] {
        if (const CPresentPage* page = GetPageInfo())
            PlayStoredSound(m_obj->m_sounds.GetData(uint32_t(page->m_soundId)));
    });
    connect(stop, &QPushButton::clicked, this, [] { StopAllSounds(); });
}

// The one place that decides which transition is read or written: the common one while the flag is
// set or no page is chosen, otherwise the page's. It returns a reference, so callers assign
// through it.
int& CPresentTransitionPage::EditedTransition() const
{
    return (m_obj->m_flags & CPresentObj::kSameTransition) || !GetPageInfo() ? m_obj->m_transition : GetPageInfo()->m_transition;
}

// Chooses between common and page value in the same way, but by the delay's own flag, so the two
// settings can differ in this.
int& CPresentTransitionPage::EditedDelay() const
{
    return (m_obj->m_flags & CPresentObj::kSamePageDelay) || !GetPageInfo() ? m_obj->m_pageDelay : GetPageInfo()->m_delay;
}

void CPresentTransitionPage::SetPage(int index)
{
    // The base class must take the new index first; ShowSettings reads the page through
    // GetPageInfo.
    CPresentDlgPage::SetPage(index);
    ShowSettings();
}

void CPresentTransitionPage::RefreshDelay()
{
    // Without the blocker, showing a value would store it. A stored delay of 0 is shown as 1 and
    // stays 0 until the user changes it.
    const QSignalBlocker block(m_delay);
    m_delay->setValue(std::clamp(EditedDelay(), 1, 100));
}

void CPresentTransitionPage::ShowSettings()
{
    CPresentPage* page = GetPageInfo();
    if (!page)
        return;
    if (page->m_soundId)
        m_sound->setCurrentIndex(FindSoundInList(m_obj->m_sounds.GetName(uint32_t(page->m_soundId)), m_soundPaths));
    else
        m_sound->setCurrentIndex(0);
    m_sameDelay->setChecked(m_obj->m_flags & CPresentObj::kSamePageDelay);
    RefreshDelay();
    // The delay can be edited just while the presentation runs by itself; its value is shown
    // either way.
    const bool autoRun = m_obj->m_flags & CPresentObj::kAutoRun;
    m_delay->setEnabled(autoRun);
    m_sameDelay->setEnabled(autoRun);
    m_sameTransition->setChecked(m_obj->m_flags & CPresentObj::kSameTransition);
    const int transition = EditedTransition();
    // A number outside the table leaves the combo box blank instead of showing a wrong name.
    m_transition->setCurrentIndex(transition >= 0 && transition < kTransitionCount ? transition : -1);
    if (m_preview)
        m_preview->SetTransition(transition);
    m_applyAll->setEnabled(m_sound->currentIndex() > 0);
}

// Stores the choice as the page's sound id, 0 for none. The new file is added before the old id is
// released, so choosing the same sound again does not give up its last use in between.
void CPresentTransitionPage::OnSoundChanged(int index)
{
    CPresentPage* page = GetPageInfo();
    if (!page || index < 0 || index >= m_soundPaths.size())
        return;
    const uint32_t id = index == 0 ? 0 : m_obj->AddSoundFile(m_soundPaths[index]);
    if (page->m_soundId)
        m_obj->m_sounds.Release(uint32_t(page->m_soundId));
    page->m_soundId = int32_t(id);
    m_applyAll->setEnabled(index > 0);
}

void CPresentTransitionPage::OnApplyToAll()
{
    CPresentPage* page = GetPageInfo();
    if (!page)
        return;
    const int index = m_sound->currentIndex();
    // The index alone is not enough: the page must also hold a sound id. Otherwise the question
    // names no sound, and a yes clears the other pages.
    const bool withSound = index > 0 && index < m_soundPaths.size() && page->m_soundId;
    const QString name = withSound ? m_soundPaths[index] : QString();
    const QString question = Text(kApplyAllQuestion).replace(QStringLiteral("%s"), withSound ? SoundDisplayName(name) : Text(kNoSound));
    if (AppMessageBox(question, fw::MB_YESNO | fw::MB_ICONQUESTION) != fw::IDYES)
        return;
    for (CPresentPage* other : m_pageInfos) {
        if (other == page)
            continue;
        if (other->m_soundId)
            m_obj->m_sounds.Release(uint32_t(other->m_soundId));
        // The file is added once for each page, so that each id is matched by its own later
        // Release.
        other->m_soundId = withSound ? int32_t(m_obj->AddSoundFile(name)) : 0;
    }
}

void CPresentTransitionPage::Cleanup()
{
    // The member is null before the preview is destroyed, so a later ShowSettings skips it.
    DestroyEffectPreview(std::exchange(m_preview, nullptr));
}
