// The keyboard layouts of the user's X session, with their language and display name, sorted by
// name; read once at start-up. Each entry keeps the XKB group it is in, so a command can switch
// to it. Without X (offscreen, Wayland without XWayland) the list is empty.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QString>

struct TCKeyboardLayout {
    // 1041 Japanese, 2052 Chinese (simplified), 1028 Chinese (traditional), 1042 Korean, 1066
    // Vietnamese, 1079 Georgian, 1067 Armenian, 1037 Hebrew, 1025 Arabic; 0 any other.
    uint32_t m_languageId = 0;
    // The XKB layout with its variant ("kr" or "kr(kr104)").
    QString m_layoutId;
    QString m_displayName;
    // The XKB group (0 to 3) the layout is in.
    int m_group = 0;
};

// The list of the program (TCAppState's); built by BuildKeyboardLayoutList.
std::vector<TCKeyboardLayout>& KeyboardLayouts();
// Reads the session's layouts into KeyboardLayouts().
void BuildKeyboardLayoutList();

// The layouts named by the X root window's _XKB_RULES_NAMES value (rules, model, layouts,
// variants, options, each ended by a zero byte), with display names from the XKB rules file
// (`rulesXml`; the descriptions of rules/<rules>.xml). Sorted by name without case; equal names
// keep their group order.
std::vector<TCKeyboardLayout> KeyboardLayoutsFromRulesNames(const QByteArray& rulesNames, const QByteArray& rulesXml);
// The language of an XKB layout name ("kr" → 1042); 0 when none of the table.
uint32_t LanguageOfXkbLayout(const QString& layout);
// _XKB_RULES_NAMES of the display (an xcb connection); empty when it cannot be read.
QByteArray ReadXkbRulesNames(void* xcbConnection);
