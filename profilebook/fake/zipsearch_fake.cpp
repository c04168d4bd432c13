// A stand-in postal-code search module for the tests (none ships): a first address line reading
// "cancel" cancels; otherwise it fills the block with one address and its postal code, and writes
// the direction it was asked for into the second line.
#include <cstdint>
#include <cstring>
#include <string>

namespace {

struct Block {
    char16_t address1[256];
    char16_t address2[512];
    char16_t postCode[16];
    int32_t direction;
};

void Put(char16_t* field, const char16_t* text) { std::memcpy(field, text, (std::char_traits<char16_t>::length(text) + 1) * 2); }

} // namespace

extern "C" __attribute__((visibility("default"))) int SearchPostCodeU(void* raw)
{
    Block* block = static_cast<Block*>(raw);
    if (std::char_traits<char16_t>::compare(block->address1, u"cancel", 7) == 0)
        return 0;
    Put(block->address1, u"서울특별시 중구 세종대로 110");
    Put(block->address2, block->direction ? u"direction 1" : u"direction 0");
    Put(block->postCode, u"04524");
    return 1;
}
