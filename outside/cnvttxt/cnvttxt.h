// The merge data converter: one value of a mail-merge data source, by record number and column
// name. Sources are dBASE III tables (read through the xBase layer) and delimited texts with a
// header row (CSV with commas, TSV with tabs).
//
// Texts of a table are decoded by its language-driver byte; a table that names no code page is
// read as UTF-8 when every text in it is valid UTF-8 with at least one byte outside ASCII, else as
// code page 949. Delimited texts: their byte-order mark, else valid UTF-8, else code page 949.
//
// The last source read is kept open and read again only when its file changes (size, time or
// identity), so a merge over many fields does not parse the file once per field. User-interface
// thread only.
#pragma once

#include <cstdint>

#include <QString>
#include <QStringList>

namespace cnvttxt {

// Result codes of ConvertTxtFile.
enum : uint8_t {
    // The file cannot be opened: missing, not a regular file, unreadable, or too large.
    kResultCannotOpen = 0,
    // The value was found; value holds it.
    kResultConverted = 1,
    // The file opens but is no data source we can read (damaged or truncated table, a text
    // without a header row).
    kResultNotASource = 2,
    // Nothing to show: no merge record (0), a record past the last one, or no such column. value
    // is left as it came in.
    kResultUnchanged = 3,
};

// Record numbers count from 1 over the records not marked deleted. Column names are compared
// without regard to case and surrounding blanks.
uint8_t ConvertTxtFile(uint32_t record, const QString& path, const QString& column, QString& value);

// The column names and the record count of a source (the merge wizards show them); false when
// the file cannot be opened or is no source.
bool DescribeSource(const QString& path, QStringList& columns, uint32_t& records);

// Forgets the kept source (tests, and the end of a merge run).
void ForgetSource();

// The longest file of delimited text that is read (bytes).
inline constexpr qint64 kMaxTextSourceBytes = 64LL << 20;

} // namespace cnvttxt
