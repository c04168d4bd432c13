// The view's input-method side: the keyboard language and its code page, the conversion modes of
// the Japanese and Chinese input methods mirrored for status pane 8512, the choice between the
// system input method and the built-in Korean automaton (pane 8508), keyboard layouts by command,
// and the underlines of a composition the view shows itself. The composition is always the
// view's own (the input method draws nothing at the caret), and its rectangle is what the view
// answers for the cursor rectangle. User-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <QLocale>
#include <QRect>
#include <QString>

class CZelView;
class TCLine;
namespace fw {
class DC;
namespace ui {
class CommandMap;
class CmdUI;
}
}

// IME conversion-mode bits.
namespace ime {
inline constexpr uint32_t kNative = 0x1;
inline constexpr uint32_t kKatakana = 0x2;
inline constexpr uint32_t kFullShape = 0x8;
inline constexpr uint32_t kRoman = 0x10;
inline constexpr uint32_t kSymbol = 0x400;
inline constexpr uint32_t kPropAtCaret = 0x10000;
// The conversion modes of the Japanese commands, by row.
inline constexpr uint32_t kModeRows[6] = {9, 11, 3, 0, 0, 1};
} // namespace ime

// The options' input-method byte (file offset) and its bit: the input method's own Hanja candidate
// window is used; clear, the program's Hanja conversion takes the candidate request.
inline constexpr size_t kImeOptionByte = 1900;
inline constexpr uint8_t kImeOwnHanjaList = 0x10;
bool UsesImeHanjaList();

// The conversion state of an input context. Qt's input methods (IBus, Fcitx) expose none, so the
// program finds no context and the mode routines do nothing; tests install one.
class TCImeContext {
public:
    virtual ~TCImeContext() = default;
    virtual bool GetConversionStatus(uint32_t& conversion, uint32_t& sentence) = 0;
    virtual void SetConversionStatus(uint32_t conversion, uint32_t sentence) = 0;
    virtual bool GetOpenStatus() = 0;
    virtual void SetOpenStatus(bool open) = 0;
};
using TCImeContextProvider = TCImeContext* (*)(CZelView& view);
// Installs the provider (null: no context); the previous one.
TCImeContextProvider InstallImeContextProvider(TCImeContextProvider provider);

// The font service's answer whether the built-in keyboard's composed-syllable fonts (main 1, the
// alternative 0) are installed; tests put in their own answer.
using TCComposedFontCheck = int (*)(int main);
TCComposedFontCheck InstallComposedFontCheck(TCComposedFontCheck check);

// The program-wide input kind: 0 the system input method, 1 the built-in Korean automaton, 2-5
// further kinds; the kind 7014 toggles to; pane 8508's refresh flag.
struct TCInputKindState {
    int alternateKind = 1;
    bool refresh = true;
    // Sets the kind (and the refresh flag) when it differs.
    void SetKind(int kind);
    int Kind() const;
};
TCInputKindState& InputKindState();

// What a composition the view shows holds (the input-method dispatcher fills it).
struct TCComposition {
    bool composing = false;
    int length = 0;
    int cursor = 0;
    std::vector<uint8_t> attributes;
    std::vector<int> clauses; // clause offsets, at most 257
    TCLine* firstLine = nullptr;
    int startIndex = 0;
};

class TCViewIme {
public:
    explicit TCViewIme(CZelView& view) : m_view(view) {}

    // The Windows language id of a locale (0x412 Korean …); 0x409 for what the table lacks.
    static uint32_t LanguageOfLocale(const QLocale& locale);
    // The code page of a keyboard language; 0 stands for the system's own.
    static uint32_t CodePageOf(uint32_t languageId);
    void OnInputLanguageChanged(uint32_t languageId, int arg);

    int OnImeModeChanged();
    int OnImeOpenStatusChanged();
    // The state of the mode panes from the context's conversion mode.
    void ReadConversionMode(TCImeContext& context);
    void OnImeModeCommand(int k);
    void SetImeConversionBits(uint32_t conversion, uint32_t sentence, bool set);
    void OnInputKindCommand(int id);
    void OnToggleInputKind();
    void OnKeyboardLayoutCommand(int index);
    // 725: the input method's own Hanja candidates on or off (not while the built-in keyboard is
    // the input kind).
    void OnToggleHanjaCandidates();
    void OnUpdateHanjaCandidates(fw::ui::CmdUI& ui);
    // 8562: the auto-save recovery dialog, one at most; the view keeps the focus.
    void OnAutoSaveRecovery();
    // Focus: the built-in keyboard keeps the input method's context away from the window while it
    // is in use; losing the focus drops its pending keys and completes a composition.
    void OnFocusChanged(bool gained);
    // Panes 8508 and 8512.
    void UpdateKeyboardPane(fw::ui::CmdUI& ui);
    QString ModePaneText() const;

    // The box of composition characters first to last - 1 on one line (device units); the index
    // where the next piece begins.
    int GetCompositionCharRect(QRect& out, int first, int last) const;
    // The rectangle the input method places its candidate window under (client pixels), from the
    // caret's: a Japanese composition's character at its cursor, else the caret grown by 2 below;
    // a Chinese input method places its own, so the caret's rectangle is left as it is.
    QRect CandidateRect(QRect caret) const;
    void DrawCompositionUnderlines(fw::DC* dc) const;
    void DrawCompositionRun(fw::DC* dc, int first, int last, int attribute) const;

    uint32_t keyboardLanguage = 0x412;
    uint32_t lastLanguage = 0;
    uint32_t currentLayout = 0;
    uint32_t lastLayout = 0;
    uint32_t codePage = 949;
    uint32_t imeProperty = ime::kPropAtCaret;
    int imeModeState = -1;
    int imeShapeState = 3;
    int imePunctState = 4;
    int lastModeCommand = 0;
    bool modeSetByCommand = false;
    uint32_t requestedConversion = 0;
    bool contextDetached = false;
    TCComposition composition;

private:
    TCImeContext* Context() const;
    CZelView& m_view;
};

// The commands of the input method (8550-8560, 8570-8870, 8871-8881, 7014, 725, 8562) on the
// view's map.
void AddImeCommands(CZelView& view, fw::ui::CommandMap& map);
