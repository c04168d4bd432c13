#include "app/dispoptions.h"

#include "app/appenv.h"

namespace {

bool g_optionsLoaded = false;

struct Field {
    uint8_t byte;
    uint8_t shift;
    uint8_t width;
    uint16_t option; // settings-file offset of the option it is loaded from; 0: none
};
// Indexed by field number; entry 0 is unused.
constexpr Field kFields[DisplayOptionBits::kFieldCount + 1] = {
    {0, 0, 0, 0},
    {0, 0, 1, 637},  {0, 1, 1, 640},  {0, 2, 1, 641},  {0, 3, 1, 626},  {0, 4, 1, 629},  {0, 5, 1, 630},
    {0, 6, 1, 631},  {0, 7, 1, 632},  {1, 0, 1, 638},  {1, 1, 1, 639},  {2, 4, 4, 1329}, {1, 2, 1, 0},
    {2, 0, 4, 0},    {1, 4, 4, 604},  {1, 3, 1, 605},  {3, 0, 1, 617},  {3, 1, 1, 0},    {3, 2, 1, 627},
    {3, 3, 1, 628},  {3, 4, 1, 1901}, {3, 5, 1, 1328},
};
constexpr uint16_t kCornerMarksField = 20;

} // namespace

uint8_t DisplayOptionBits::Get(uint16_t field) const
{
    if (field < 1 || field > kFieldCount)
        return 0;
    const Field& f = kFields[field];
    return uint8_t((m_bytes[f.byte] >> f.shift) & ((1u << f.width) - 1));
}

void DisplayOptionBits::Set(uint16_t field, uint8_t value)
{
    if (field < 1 || field > kFieldCount)
        return;
    const Field& f = kFields[field];
    const uint8_t mask = uint8_t(((1u << f.width) - 1) << f.shift);
    m_bytes[f.byte] = uint8_t((m_bytes[f.byte] & ~mask) | ((value << f.shift) & mask));
}

void DisplayOptionBits::SetEditorDefaults() { m_bytes = {0xDA, 0x02, 0x20, 0x13}; }

void DisplayOptionBits::SetOutputDefaults() { m_bytes = {0xD8, 0x00, 0x00, 0x00}; }

void DisplayOptionBits::TakeFromOptions(const TCAppEnv& env, uint16_t field)
{
    if (field == kCornerMarksField) {
        // The option hides the corner marks; the field shows them.
        Set(field, (env.GetOptionU8(1901) & 0x02) ? 0 : 1);
        return;
    }
    Set(field, env.GetOptionU8(kFields[field].option));
}

void DisplayOptionBits::InitFromOptions()
{
    SetEditorDefaults();
    const TCAppEnv* env = GetAppEnv();
    if (!g_optionsLoaded || !env)
        return;
    for (uint16_t field = 1; field <= kFieldCount; ++field)
        if (kFields[field].option)
            TakeFromOptions(*env, field);
}

void DisplayOptionBits::RefreshFromOptions()
{
    const TCAppEnv* env = GetAppEnv();
    if (!g_optionsLoaded || !env)
        return;
    for (uint16_t field : {1, 4, 7, 8, 9, 20})
        TakeFromOptions(*env, field);
}

uint32_t DisplayOptionBits::GetWord() const
{
    return uint32_t(m_bytes[0]) | (uint32_t(m_bytes[1]) << 8) | (uint32_t(m_bytes[2]) << 16)
           | (uint32_t(m_bytes[3]) << 24);
}

void DisplayOptionBits::SetWord(uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        m_bytes[size_t(i)] = uint8_t(word >> (8 * i));
    // Bits 6 and 7 of byte 3 belong to no field.
    m_bytes[3] &= 0x3F;
}

void DisplayOptionBits::SetOptionsLoaded(bool loaded) { g_optionsLoaded = loaded; }
bool DisplayOptionBits::OptionsLoaded() { return g_optionsLoaded; }
