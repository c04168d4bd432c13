// The postposition after a field's text: the checker, started for suffix correction, fits the
// postposition that follows a field (은/는, 이/가, ...) to the text the field now shows. One
// program-wide object, made on first use by field evaluation. User-interface thread only.
#pragma once

#include <memory>

#include <QString>

#include "spell/spellengine.h"

class TCSuffixCorrection {
public:
    // Creates the checker and starts it for suffix correction; a failed start leaves none.
    TCSuffixCorrection();
    ~TCSuffixCorrection();
    TCSuffixCorrection(const TCSuffixCorrection&) = delete;
    TCSuffixCorrection& operator=(const TCSuffixCorrection&) = delete;

    bool IsStarted() const { return m_started == 1; }
    // `text` holds the field's old text (its first `firstLength` characters) and what follows it;
    // `second` is the field's new text. On a result above 0, `corrected` is the new text with the
    // fitted postposition and the rest. 0 without a started checker or when nothing fits.
    long Correct(const QString& text, int firstLength, const QString& second, QString& corrected);

private:
    std::unique_ptr<SpellCheckerDriver> m_driver;
    int m_started = 0;
};

// The program's suffix corrector, made on first use.
TCSuffixCorrection& SuffixCorrection();
