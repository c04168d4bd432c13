/*
 * Keeps the one shared state record, built on the first call.
 */
#include "interchange/htmlreaderstate.h"

HtmlReaderStateRecord& HtmlReaderState()
{
    static HtmlReaderStateRecord state;
    return state;
}
