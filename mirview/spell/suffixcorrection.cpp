/*
 * Wraps one checker driver that is either open for the whole life of the object or already dropped
 * by the constructor.
 */
#include "spell/suffixcorrection.h"

TCSuffixCorrection::TCSuffixCorrection() : m_driver(std::make_unique<SpellCheckerDriver>())
{
    m_started = m_driver->CreateDispatch() && m_driver->Open(0, 2, 0) ? 1 : 0;
    if (!m_started)
        m_driver.reset();
}

TCSuffixCorrection::~TCSuffixCorrection()
{
    if (m_driver)
        m_driver->Close();
}

long TCSuffixCorrection::Correct(const QString& text, int firstLength, const QString& second, QString& corrected)
{
    // The length goes on as int16_t, so 0x7FFF (32767) is the longest that fits; 32768 would turn
    // negative in the cast.
    if (!m_driver || m_started != 1 || firstLength < 0 || firstLength > 0x7FFF)
        return 0;
    QString result;
    if (!m_driver->CorrectSuffix(second, int16_t(firstLength), text, result))
        return 0;
    corrected = result;
    return 1;
}

TCSuffixCorrection& SuffixCorrection()
{
    static TCSuffixCorrection corrector;
    return corrector;
}
