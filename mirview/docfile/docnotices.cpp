#include "docfile/docnotices.h"

TCDocNotices& DocNotices()
{
    static TCDocNotices notices;
    return notices;
}
