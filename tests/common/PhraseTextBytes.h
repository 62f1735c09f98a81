#pragma once
// What the phrases' texts of a plain phrase document take as the program keeps them: one
// byte a character for a text of Latin-1 characters, two for any other. The measures of
// memory beyond the texts (end-to-end and benchmarks) subtract it.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <algorithm>

// Calls Each with the decoded value (base64, UTF-8) of every <Name> element of Xml, in
// order, until Each answers false.
template <class F>
void ForEachDocumentValue(QByteArrayView Xml, const QByteArray& Name, F&& Each)
{
    const QByteArray open = '<' + Name + '>', close = "</" + Name + '>';
    for (qsizetype from = 0;;) {
        const qsizetype at = Xml.indexOf(open, from);
        const qsizetype end = at < 0 ? -1 : Xml.indexOf(close, at + open.size());
        if (end < 0)
            return;
        from = end + close.size();
        const QByteArrayView value = Xml.sliced(at + open.size(), end - at - open.size());
        if (!Each(QString::fromUtf8(QByteArray::fromBase64(value.toByteArray()))))
            return;
    }
}

inline double PhraseTextBytes(QByteArrayView Xml)
{
    double bytes = 0;
    ForEachDocumentValue(Xml, "text", [&bytes](const QString& Text) {
        const bool latin1 = std::all_of(Text.cbegin(), Text.cend(), [](QChar c) { return c.unicode() < 256; });
        bytes += double(Text.size()) * (latin1 ? 1 : 2);
        return true;
    });
    return bytes;
}
