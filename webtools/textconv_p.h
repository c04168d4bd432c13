// Helpers the conversions share inside webtools.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace webtools {

// UTF-8 bytes as text; each invalid sequence (the longest start of a valid one, else one byte)
// becomes U+FFFD, as Python's "replace" error handler does.
QString DecodeUtf8Replacing(QByteArrayView bytes);

} // namespace webtools
