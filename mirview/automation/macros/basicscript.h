// Our interpreter of the BASIC subset the macro recorder writes: one "Sub Main" with Dim
// declarations (Object, Integer, Long), the automation object made by CreateObject("ZEL90.IF"),
// assignments of method results ("v = obj.Method(args)") and of variables, comments, signed
// integers, strings (a doubled quote stands for one) joined with "&", Chr$ and ChrW$. The whole
// text is parsed before anything runs; a script can reach nothing but the automation methods.
// Statements run one at a time so the caller can keep its window alive between them.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QVariant>

struct TCDispatchEntry;
class TC_IF;

struct TCBasicError {
    int line = 0; // 1-based; 0 when the error belongs to no line
    QString message;
};

// One expression: a number, a text, a variable, Chr$/ChrW$ of an expression, or a join.
struct TCBasicExpr {
    enum Kind { kNumber, kText, kVariable, kChr, kChrW, kJoin };
    Kind kind = kNumber;
    int64_t number = 0;
    QString text;
    int variable = -1;
    std::vector<TCBasicExpr> parts; // the operand of Chr$/ChrW$, the pieces of a join
};

struct TCBasicStatement {
    enum Kind { kCreateObject, kCall, kAssign };
    Kind kind = kAssign;
    int line = 0;
    int target = -1; // the variable assigned
    int object = -1; // the object variable of a call
    const TCDispatchEntry* method = nullptr;
    std::vector<TCBasicExpr> args; // a call's arguments; kAssign: the one value
};

struct TCBasicVariable {
    enum Type { kObject, kInteger, kLong };
    QString name;
    Type type = kLong;
};

class TCBasicScript {
public:
    // The text of a script file: UTF-8 after a byte-order mark, else the system's code page.
    static QString DecodeFile(const QByteArray& bytes);

    // Parses a whole script; false with the first error (nothing is kept then).
    bool Parse(const QString& text, TCBasicError& error);

    const std::vector<TCBasicStatement>& Statements() const { return m_statements; }
    const std::vector<TCBasicVariable>& Variables() const { return m_variables; }

private:
    friend class TCBasicParser;
    std::vector<TCBasicStatement> m_statements;
    std::vector<TCBasicVariable> m_variables;
};

// Runs a parsed script statement by statement.
class TCBasicMachine {
public:
    enum class StepResult { More, Done, Failed };

    explicit TCBasicMachine(const TCBasicScript& script);

    // Runs the next statement.
    StepResult Step();
    bool Finished() const { return m_next >= m_script.Statements().size(); }
    int Executed() const { return int(m_next); }
    const TCBasicError& Error() const { return m_error; }
    QVariant Value(const QString& variable) const;

private:
    bool Evaluate(const TCBasicExpr& expr, QVariant& out, QString& error) const;
    StepResult Fail(int line, const QString& message);

    const TCBasicScript& m_script;
    std::vector<QVariant> m_values;
    std::vector<TC_IF*> m_objects;
    size_t m_next = 0;
    TCBasicError m_error;
};
