// CBCGZelToolBarSetupPage: the appearance page of the tool-bar set-up: the look (four palettes
// of the program's own, or the plain one), whether the look follows the desktop's own theme, the
// menu theme (asked before it changes, then done by the main frame), the pop-up menu animation and
// menu shadows. Looks apply at once; animation and shadows when the page closes.
// User-interface thread only.
#pragma once

#include <QDialog>

class CMainFrame;
class QButtonGroup;
class QCheckBox;
class QComboBox;

class CBCGZelToolBarSetupPage : public QDialog {
public:
    static constexpr int kSystemThemeCheck = 1611;
    static constexpr int kAnimationCombo = 16625;
    static constexpr int kShadowsCheck = 16626;

    explicit CBCGZelToolBarSetupPage(CMainFrame* frame, QWidget* parent = nullptr);
    ~CBCGZelToolBarSetupPage() override;

    // The radio buttons and boxes as the page shows them.
    int CheckedTheme() const;
    int CheckedLook() const;
    bool LookRadiosEnabled() const;
    QCheckBox* SystemThemeBox() const { return m_system; }
    QComboBox* AnimationBox() const { return m_animation; }
    QCheckBox* ShadowsBox() const { return m_shadows; }

    // What the radios and boxes do.
    void OnLook(int look);
    void OnSystemTheme(bool on);
    void OnTheme(int themeId);
    // H chooses theme 131, J 129, W 130.
    bool OnKey(int key);
    // Closing the page applies the animation and the shadows.
    void ApplyMenuEffects();

    // The menu effects the pages chose last (0 none, 1 unfold, 2 slide, 3 fade; shadows on/off).
    static int MenuAnimation();
    static bool MenuShadows();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    CMainFrame* m_frame;
    QButtonGroup* m_themes = nullptr;
    QButtonGroup* m_looks = nullptr;
    QCheckBox* m_system = nullptr;
    QComboBox* m_animation = nullptr;
    QCheckBox* m_shadows = nullptr;
};
