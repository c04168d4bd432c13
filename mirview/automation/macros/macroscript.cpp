/*
 * Turns a recorded action log into the lines of a BASIC subroutine, written through one open file.
 * The header opens the file and declares a variable for each one in the log, the body walks the
 * actions in order, and the trailer closes the file, so the three must run in that order. Typed
 * characters are gathered into a run that is written only when something ends it. Other actions
 * are looked up in a table of method names, and their block fields become the arguments. Values
 * that an earlier statement produced are written as the variable that holds them, so that the
 * script does not depend on the old numbers.
 */
#include "automation/macros/macroscript.h"

#include <algorithm>
#include <iterator>

#include <QStringEncoder>

#include "automation/macrolog.h"

namespace {

// Pairs an action number of the log with the method name written after "Zel90." in the script.
struct ActionMethod {
    int action;
    const char* method;
};

// The automation method that repeats each recorded action.
constexpr ActionMethod kMethods[] = {
    {8203, "NewDoc"}, {8204, "OpenDoc"}, {8218, "InsertString"}, {8220, "InsertPageBreak"},
    {8221, "InsertColumnBreak"}, {8223, "DeleteBackward"}, {8227, "ClearCellText"}, {8229, "Paste"},
    {8232, "VerticalInput"}, {8233, "SetVerticalInput"}, {8234, "TextMode"}, {8235, "ArrowMode"}, {8236, "DrawMode"},
    {8240, "MoveCaret"}, {8241, "StartOfDoc"}, {8242, "EndOfDoc"}, {8243, "Left"}, {8244, "Right"}, {8245, "Up"},
    {8246, "Down"}, {8251, "GotoPage"}, {8254, "CellMarkHome"}, {8255, "CellMarkEnd"}, {8256, "CellMarkPageUp"},
    {8257, "CellMarkPageDown"}, {8258, "FootNoteStartNumber"}, {8259, "EndNoteStartNumber"},
    {8260, "FootNoteNumbering"}, {8261, "EndNoteNumbering"}, {8264, "ParaAlignLeft"}, {8265, "ParaAlignRight"},
    {8266, "ParaAlignCentre"}, {8267, "ParaAlignDistributed"}, {8268, "ParaAlignBoth"}, {8269, "ParaProtectHanWord"},
    {8271, "ParaLeftMargin"}, {8272, "ParaRightMargin"}, {8273, "VerticalAlignTop"}, {8274, "VerticalAlignCentre"},
    {8275, "VerticalAlignBottom"}, {8276, "Indent"}, {8277, "CharSpace"}, {8278, "LineSpace"}, {8279, "Font"},
    {8280, "FontSize"}, {8281, "TextBackColour"}, {8282, "TextForeColour"}, {8283, "FrameBorderType"},
    {8289, "TextMark"}, {8290, "SelectFrame"}, {8291, "SelectAll"}, {8292, "SelectTable"}, {8293, "MoveFrame"},
    {8295, "CopyFrame"}, {8297, "SelectCellRange"}, {8309, "LockTable"}, {8310, "LockFrame"}, {8315, "SplitTable"},
    {8316, "MergeTable"}, {8317, "TableHeading"}, {8318, "MergeCells"}, {8321, "LockCell"}, {8326, "NormalChar"},
    {8331, "Bold"}, {8332, "UnderLine"}, {8333, "Italic"}, {8334, "SuperSub"}, {8336, "Shade"}, {8337, "Reverse"},
    {8338, "Expand"}, {8339, "Compress"}, {8340, "InitPoly"}, {8341, "AddPolyPoint"}, {8342, "CreatePoly"},
    {8344, "Table"}, {8345, "TextFrame"}, {8346, "EndNote"}, {8347, "FootNote"}, {8350, "MoveCaretBasic"},
    {8351, "HomeKey"}, {8352, "EndKey"}, {8353, "CellMarkLeft"}, {8354, "CellMarkRight"}, {8355, "CellMarkUp"},
    {8356, "CellMarkDown"}, {8371, "DeleteLine"}, {8372, "DeletePrevWord"}, {8373, "DeleteNextWord"}, {8374, "Copy"},
    {8375, "PrevWord"}, {8376, "NextWord"}, {8377, "StartOfPara"}, {8378, "EndOfPara"}, {8379, "PageUp"},
    {8380, "PageDown"}, {8381, "PaperSize"}, {8382, "Image"}, {8383, "FootNoteNumberingEachPage"},
    {8384, "FootNoteNumberingContinuous"}, {8389, "AddTab"}, {8390, "Columns"}, {8392, "Footer"}, {8393, "Header"},
    {8394, "FooterPos"}, {8395, "HeaderPos"}, {8396, "PaperMargin"}, {8397, "ColumnWidth"}, {8398, "InsertPage"},
    {8399, "DeletePage"}, {8401, "Group"}, {8402, "UnGroup"}, {8403, "ToFront"}, {8404, "ToBack"}, {8405, "Forward"},
    {8406, "Backward"}, {8407, "Regions"}, {8408, "RegionHeight"}, {8409, "CellMark1Cell"}, {8410, "CellMarkAll"},
    {8411, "OutLine"}, {8412, "StrikeOut"}, {8413, "RunAround"}, {8419, "FrameBorderMargin"},
    {8420, "FrameShadeColour"}, {8421, "FrameShadePattern"}, {8422, "FrameShadeSize"}, {8424, "FrameBorderLineType"},
    {8425, "FrameBorderLineColour"}, {8426, "FrameBorderLineWidth"}, {8427, "FrameBorderLinePattern"},
    {8428, "FrameBorderFillType"}, {8429, "FrameBorderFillPattern"}, {8430, "FrameBorderFillColour"},
    {8431, "FrameGradientEndColour"}, {8432, "FrameGradientSlope"}, {8434, "FrameGradientAxis"},
    {8435, "FrameFillImage"}, {8436, "FrameLeftArrowShape"}, {8437, "FrameRightArrowShape"}, {8439, "Line"},
    {8440, "Arc"}, {8441, "Ellipse"}, {8442, "Rectangle"}, {8443, "RoundRect"}, {8444, "Pie"},
    {8446, "ParagraphSpace"}, {8447, "TextFrameAutoSize"}, {8449, "BookMark"}, {8456, "SetHTMLContainerVisible"},
    {8457, "InsertTimeDate"}, {8458, "InsertHyperText"}, {8459, "InsertPageNumber"}, {8460, "InsertReference"},
    {8462, "GetTableFrameID"}, {8480, "FramePosAlign"}, {8481, "FrameSizeAlign"}, {8482, "WordSpace"},
    {8483, "LineVerticalAlign"}, {8506, "DeleteFrame"}, {8507, "LinkFrames2"}, {8508, "LinkWithFrames"},
    {8509, "DefaultTab"}, {8510, "MoveCaretToCell2"}, {8511, "ResizeFrame2"}, {8512, "MouseCellSize"},
    {8525, "SaveAsImage2"}, {8529, "ParaAlignBothDistributed"},
};

// Returns null for an action the table lacks. The body then writes no statement for it and moves
// on to the next action.
const char* MethodOf(int action)
{
    for (const ActionMethod& m : kMethods)
        if (m.action == action)
            return m.method;
    return nullptr;
}

// The object-making actions: their statement assigns the block's last field, a variable id.
constexpr int kObjectActions[] = {8346, 8347, 8392, 8393, 8439, 8440, 8441, 8442,
                                  8443, 8444, 8342, 8382, 8345, 8344, 8462, 8507};

// Where this is true the body takes the last field off the argument list and uses it as the
// assignment's left side, so that field must be a 32-bit variable id.
bool MakesObject(int action) { return std::find(std::begin(kObjectActions), std::end(kObjectActions), action) != std::end(kObjectActions); }

// The block fields that name a frame or a table.
const char* ReferenceKind(int action, size_t field)
{
    // Fields count from 0 and include the document id in front. SelectFrame(-1, 8, 0) therefore
    // has its frame in field 1.
    switch (action) {
    case 8240: case 8289: case 8290: case 8506:
        return field == 1 ? "FrameID" : nullptr;
    case 8508:
        return field == 1 || field == 3 ? "FrameID" : nullptr;
    case 8292: case 8462:
        return field == 1 ? "TableID" : nullptr;
    default:
        return nullptr;
    }
}

// Tests one UTF-16 unit by itself, so each half of a surrogate pair fails and is written as its
// own ChrW$. An encoder may report a missing character by its error flag, by no output or by a
// substitute "?", hence three checks; a real question mark still passes.
bool InCodePage(QChar c)
{
    QStringEncoder encode("windows-949", QStringConverter::Flag::Stateless);
    const QByteArray bytes = encode(QStringView(&c, 1));
    return !encode.hasError() && !bytes.isEmpty() && !(bytes == "?" && c != QLatin1Char('?'));
}

QString Argument(const CMacroLog& log, int action, size_t index, const TCMacroField& field)
{
    // A null text becomes the number 0, while a text that is empty but not null becomes a pair of
    // quotes.
    if (const auto* text = std::get_if<QString>(&field))
        return text->isNull() ? QStringLiteral("0") : CMacroScriptWriter::QuotedText(*text);
    const int32_t value = std::holds_alternative<int16_t>(field) ? int32_t(std::get<int16_t>(field)) : std::get<int32_t>(field);
    if (const char* kind = ReferenceKind(action, index)) {
        // A negative result means that no variable holds this value, and the plain number is
        // written. If variable 1 holds frame 7, then 7 is written as i1, but 8 stays 8.
        const int variable = log.FindVariable(1, QString::fromLatin1(kind), value);
        if (variable >= 0)
            return QStringLiteral("i%1").arg(variable);
    }
    return QString::number(value);
}

// The typing run not yet written.
struct TypingRun {
    int count = 0;
    // Starts at -1, the id that also stands in scripts for typing with no document named, so such
    // typing joins the first run without a document change.
    int32_t documentId = -1;
    // Kept signed because InsertChar is written with the signed value: 0xAC00 is 44032, which
    // gives 44032 - 65536 = -21504.
    int16_t last = 0;
    QString text;
    // Leaves documentId alone. The body sets it before or after the call as the case needs, and an
    // action read again must still match its document.
    void Reset()
    {
        count = 0;
        last = 0;
        text.clear();
    }
};

// The lower bound matters: codes from 0x8000 up are negative here, and without it Hangul syllables
// would count as control characters.
bool IsControl(int16_t code) { return code >= 0 && code <= 31; }

} // namespace

// The result starts and ends with a quote, so each joined character closes the literal and opens a
// new one, which can leave empty pieces. The text a"é becomes "a""" & ChrW$(233) & "".
QString CMacroScriptWriter::QuotedText(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            out += QStringLiteral("\"\"");
        else if (c.unicode() < 32 || c.unicode() == 127 || !InCodePage(c))
            out += QStringLiteral("\" & ChrW$(%1) & \"").arg(c.unicode());
        else
            out += c;
    }
    out += QLatin1Char('"');
    return out;
}

bool CMacroScriptWriter::WriteScriptText(const QString& line)
{
    // There is no file before a successful header or after the trailer.
    if (!m_file)
        return false;
    QStringEncoder encode("windows-949", QStringConverter::Flag::Stateless);
    QByteArray bytes = encode(line);
    bytes += "\r\n";
    (void)m_file->write(bytes);
    return true;
}

bool CMacroScriptWriter::WriteScriptHeader(const CMacroLog& log)
{
    m_file = std::make_unique<QFile>(m_targetPath);
    if (m_targetPath.isEmpty() || !m_file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // Dropping the file object makes later calls of WriteScriptText and WriteScriptTrailer
        // return false instead of writing to a closed file.
        m_file.reset();
        m_targetPath.clear();
        return false;
    }
    WriteScriptText(QStringLiteral("Sub Main"));
    WriteScriptText(QString());
    WriteScriptText(QStringLiteral("    Dim Zel90  As Object"));
    WriteScriptText(QStringLiteral("    Dim dmy    As Integer"));
    WriteScriptText(QString());
    const int count = log.VariableCount();
    for (int id = 0; id < count; ++id) {
        // The log's variable id is the number in the name; the arguments and assignments in the
        // body use the same "i" plus id, so the two must stay alike.
        const QString head = QStringLiteral("    Dim i%1").arg(id);
        const QString tail = QStringLiteral("       As Long");
        // Pads the line to 22 characters by cutting spaces from the left of the tail. For i0 the
        // head has 10 characters, so 12 of the tail's 14 are kept. The minimum of 8 keeps " As
        // Long" whole for long names, and from i100000 on the line grows past 22.
        const qsizetype n = std::max<qsizetype>(22 - head.size(), 8);
        WriteScriptText(head + tail.right(n));
    }
    if (count > 0)
        WriteScriptText(QString());
    WriteScriptText(QStringLiteral("    Set Zel90 = CreateObject(\"ZEL90.IF\")"));
    WriteScriptText(QString());
    return true;
}

// Each pass reads the action at index and either adds it to the typing run or writes at most one
// statement. When a run has to be written first, that statement takes the whole pass and the same
// action is read again with the run empty, so the order of the recording is kept.
bool CMacroScriptWriter::WriteScriptBody(const CMacroLog& log)
{
    TypingRun run;
    // Needs a run of at least one character. A single one is written by its code, which also suits
    // control characters; two or more go out as a string.
    const auto statementOfRun = [&run]() {
        if (run.count >= 2)
            return QStringLiteral("    dmy = Zel90.InsertString(%1, %2)").arg(run.documentId).arg(QuotedText(run.text));
        return QStringLiteral("    dmy = Zel90.InsertChar(%1, %2)").arg(run.documentId).arg(int(run.last));
    };
    int index = 0;
    for (;;) {
        int id = 0;
        const TCMacroBlock* block = nullptr;
        const QString* note = nullptr;
        int decoration = 0;
        if (!log.GetAction(index, &id, &block, &note, &decoration))
            break;
        // A comment keeps to its line: a line break in it would start a statement.
        const QString text = note ? QString(*note).replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')) : QString();
        QString statement;
        bool again = false; // the same action is read once more
        if (id == 8218 && block && block->fields.size() >= 2) {
            // Typing carries the document id as a 32-bit field and the character as a 16-bit one;
            // std::get throws if a field holds another type.
            const int32_t documentId = std::get<int32_t>(block->fields[0]);
            const int16_t code = std::get<int16_t>(block->fields[1]);
            if (documentId != run.documentId) {
                if (run.count > 0)
                    statement = statementOfRun();
                // The new id is set only after the old run has been turned into a statement, since
                // that statement names the old document.
                run.documentId = documentId;
                run.Reset();
                again = true;
            } else if (run.count > 0 && IsControl(code)) {
                // A control character never joins text before it. For a, b, 13, c this writes "ab"
                // when 13 arrives, and 13 then starts a run of its own.
                statement = statementOfRun();
                run.Reset();
                again = true;
            } else if (run.count == 1 && IsControl(run.last)) {
                // The run is a lone control character, so nothing may be added to it. In the same
                // example this writes InsertChar 13 when c arrives.
                statement = statementOfRun();
                run.Reset();
                again = true;
            } else {
                ++run.count;
                run.last = code;
                // Going through uint16_t keeps the bit pattern, so -21504 turns back into U+AC00.
                run.text += QChar(char16_t(uint16_t(code)));
                ++index;
                // Skips the writing below: the character stays pending until the run ends.
                continue;
            }
        } else if (run.count > 0) {
            // Any other action ends the run, because the typed text must be in the document before
            // the action is repeated. The next pass finds the count at 0 and handles the action
            // itself.
            statement = statementOfRun();
            run.Reset();
            run.documentId = -1;
            again = true;
        } else if (id == 8532 && block && block->fields.size() >= 2) {
            // Copies one script variable into another: fields 0 and 1 holding 3 and 1 give "i3 =
            // i1".
            statement = QStringLiteral("    i%1 = i%2")
                            .arg(std::get<int32_t>(block->fields[0]))
                            .arg(std::get<int32_t>(block->fields[1]));
        } else if (const char* method = MethodOf(id); method && id != 8532) {
            QStringList args;
            size_t fieldCount = block ? block->fields.size() : 0;
            QString head = QStringLiteral("    dmy = Zel90.") + QLatin1String(method);
            if (MakesObject(id) && fieldCount > 0) {
                // The last field names the variable that receives the result and is not passed on.
                // A Table block of nine fields ending in 0 gives "i0 = Zel90.Table(" with eight
                // arguments.
                head = QStringLiteral("    i%1 = Zel90.").arg(std::get<int32_t>(block->fields.back())) + QLatin1String(method);
                --fieldCount;
            }
            // Only the last field was dropped, so i is still the position in the block that
            // ReferenceKind expects.
            for (size_t i = 0; i < fieldCount; ++i)
                args << Argument(log, id, i, block->fields[i]);
            // An action recorded without a block gets -1 as its document argument. NewDoc and
            // InitPoly are written with empty parentheses instead.
            if (!block && id != 8203 && id != 8340)
                args << QStringLiteral("-1");
            statement = head + QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')');
        }

        // The low four bits choose the comment style; 0x10 asks for a blank line before and 0x20
        // for one after. A decoration of 0x34 is style 4 with both.
        const int style = decoration & 0xF;
        if (decoration & 0x10)
            WriteScriptText(QString());
        if (!text.isEmpty()) {
            if (style == 1) {
                // Style 1 writes only a rule as long as the note, not its words: "hello" gives
                // five dashes.
                WriteScriptText(QStringLiteral("    '") + QString(text.size(), QLatin1Char('-')));
            } else if (style == 2) {
                WriteScriptText(QStringLiteral("    ' ") + text);
            } else if (style == 4) {
                // Two dashes more than the note, to cover the space before it and reach one past
                // its end: seven for "hello".
                const QString rule = QStringLiteral("    '") + QString(text.size() + 2, QLatin1Char('-'));
                WriteScriptText(rule);
                WriteScriptText(QStringLiteral("    ' ") + text);
                WriteScriptText(rule);
            }
        }
        if (!statement.isEmpty()) {
            // Style 3 puts the note behind the statement, so an action without a statement loses
            // it.
            if (style == 3 && !text.isEmpty())
                statement += QStringLiteral(" '") + text;
            WriteScriptText(statement);
        }
        if (decoration & 0x20)
            WriteScriptText(QString());
        // Stays on the same action after a run was written. This cannot loop forever, because the
        // run has been reset and the next pass takes another branch.
        if (!again)
            ++index;
    }
    // The last run has no following action to end it, so it is written here.
    if (run.count > 0)
        WriteScriptText(statementOfRun());
    return true;
}

bool CMacroScriptWriter::WriteScriptTrailer()
{
    if (!m_file)
        return false;
    WriteScriptText(QString());
    WriteScriptText(QStringLiteral("End Sub"));
    // Closing writes out buffered data, so the script can be opened as soon as this returns. The
    // target path is kept, and a second call returns false.
    m_file->close();
    m_file.reset();
    return true;
}

bool CMacroScriptWriter::WriteScript(const CMacroLog& log)
{
    if (!WriteScriptHeader(log))
        return false;
    // The body's result is always true, so only the header can make this fail; after it the
    // trailer finds the file open.
    WriteScriptBody(log);
    return WriteScriptTrailer();
}
