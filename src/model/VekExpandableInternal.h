#pragma once
// What the source files of an expandable item share: VekExpandable.cpp (its trigger
// options), VekExpandableText.cpp and VekExpandableStore.cpp.

#include <QChar>
#include <QString>

namespace VekExpandableParts {

inline const QString kLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
inline const QString kDigits = QStringLiteral("0123456789");
inline const QChar kNul(u'\0');

// The fixed character set of modes 3 to 9.
QString FixedModeChars(int Mode);

// Substring test of a one-character text in a set; an empty text never occurs.
bool OccursIn(const QString& Ch, const QString& Set);

bool IsNul(const QString& Ch);

// Whether a neighbouring character fits a side's fixed set (modes 3 to 9) or the
// item's own set (mode 10).
bool FitsSetMode(int Mode, const QString& Ch, const QString& Own);

} // namespace VekExpandableParts

// Only the expandable item's own source files include this header.
using namespace VekExpandableParts;
