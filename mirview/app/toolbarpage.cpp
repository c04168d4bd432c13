/*
 * Builds the toolbar page from the frame's present state and acts on looks and themes as they are
 * clicked. Looks and the system theme flag go to the profile and the frame at once, while a menu
 * theme goes to the frame only after a question is answered with yes. Menu animation and shadows
 * wait until the page closes, when done() copies them into process-wide values. The button ids are
 * the look and theme numbers themselves, so no translation table is needed. The frame is used
 * throughout and must outlive the page.
 */
#include "app/toolbarpage.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QKeyEvent>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/mainframe.h"
#include "framework/profile.h"
#include "framework/prompt.h"
#include "framework/strings.h"

namespace {

// Shared by all pages of the process: a new page opens with what the last one closed with.
int g_animation = 0;
bool g_shadows = true;

constexpr int kThemeQuestion = 21500;
constexpr int kFirstAnimationName = 21575;

// The page's own texts in the satellite: its caption, the group titles, the animation label and
// the check boxes (the looks' names are under their radio ids).
constexpr unsigned kPageCaption = 741;
constexpr unsigned kAnimationLabel = 16625;
constexpr unsigned kLooksTitle = 16627;
constexpr unsigned kThemesTitle = 16628;

} // namespace

int CBCGZelToolBarSetupPage::MenuAnimation() { return g_animation; }
bool CBCGZelToolBarSetupPage::MenuShadows() { return g_shadows; }

CBCGZelToolBarSetupPage::CBCGZelToolBarSetupPage(CMainFrame* frame, QWidget* parent)
    : QDialog(parent), m_frame(frame)
{
    setObjectName(QStringLiteral("ToolbarSetupPage741"));
    auto* column = new QVBoxLayout(this);
    setWindowTitle(fw::LoadResourceString(kPageCaption));
    auto* looks = new QGroupBox(fw::LoadResourceString(kLooksTitle), this);
    auto* lookColumn = new QVBoxLayout(looks);
    m_looks = new QButtonGroup(this);
    // One number serves as string id, button id and look.
    for (int look = 1606; look <= 1610; ++look) {
        auto* radio = new QRadioButton(fw::LoadResourceString(unsigned(look)), looks);
        m_looks->addButton(radio, look);
        lookColumn->addWidget(radio);
    }
    m_system = new QCheckBox(fw::LoadResourceString(unsigned(kSystemThemeCheck)), this);
    m_system->setObjectName(QString::number(kSystemThemeCheck));
    auto* themes = new QGroupBox(fw::LoadResourceString(kThemesTitle), this);
    auto* themeColumn = new QVBoxLayout(themes);
    m_themes = new QButtonGroup(this);
    for (int theme : {129, 130, 131}) {
        // The themes go by the names of the programs whose menus they imitate, in every language.
        auto* radio = new QRadioButton(CMainFrame::MenuThemeLabel(theme), themes);
        m_themes->addButton(radio, theme);
        themeColumn->addWidget(radio);
    }
    m_animation = new QComboBox(this);
    m_animation->setObjectName(QString::number(kAnimationCombo));
    for (int i = 0; i < 4; ++i)
        m_animation->addItem(fw::LoadResourceString(unsigned(kFirstAnimationName + i)));
    m_shadows = new QCheckBox(fw::LoadResourceString(unsigned(kShadowsCheck)), this);
    m_shadows->setObjectName(QString::number(kShadowsCheck));
    column->addWidget(looks);
    column->addWidget(m_system);
    column->addWidget(themes);
    auto* animationLabel = new QLabel(fw::LoadResourceString(kAnimationLabel), this);
    animationLabel->setBuddy(m_animation);
    column->addWidget(animationLabel);
    column->addWidget(m_animation);
    column->addWidget(m_shadows);

    // The frame's state as the page opens.
    if (QAbstractButton* b = m_themes->button(m_frame->GetMenuTheme()))
        b->setChecked(true);
    if (QAbstractButton* b = m_looks->button(m_frame->GetAppLook()))
        b->setChecked(true);
    m_system->setChecked(m_frame->GetSystemThemeFlag());
    // The system theme takes the place of a chosen look, so the radios are off while it is on.
    for (QAbstractButton* b : m_looks->buttons())
        b->setEnabled(!m_frame->GetSystemThemeFlag());
    m_animation->setCurrentIndex(g_animation);
    m_shadows->setChecked(g_shadows);

    // Connected after the controls are filled in, because toggled also fires for setChecked and
    // would write the profile just from opening the page. idClicked fires for clicks only, so
    // OnLook and OnTheme can check a radio without being called again.
    connect(m_looks, &QButtonGroup::idClicked, this, [this](int look) { OnLook(look); });
    connect(m_themes, &QButtonGroup::idClicked, this, [this](int theme) { OnTheme(theme); });
    connect(m_system, &QCheckBox::toggled, this, [this](bool on) { OnSystemTheme(on); });
}

CBCGZelToolBarSetupPage::~CBCGZelToolBarSetupPage() = default;

int CBCGZelToolBarSetupPage::CheckedTheme() const { return m_themes->checkedId(); }
int CBCGZelToolBarSetupPage::CheckedLook() const { return m_looks->checkedId(); }

bool CBCGZelToolBarSetupPage::LookRadiosEnabled() const
{
    for (QAbstractButton* b : m_looks->buttons())
        if (!b->isEnabled())
            return false;
    return true;
}

void CBCGZelToolBarSetupPage::OnLook(int look)
{
    if (QAbstractButton* b = m_looks->button(look))
        b->setChecked(true);
    // The profile counts looks from 0: radio 1608 is stored as 2.
    fw::WriteProfileInt(QStringLiteral("ZelBar"), QStringLiteral("AppLook"), look - 1606);
    m_frame->ReloadLook();
}

void CBCGZelToolBarSetupPage::OnSystemTheme(bool on)
{
    // When called with a value the box does not show, setChecked emits toggled and enters this
    // method once more. The inner call finds the box already equal, which ends the recursion; the
    // outer one then repeats the same work with the same value.
    if (m_system->isChecked() != on)
        m_system->setChecked(on);
    for (QAbstractButton* b : m_looks->buttons())
        b->setEnabled(!on);
    fw::WriteProfileInt(QStringLiteral("ZelBar"), QStringLiteral("System Theme"), on ? 1 : 0);
    m_frame->SetSystemThemeFlag(on);
    // Switching off goes through OnLook, so the frame's look is checked and stored again before
    // the reload.
    if (on)
        m_frame->ReloadLook();
    else
        OnLook(m_frame->GetAppLook());
}

void CBCGZelToolBarSetupPage::OnTheme(int themeId)
{
    // The frame is asked, not the radios, since a click has already moved the mark by now.
    const int current = m_frame->GetMenuTheme();
    if (themeId == current)
        return;
    if (fw::Prompt(fw::LoadResourceString(kThemeQuestion), fw::ProgramCaption(), fw::MB_YESNO) == fw::IDYES) {
        // A theme chosen by key has not moved the mark yet.
        if (QAbstractButton* b = m_themes->button(themeId))
            b->setChecked(true);
        m_frame->OnThemeChange(themeId);
    } else if (QAbstractButton* b = m_themes->button(current)) {
        // After a no, the mark goes back to the theme still in force; setChecked raises no
        // idClicked, so the question does not come again.
        b->setChecked(true);
        setFocus();
    }
}

bool CBCGZelToolBarSetupPage::OnKey(int key)
{
    // A listed key counts as handled even when its theme is already set or the question is
    // answered with no.
    switch (key) {
    case Qt::Key_H: OnTheme(131); return true;
    case Qt::Key_J: OnTheme(129); return true;
    case Qt::Key_W: OnTheme(130); return true;
    default: return false;
    }
}

void CBCGZelToolBarSetupPage::keyPressEvent(QKeyEvent* event)
{
    // Other keys keep their dialog meaning, such as Escape to close.
    if (!OnKey(event->key()))
        QDialog::keyPressEvent(event);
}

void CBCGZelToolBarSetupPage::ApplyMenuEffects()
{
    // The combo's index is the effect: 2 turns menu animation on and fading off, 3 the reverse,
    // and 0 turns both off. The general switch is only ever turned on here, because turning it off
    // would stop Qt's other effects as well.
    g_animation = m_animation->currentIndex();
    g_shadows = m_shadows->isChecked();
    // Qt's own menu effects: unfold and slide animate, fade fades (UI effects must be on at all).
    if (g_animation != 0)
        QApplication::setEffectEnabled(Qt::UI_General, true);
    QApplication::setEffectEnabled(Qt::UI_AnimateMenu, g_animation == 1 || g_animation == 2);
    QApplication::setEffectEnabled(Qt::UI_FadeMenu, g_animation == 3);
}

void CBCGZelToolBarSetupPage::done(int result)
{
    // The result is not looked at, so Cancel applies the effects too. They are set before
    // QDialog::done emits its signals, so a listener already sees the new values.
    ApplyMenuEffects();
    QDialog::done(result);
}
