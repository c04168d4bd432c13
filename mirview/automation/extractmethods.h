// The extraction methods: text, HTML and embedded objects of stored documents written into
// files for indexers. Results: 0 success, -1 unusable source, -2 a compound file of another
// class, -3 nothing could be written or read, -4 nothing to extract.
#pragma once

#include <cstdint>

#include <QString>

int32_t ExtractTextFilter(const QString& source, const QString& folder, int mode, bool objects);
int32_t ExtractHTML(const QString& source, const QString& folder, bool objects);
// Writes the embedded objects of the source into the folder; followUp 1 or 2 extracts the text
// or HTML of an embedded document of our own class as well.
int32_t ExtractingOLE(const QString& source, const QString& folder, int followUp, int mode);
// The names ExtractingOLE gives the objects it writes, each followed by ","; their count.
int32_t GetExtractOleFileNames(const QString& source, QString& names);
// The plain text of a stored or open document. Without a password the open never asks for one
// (a protected document fails); with one, that password serves the open and is wiped after.
bool ExtractASCIIFromZelmarDoc(const QString& source, const QString& output, const QString& pageSeparator,
                               const QString& frameSeparator, const QString& header, bool anchoredFrames,
                               bool option8, bool unicode, const QString* password);
