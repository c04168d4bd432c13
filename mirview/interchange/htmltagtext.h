// CHtmlTagText: one tag's text (such as a meta tag) split into its name and its attributes,
// forgivingly and without decoding entities, for looks at single tags before the tokenizer runs
// (the character set of a page's meta tags). Any thread.
#pragma once

#include <QString>
#include <QStringList>

class CHtmlTagText {
public:
    explicit CHtmlTagText(const QString& source);
    virtual ~CHtmlTagText() = default;

    // The value of the first attribute whose name matches without case; empty when none.
    QString GetValue(const QString& name) const;

    const QString& TagName() const { return m_tagName; }
    const QStringList& Names() const { return m_names; }
    const QStringList& Values() const { return m_values; }

private:
    void Parse(QString text);

    QString m_tagName;
    QStringList m_names;
    QStringList m_values; // as long as m_names; empty for a name without value
    QString m_source;
};
