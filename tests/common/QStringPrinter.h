#pragma once
// GoogleTest prints a QString of a failed expectation as its text, in quotes.
#include <QString>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
