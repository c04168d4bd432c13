/*
 * Reads a macro written in a small Basic dialect and runs it one statement at a time. DecodeFile
 * turns the bytes into text; Parse hands that text to TCBasicParser, which tokenizes line by line
 * and appends variables and statements to the script, with names already resolved to variable
 * indexes and dispatch entries. TCBasicMachine keeps its values and objects in arrays under those
 * same indexes, and Step carries out the next statement. The first error ends a parse and leaves
 * the script empty; the first error of a run ends the run.
 */
#include "automation/macros/basicscript.h"

#include <limits>
#include <unordered_map>

#include <QStringDecoder>

#include "automation/dispatchtable.h"
#include "automation/tcif.h"
#include "framework/strings.h"

namespace {

// Texts of the interpreter's errors.
constexpr unsigned kIdsUnknownStatement = 21972;
// Also the answer to an End Sub that comes before Sub Main.
constexpr unsigned kIdsNoSubMain = 21973;
// The text ran out while Sub Main was still open.
constexpr unsigned kIdsNoEndSub = 21974;
constexpr unsigned kIdsUndeclared = 21975;
constexpr unsigned kIdsDeclaredTwice = 21976;
constexpr unsigned kIdsUnknownType = 21977;
constexpr unsigned kIdsUnknownObject = 21978;
constexpr unsigned kIdsUnknownMethod = 21979;
constexpr unsigned kIdsArgumentCount = 21980;
// A name used with Set, or before a dot, that was not declared As Object.
constexpr unsigned kIdsNotAnObject = 21981;
// Raised by the parser for object variables used as values, and at run time for values that do not
// convert and for calls that fail.
constexpr unsigned kIdsTypeMismatch = 21982;
// A literal beyond 32 signed bits, or a character code Chr$ or ChrW$ cannot take.
constexpr unsigned kIdsBadNumber = 21983;
// Run time only: the variable is declared As Object, but no Set has been carried out for it yet.
constexpr unsigned kIdsObjectNotSet = 21984;
// Something other than Dim before Sub Main, or any token after End Sub.
constexpr unsigned kIdsOutsideMain = 21985;

QString Text(unsigned id, const QString& arg = QString())
{
    return fw::FillStrings(fw::LoadResourceString(id), {arg});
}

// The dispatch table by name without case.
const TCDispatchEntry* MethodNamed(const QString& name)
{
    // Built at the first call and kept for good. It holds pointers into the dispatch table, so the
    // entries must stay where they are for as long as the program runs.
    static const std::unordered_map<std::string, const TCDispatchEntry*> byName = [] {
        std::unordered_map<std::string, const TCDispatchEntry*> m;
        // emplace does not overwrite: of two names that differ only in case, the entry listed
        // first is the one found.
        for (const TCDispatchEntry& e : DispatchEntries())
            m.emplace(QString::fromLatin1(e.name.data(), qsizetype(e.name.size())).toLower().toStdString(), &e);
        return m;
    }();
    const auto it = byName.find(name.toLower().toStdString());
    return it == byName.end() ? nullptr : it->second;
}

// The default kind is kEnd, which lets a plain Token stand for the end of a line. The number
// carries no sign, since - and + are tokens of their own.
struct Token {
    enum Kind { kEnd, kName, kNumber, kText, kPunct };
    Kind kind = kEnd;
    QString text; // a name as written, a text's value, the punctuation character
    int64_t number = 0;
};

// isLetter goes by Unicode, so names may be written in Hangul as well as in Latin letters.
bool IsNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool IsNamePart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Splits one line into tokens; a comment ends it. False on a text without its closing quote or
// a character the language does not have.
bool Tokenize(const QString& line, std::vector<Token>& out)
{
    // The caller passes the same vector for each line. After a false return it may hold the tokens
    // read before the bad character.
    out.clear();
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        const QChar c = line.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('\''))
            break;
        Token t;
        if (IsNameStart(c)) {
            const qsizetype start = i;
            while (i < n && IsNamePart(line.at(i)))
                ++i;
            // One closing $ belongs to the name, so Chr$ is a single token. A declaration refuses
            // such names later.
            if (i < n && line.at(i) == QLatin1Char('$'))
                ++i;
            t.kind = Token::kName;
            t.text = line.mid(start, i - start);
            // "Rem" starts a comment as the apostrophe does.
            if (out.empty() && t.text.compare(QLatin1String("Rem"), Qt::CaseInsensitive) == 0)
                break;
        } else if (c.isDigit()) {
            const qsizetype start = i;
            while (i < n && line.at(i).isDigit())
                ++i;
            // A name character right after the digits spoils the line: 12ab is an error, not the
            // number 12 followed by ab.
            if (i < n && IsNamePart(line.at(i)))
                return false;
            bool ok = false;
            t.number = line.mid(start, i - start).toLongLong(&ok);
            // The sign is not known here, so the limit is wider than int32_t: 2147483648 has to
            // pass for -2147483648 to be writable. Term applies the final range.
            if (!ok || t.number > int64_t(std::numeric_limits<uint32_t>::max()))
                return false;
            t.kind = Token::kNumber;
        } else if (c == QLatin1Char('"')) {
            ++i;
            bool closed = false;
            while (i < n) {
                // A doubled quote stands for one quote inside the text: "a""b" yields a"b. A
                // single one closes it. An apostrophe in a text is copied like other characters
                // and starts no comment.
                if (line.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && line.at(i + 1) == QLatin1Char('"')) {
                        t.text.append(QLatin1Char('"'));
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                t.text.append(line.at(i++));
            }
            if (!closed)
                return false;
            t.kind = Token::kText;
        } else if (QStringLiteral("(),=.&-+").contains(c)) {
            t.kind = Token::kPunct;
            t.text = c;
            ++i;
        } else {
            return false;
        }
        out.push_back(std::move(t));
    }
    return true;
}

// The kind is compared as well, so a quoted "Sub" is a text and not the keyword.
bool Is(const Token& t, const char* word)
{
    return t.kind == Token::kName && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}
bool IsPunct(const Token& t, char c) { return t.kind == Token::kPunct && t.text == QLatin1Char(c); }

} // namespace

// Parses in one pass and looks at most one token ahead. A variable has to be declared above its
// first use, because names are looked up among the declarations read so far. Whoever returns false
// has already filled m_error through Fail, so the callers just pass the false on.
class TCBasicParser {
public:
    TCBasicParser(TCBasicScript& script, TCBasicError& error) : m_script(script), m_error(error) {}

    bool Run(const QString& text)
    {
        const QStringList lines = text.split(QLatin1Char('\n'));
        // The state moves from kBefore to kInside at Sub Main and on to kAfter at End Sub, and
        // never back, so a script holds exactly one Sub.
        enum { kBefore, kInside, kAfter } state = kBefore;
        int lastLine = 1;
        for (qsizetype l = 0; l < lines.size(); ++l) {
            m_line = int(l) + 1;
            QString line = lines.at(l);
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            if (!Tokenize(line, m_tokens))
                return Fail(Text(kIdsUnknownStatement));
            m_pos = 0;
            // Blank lines and comments are skipped before the state is looked at, which is why
            // they may also follow End Sub.
            if (m_tokens.empty())
                continue;
            lastLine = m_line;
            if (state == kAfter)
                return Fail(Text(kIdsOutsideMain));
            if (Is(Peek(), "Sub")) {
                ++m_pos;
                if (state != kBefore || !Is(Next(), "Main"))
                    return Fail(Text(kIdsUnknownStatement));
                // The parentheses after Main may be left out, but if they are there they must be
                // empty.
                if (IsPunct(Peek(), '(')) {
                    ++m_pos;
                    if (!IsPunct(Next(), ')'))
                        return Fail(Text(kIdsUnknownStatement));
                }
                if (!AtEnd())
                    return Fail(Text(kIdsUnknownStatement));
                state = kInside;
                continue;
            }
            if (Is(Peek(), "End")) {
                ++m_pos;
                if (!Is(Next(), "Sub") || !AtEnd())
                    return Fail(Text(kIdsUnknownStatement));
                if (state != kInside)
                    return Fail(Text(kIdsNoSubMain));
                state = kAfter;
                continue;
            }
            // Tested before the check for kInside, so Dim is accepted above Sub Main too; both
            // places fill the same table of variables.
            if (Is(Peek(), "Dim")) {
                if (!Declaration())
                    return false;
                continue;
            }
            if (state != kInside)
                return Fail(Text(kIdsOutsideMain));
            if (!Statement())
                return false;
        }
        // A missing end is reported at the last line that has something.
        m_line = lastLine;
        if (state == kBefore)
            return Fail(Text(kIdsNoSubMain));
        if (state == kInside)
            return Fail(Text(kIdsNoEndSub));
        return true;
    }

private:
    // Past the last token this gives a kEnd token, which matches no word and no punctuation.
    // Callers can therefore test what follows without checking for the end first.
    const Token& Peek() const
    {
        static const Token end;
        return m_pos < m_tokens.size() ? m_tokens[m_pos] : end;
    }
    // At the end of the line the position stays put, so further calls keep giving kEnd. The
    // reference points into m_tokens and holds until the next line is tokenized.
    const Token& Next()
    {
        const Token& t = Peek();
        if (m_pos < m_tokens.size())
            ++m_pos;
        return t;
    }
    bool AtEnd() const { return m_pos >= m_tokens.size(); }
    // The result is false in all cases, so a caller can report and leave in one return.
    bool Fail(const QString& message)
    {
        m_error.line = m_line;
        m_error.message = message;
        return false;
    }
    // The index found here is what statements store and what the machine uses for its arrays. -1
    // means not declared.
    int VariableNamed(const QString& name) const
    {
        const auto& vars = m_script.m_variables;
        for (size_t i = 0; i < vars.size(); ++i)
            if (vars[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }
    bool Variable(const Token& t, int& index)
    {
        if (t.kind != Token::kName)
            return Fail(Text(kIdsUnknownStatement));
        index = VariableNamed(t.text);
        if (index < 0)
            return Fail(Text(kIdsUndeclared, t.text));
        return true;
    }

    // Dim name As Object|Integer|Long
    bool Declaration()
    {
        ++m_pos;
        const Token& name = Next();
        // The tokenizer lets a name end in $, so it is refused here.
        if (name.kind != Token::kName || name.text.endsWith(QLatin1Char('$')) || !Is(Next(), "As"))
            return Fail(Text(kIdsUnknownStatement));
        const Token& type = Next();
        TCBasicVariable v;
        v.name = name.text;
        if (Is(type, "Object"))
            v.type = TCBasicVariable::kObject;
        else if (Is(type, "Integer"))
            v.type = TCBasicVariable::kInteger;
        else if (Is(type, "Long"))
            v.type = TCBasicVariable::kLong;
        else
            return Fail(Text(kIdsUnknownType, type.text));
        // One Dim declares one variable: a comma and a second name end up here as an error.
        if (!AtEnd())
            return Fail(Text(kIdsUnknownStatement));
        // The lookup ignores case, so Dim a followed by Dim A is a second declaration of the same
        // variable.
        if (VariableNamed(v.name) >= 0)
            return Fail(Text(kIdsDeclaredTwice, v.name));
        // Variables are only appended while parsing, so an index already stored in a statement
        // stays right.
        m_script.m_variables.push_back(v);
        return true;
    }

    // Tells three forms apart: Set with CreateObject, a method call, and a plain expression. The
    // statement is appended after its whole line has been checked, so a bad line adds nothing.
    bool Statement()
    {
        TCBasicStatement s;
        s.line = m_line;
        const bool set = Is(Peek(), "Set");
        if (set)
            ++m_pos;
        // Only assignments are statements: "If", "For", a bare call and the like are not.
        if (m_pos + 1 >= m_tokens.size() || !IsPunct(m_tokens[m_pos + 1], '='))
            return Fail(Text(kIdsUnknownStatement));
        if (!Variable(Next(), s.target))
            return false;
        if (!IsPunct(Next(), '='))
            return Fail(Text(kIdsUnknownStatement));
        // The target's type decides which form is allowed: an object variable needs Set, and a
        // number variable must not have it.
        const bool targetIsObject = m_script.m_variables[size_t(s.target)].type == TCBasicVariable::kObject;
        if (set) {
            // Set x = CreateObject("ZEL90.IF")
            if (!targetIsObject)
                return Fail(Text(kIdsNotAnObject, m_script.m_variables[size_t(s.target)].name));
            if (!Is(Next(), "CreateObject") || !IsPunct(Next(), '('))
                return Fail(Text(kIdsUnknownStatement));
            const Token& progId = Next();
            if (progId.kind != Token::kText || !IsPunct(Next(), ')') || !AtEnd())
                return Fail(Text(kIdsUnknownStatement));
            if (progId.text.compare(QLatin1String("ZEL90.IF"), Qt::CaseInsensitive) != 0)
                return Fail(Text(kIdsUnknownObject, progId.text));
            // The name of the object is not stored, since one name alone gets this far.
            s.kind = TCBasicStatement::kCreateObject;
            m_script.m_statements.push_back(std::move(s));
            return true;
        }
        if (targetIsObject)
            return Fail(Text(kIdsTypeMismatch));
        // v = obj.Method(args)
        if (Peek().kind == Token::kName && m_pos + 1 < m_tokens.size() && IsPunct(m_tokens[m_pos + 1], '.')) {
            if (!Variable(Next(), s.object))
                return false;
            if (m_script.m_variables[size_t(s.object)].type != TCBasicVariable::kObject)
                return Fail(Text(kIdsNotAnObject, m_script.m_variables[size_t(s.object)].name));
            ++m_pos;
            const Token& method = Next();
            // Methods are looked up while parsing, so a misspelt name stops the script before its
            // first statement runs.
            s.method = method.kind == Token::kName ? MethodNamed(method.text) : nullptr;
            if (!s.method)
                return Fail(Text(kIdsUnknownMethod, method.text));
            // A call without arguments may be written with empty parentheses or with none. Both
            // leave s.args empty, and the count below decides whether that suits the method.
            if (IsPunct(Peek(), '(')) {
                ++m_pos;
                if (IsPunct(Peek(), ')')) {
                    ++m_pos;
                } else {
                    // Each turn reads one argument and then needs a comma or the closing
                    // parenthesis. After a comma another argument must follow, so (1,) fails in
                    // Term.
                    for (;;) {
                        TCBasicExpr e;
                        if (!Expression(e))
                            return false;
                        s.args.push_back(std::move(e));
                        const Token& sep = Next();
                        if (IsPunct(sep, ')'))
                            break;
                        if (!IsPunct(sep, ','))
                            return Fail(Text(kIdsUnknownStatement));
                    }
                }
            }
            if (!AtEnd())
                return Fail(Text(kIdsUnknownStatement));
            // Step uses one index for both the parameters and the arguments, so the two counts
            // have to agree from here on.
            if (int(s.args.size()) != s.method->paramCount)
                return Fail(Text(kIdsArgumentCount, method.text));
            s.kind = TCBasicStatement::kCall;
            m_script.m_statements.push_back(std::move(s));
            return true;
        }
        // v = expression
        TCBasicExpr e;
        if (!Expression(e))
            return false;
        if (!AtEnd())
            return Fail(Text(kIdsUnknownStatement));
        s.kind = TCBasicStatement::kAssign;
        // A plain assignment has exactly one argument, which Step takes with front().
        s.args.push_back(std::move(e));
        m_script.m_statements.push_back(std::move(s));
        return true;
    }

    // term { "&" term }
    bool Expression(TCBasicExpr& out)
    {
        TCBasicExpr first;
        if (!Term(first))
            return false;
        // A lone term is passed on unwrapped and keeps its type. With & the result is a text, even
        // between numbers: 1 & 2 gives 12 as text. A chain such as a & b & c becomes one node with
        // three parts.
        if (!IsPunct(Peek(), '&')) {
            out = std::move(first);
            return true;
        }
        out.kind = TCBasicExpr::kJoin;
        out.parts.push_back(std::move(first));
        while (IsPunct(Peek(), '&')) {
            ++m_pos;
            TCBasicExpr next;
            if (!Term(next))
                return false;
            out.parts.push_back(std::move(next));
        }
        return true;
    }

    // a signed integer, a text, a variable, Chr$(expression), ChrW$(expression)
    bool Term(TCBasicExpr& out)
    {
        const Token& t = Next();
        if (IsPunct(t, '-') || IsPunct(t, '+')) {
            const bool negative = IsPunct(t, '-');
            // A sign is part of a literal, not an operator, so -5 is accepted and -x is not.
            const Token& number = Next();
            if (number.kind != Token::kNumber)
                return Fail(Text(kIdsUnknownStatement));
            out.kind = TCBasicExpr::kNumber;
            // Negated in 64 bits before the range check, so -2147483648 passes and -2147483649 is
            // refused.
            out.number = negative ? -number.number : number.number;
            if (out.number < std::numeric_limits<int32_t>::min() || out.number > std::numeric_limits<int32_t>::max())
                return Fail(Text(kIdsBadNumber));
            return true;
        }
        if (t.kind == Token::kNumber) {
            if (t.number > std::numeric_limits<int32_t>::max())
                return Fail(Text(kIdsBadNumber));
            out.kind = TCBasicExpr::kNumber;
            out.number = t.number;
            return true;
        }
        if (t.kind == Token::kText) {
            out.kind = TCBasicExpr::kText;
            out.text = t.text;
            return true;
        }
        if (t.kind != Token::kName)
            return Fail(Text(kIdsUnknownStatement));
        // Tested before the variables, so within an expression these names always mean the
        // functions and need a parenthesis after them.
        const bool chr = Is(t, "Chr$") || Is(t, "Chr");
        const bool chrw = Is(t, "ChrW$") || Is(t, "ChrW");
        if (chr || chrw) {
            if (!IsPunct(Next(), '('))
                return Fail(Text(kIdsUnknownStatement));
            TCBasicExpr inner;
            if (!Expression(inner))
                return false;
            if (!IsPunct(Next(), ')'))
                return Fail(Text(kIdsUnknownStatement));
            out.kind = chr ? TCBasicExpr::kChr : TCBasicExpr::kChrW;
            out.parts.push_back(std::move(inner));
            return true;
        }
        // An object variable cannot be read as a value, so Evaluate meets nothing but number
        // variables behind this kind.
        out.kind = TCBasicExpr::kVariable;
        if (!Variable(t, out.variable))
            return false;
        if (m_script.m_variables[size_t(out.variable)].type == TCBasicVariable::kObject)
            return Fail(Text(kIdsTypeMismatch));
        return true;
    }

    TCBasicScript& m_script;
    TCBasicError& m_error;
    std::vector<Token> m_tokens;
    // The index of the next token to read, set back to 0 for each line.
    size_t m_pos = 0;
    int m_line = 0;
};

QString TCBasicScript::DecodeFile(const QByteArray& bytes)
{
    // The UTF-8 byte order mark is three bytes long and is cut off, so that it does not become the
    // first character of the script.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    // Without the mark the bytes are read as code page 949. Where Qt has no converter for it,
    // Latin-1 still gives the ASCII part of a script correctly.
    QStringDecoder decode("windows-949");
    return decode.isValid() ? QString(decode(bytes)) : QString::fromLatin1(bytes);
}

bool TCBasicScript::Parse(const QString& text, TCBasicError& error)
{
    // Cleared first, so one script object can parse several texts in turn.
    m_statements.clear();
    m_variables.clear();
    error = {};
    TCBasicParser parser(*this, error);
    if (parser.Run(text))
        return true;
    // The parser writes straight into the script, so after an error the statements read so far
    // have to go, or half a macro could be run.
    m_statements.clear();
    m_variables.clear();
    return false;
}

TCBasicMachine::TCBasicMachine(const TCBasicScript& script)
    : m_script(script), m_values(script.Variables().size()), m_objects(script.Variables().size(), nullptr)
{
    // Number variables start at 0. Object variables keep an invalid QVariant in m_values and a
    // null pointer in m_objects until a Set is carried out.
    for (size_t i = 0; i < m_values.size(); ++i)
        if (script.Variables()[i].type != TCBasicVariable::kObject)
            m_values[i] = QVariant::fromValue<int>(0);
}

QVariant TCBasicMachine::Value(const QString& variable) const
{
    const auto& vars = m_script.Variables();
    for (size_t i = 0; i < vars.size(); ++i)
        if (vars[i].name.compare(variable, Qt::CaseInsensitive) == 0)
            return m_values[i];
    // An unknown name gives an invalid QVariant, and so does an object variable, whose slot in
    // m_values is never filled.
    return {};
}

TCBasicMachine::StepResult TCBasicMachine::Fail(int line, const QString& message)
{
    m_error.line = line;
    m_error.message = message;
    // Moving to the end stops the run for good. A later Step answers Done and not Failed, so the
    // caller has to heed the first Failed.
    m_next = m_script.Statements().size();
    return StepResult::Failed;
}

// Works out an expression from the inside out and changes no variable. On failure it fills just
// the error text; Step adds the line of the statement.
bool TCBasicMachine::Evaluate(const TCBasicExpr& expr, QVariant& out, QString& error) const
{
    switch (expr.kind) {
    case TCBasicExpr::kNumber:
        // Nothing is lost in the cast, because the parser let only 32-bit literals through.
        out = QVariant::fromValue<int>(int(expr.number));
        return true;
    case TCBasicExpr::kText:
        out = expr.text;
        return true;
    case TCBasicExpr::kVariable:
        out = m_values[size_t(expr.variable)];
        return true;
    case TCBasicExpr::kChr:
    case TCBasicExpr::kChrW: {
        QVariant inner;
        if (!Evaluate(expr.parts.front(), inner, error))
            return false;
        bool ok = false;
        const int code = inner.toInt(&ok);
        // Chr$ takes a character of the code page's single-byte half; ChrW$ a UTF-16 unit, negative
        // numbers as their 16-bit pattern.
        const bool fits = expr.kind == TCBasicExpr::kChr ? code >= 0 && code <= 127 : code >= -32768 && code <= 65535;
        // A text is refused even if it reads as a number: toInt would turn "65" into 65, but
        // Chr$("65") is still an error.
        if (!ok || inner.userType() == QMetaType::QString || !fits) {
            error = Text(kIdsBadNumber);
            return false;
        }
        // The cast wraps negative codes: ChrW$(-21503) becomes 65536 - 21503 = 44033, which is the
        // syllable 0xAC01.
        out = QString(QChar(char16_t(uint16_t(code))));
        return true;
    }
    case TCBasicExpr::kJoin: {
        QString joined;
        for (const TCBasicExpr& part : expr.parts) {
            QVariant v;
            if (!Evaluate(part, v, error))
                return false;
            // Numbers join in decimal form, so "a" & 5 gives a5.
            joined += v.toString();
        }
        out = joined;
        return true;
    }
    }
    return false;
}

// Carries out one statement and returns, which leaves the caller in control between statements.
// Done comes back together with the last statement, not one call later, and at once for an empty
// script.
TCBasicMachine::StepResult TCBasicMachine::Step()
{
    const auto& statements = m_script.Statements();
    if (m_next >= statements.size())
        return StepResult::Done;
    const TCBasicStatement& s = statements[m_next];
    switch (s.kind) {
    case TCBasicStatement::kCreateObject:
        // The program's own object: a script runs in process and takes over no client's events.
        m_objects[size_t(s.target)] = &TC_IF::Program();
        break;
    case TCBasicStatement::kAssign: {
        QVariant v;
        QString error;
        if (!Evaluate(s.args.front(), v, error))
            return Fail(s.line, error);
        QVariant number;
        // Integer and Long variables both receive a 32-bit value here; the declared type sets no
        // narrower range.
        if (!TC_IF::ConvertArgument(v, TCVarType::I4, number))
            return Fail(s.line, Text(kIdsTypeMismatch));
        m_values[size_t(s.target)] = number;
        break;
    }
    case TCBasicStatement::kCall: {
        TC_IF* object = m_objects[size_t(s.object)];
        // The parser has checked the declared type, but whether a Set came first shows only now.
        if (!object)
            return Fail(s.line, Text(kIdsObjectNotSet, m_script.Variables()[size_t(s.object)].name));
        // All arguments are evaluated before the call, so an error in the last one means that the
        // method is not called at all.
        QVariantList args;
        for (const TCBasicExpr& e : s.args) {
            QVariant v;
            QString error;
            if (!Evaluate(e, v, error))
                return Fail(s.line, error);
            args.push_back(v);
        }
        QVariantList results;
        const TCCallStatus status = object->Call(s.method->dispid, args, results);
        if (status != TCCallStatus::Ok)
            return Fail(s.line, Text(kIdsTypeMismatch));
        // The results hold the return value first, if the method has one, and then the
        // by-reference values in parameter order. For a method with a result and the parameters
        // in, ref, ref they are r, b1, b2: b1 goes to the second argument and b2 to the third.
        int at = 0;
        QVariant result = QVariant::fromValue<int>(0);
        if (s.method->result != TCVarType::None && !results.isEmpty())
            result = results.at(at++);
        // A by-reference argument that names a variable receives what the method wrote.
        for (int i = 0; i < s.method->paramCount && at < results.size(); ++i) {
            if (!s.method->params[size_t(i)].byRef)
                continue;
            // The position moves on for each by-reference parameter, even when its argument is a
            // literal and the value is dropped; otherwise the next variable would get the wrong
            // value.
            const QVariant back = results.at(at++);
            const TCBasicExpr& e = s.args[size_t(i)];
            QVariant number;
            // A value that does not convert to a 32-bit number leaves the variable as it was and
            // does not end the run.
            if (e.kind == TCBasicExpr::kVariable && TC_IF::ConvertArgument(back, TCVarType::I4, number))
                m_values[size_t(e.variable)] = number;
        }
        // Written after the by-reference values, so in v = o.M(v) the return value wins. It is
        // stored as the method gave it, without the conversion an assignment makes, and is 0 for a
        // method that returns nothing.
        m_values[size_t(s.target)] = result;
        break;
    }
    }
    // Reached on success alone, since a failed statement leaves through Fail, which sets the
    // position itself.
    ++m_next;
    return m_next >= statements.size() ? StepResult::Done : StepResult::More;
}
