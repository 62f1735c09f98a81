// The text helpers of the trigger options: autotext alternatives, delimiter characters
// and their modes, application lists, trimming and case, and generated autotexts.

#include "model/VekData.h"
#include "model/VekExpandableInternal.h"


// ====================================================================== module helpers

bool MatchTitlePatterns(const QStringList& Patterns, const QString& Title)
{
    for (const QString& p : Patterns)
        if (MatchWildcard(p, Title))
            return true;
    return false;
}

QStringList SplitAutotextList(const QString& Value)
{
    if (Value.isEmpty())
        return {};
    return Value.split(u'|');
}

QString FirstAutotextAlternative(const QString& Value)
{
    const qsizetype p = Value.indexOf(u'|');
    return p < 0 ? Value : Value.left(p);
}

QString DecodeDelimiterChars(const QString& Text)
{
    QString s = Text;
    s.replace(QLatin1String("#0"), QString(kNul));
    s.replace(QLatin1String("#9"), QStringLiteral("\t"));
    s.replace(QLatin1String("#10"), QStringLiteral("\n"));
    s.replace(QLatin1String("#13"), QStringLiteral("\r"));
    return s;
}

QString EncodeDelimiterChars(const QString& Text)
{
    QString s;
    s.reserve(Text.size() + 8);
    for (QChar c : Text) {
        switch (c.unicode()) {
        case 0:
            s.append(QLatin1String("#0"));
            break;
        case 9:
            s.append(QLatin1String("#9"));
            break;
        case 10:
            s.append(QLatin1String("#10"));
            break;
        case 13:
            s.append(QLatin1String("#13"));
            break;
        default:
            s.append(c);
        }
    }
    return s;
}

int DelimiterTextToMode(QString& Text, bool IsLeft)
{
    Text.replace(QLatin1String("Enter"), QStringLiteral("\r"), Qt::CaseInsensitive);
    Text.replace(QLatin1String("Tab"), QStringLiteral("\t"), Qt::CaseInsensitive);
    Text.replace(QLatin1String("Space"), QStringLiteral(" "), Qt::CaseInsensitive);
    Text.replace(QLatin1String("Leezeichen"), QStringLiteral(" "), Qt::CaseInsensitive);
    if (Text.isEmpty())
        return 0;
    const TSharedDataModelSettings& s = SharedDataModelSettings();
    if (Text == (IsLeft ? s.CharsBefore : s.CharsAfter))
        return 2;
    if (Text == kLetters)
        return 3;
    if (Text == kDigits || Text == u"1234567890" || Text == u"9876543210")
        return 4;
    if (Text == u"\r\n" || Text == u"\r" || Text == u"\n")
        return 5;
    if (Text == u"\t")
        return 6;
    if (Text == u" ")
        return 7;
    if (Text == u".")
        return 8;
    if (Text == u",")
        return 9;
    return 10;
}

QString DelimiterCharsToEditText(const QString& Text)
{
    QString s;
    for (QChar c : Text) {
        switch (c.unicode()) {
        case 13:
            s += u' ' + VekText(1552) + u' ';
            break;
        case 9:
            s += u' ' + VekText(1551) + u' ';
            break;
        case 0:
            s += QLatin1String("#0");
            break;
        case 10:
            s += QLatin1String("#10");
            break;
        default:
            s += c;
        }
    }
    return s;
}

QString DelimiterCharsToCommaText(const QString& Text)
{
    QStringList parts;
    for (QChar c : Text) {
        switch (c.unicode()) {
        case 13:
            parts.append(VekText(1552));
            break;
        case 9:
            parts.append(VekText(1551));
            break;
        case 0:
            parts.append(QStringLiteral("#0"));
            break;
        case 10:
            parts.append(QStringLiteral("#10"));
            break;
        default:
            parts.append(QString(c));
        }
    }
    return parts.join(QLatin1String(", "));
}

int GetSimpleTriggerMode(TAutotextCharsMode LeftMode, TAutotextCharsMode RightMode, bool AutoPaste, bool RemoveChar,
                         bool CaseSensitive)
{
    if (RemoveChar || CaseSensitive)
        return 3;
    if (LeftMode == 2 && RightMode == 2 && AutoPaste)
        return 1;
    if (LeftMode == 1 && RightMode == 0)
        return AutoPaste ? 0 : 2;
    return 3;
}

QString SubtractAppLists(const QString& A, const QString& B)
{
    if (B.isEmpty())
        return A;
    TAppList a, b;
    ParseAppList(A, a);
    ParseAppList(B, b);
    for (const TAppEntry& eb : b) {
        const int i = IndexOfApp(a, eb.Name);
        if (i < 0)
            continue;
        if (eb.Titles.isEmpty()) {
            a.removeAt(i);
            continue;
        }
        TAppEntry& ea = a[i];
        if (ea.Titles.isEmpty())
            continue;
        for (const QString& t : eb.Titles) {
            for (qsizetype k = 0; k < ea.Titles.size(); ++k)
                if (ea.Titles[k].compare(t, Qt::CaseInsensitive) == 0) {
                    ea.Titles.removeAt(k);
                    break;
                }
        }
        if (ea.Titles.isEmpty())
            a.removeAt(i);
    }
    return AppListToText(a);
}

QString MergeAppLists(const QString& A, const QString& B)
{
    if (A.isEmpty())
        return B;
    if (B.isEmpty())
        return A;
    TAppList a, b;
    ParseAppList(A, a);
    ParseAppList(B, b);
    for (const TAppEntry& eb : b) {
        const int i = IndexOfApp(a, eb.Name);
        if (i < 0) {
            a.append(eb);
            continue;
        }
        TAppEntry& ea = a[i];
        for (const QString& t : eb.Titles)
            if (!ea.Titles.contains(t, Qt::CaseInsensitive))
                ea.Titles.append(t);
    }
    return AppListToText(a);
}

void DiffAppLists(const QString& A, const QString& B, QString& OnlyInB, QString& OnlyInA)
{
    OnlyInB = SubtractAppLists(B, A);
    OnlyInA = SubtractAppLists(A, B);
}

bool CanPasteByKeys(const QString& Text) { return Text.size() <= KeyPasteLengthLimit; }

QString ApplyTrimMode(const QString& Text, int Mode)
{
    switch (Mode) {
    case 0:
        return Text.trimmed();
    case 1: {
        qsizetype i = 0;
        while (i < Text.size() && Text[i].unicode() <= 32)
            ++i;
        return Text.mid(i);
    }
    case 2: {
        qsizetype n = Text.size();
        while (n > 0 && Text[n - 1].unicode() <= 32)
            --n;
        return Text.left(n);
    }
    default:
        return Text;
    }
}

QString ChangeTextCase(const QString& Text, bool Upper, bool FirstOnly)
{
    if (!FirstOnly)
        return Upper ? Text.toUpper() : Text.toLower();
    if (Text.isEmpty())
        return Text;
    const QString first = Text.left(1);
    return (Upper ? first.toUpper() : first.toLower()) + Text.mid(1);
}

QString GenerateAutotext(const QString& Text, const QString& OldAutotext, int FirstN, int LastM, int Mode,
                         bool Append, bool EachAlternative)
{
    QString res;
    if (FirstN > 0) {
        if (Mode == 0) {
            for (const QString& w : Text.split(u' ', Qt::SkipEmptyParts))
                res += w.left(FirstN);
        } else if (Mode == 1) {
            res = Text.left(FirstN);
        }
    }
    if (LastM > 0 && (FirstN == 0 || Text.size() - FirstN >= LastM))
        res += Text.right(LastM);
    if (!Append)
        return res;
    if (!EachAlternative)
        return OldAutotext + res;
    QStringList alts = SplitAutotextList(OldAutotext);
    for (QString& a : alts)
        a += res;
    return alts.join(u'|');
}
