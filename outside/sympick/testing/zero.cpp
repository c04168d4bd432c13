// A character map whose window cannot be made: the view tells the user (message 20569).
#include <cstdint>

class QWidget;

extern "C" __attribute__((visibility("default"))) int CreateSymPickWindow(QWidget*, unsigned, void (*)(void*, unsigned, intptr_t),
                                                                         void*)
{
    return 0;
}
