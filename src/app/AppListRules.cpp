#include "app/AppListRules.h"

#include "core/StrParseU.h"
#include "model/VekData.h"

#include <QFileInfo>

QString CleanProgramName(const QString& Name)
{
    return RemoveChars(Name, u"\\/:*?\"<>|").trimmed();
}

namespace {

bool TitlePartValid(const TAppRowState& Row, const QString& Placeholder)
{
    if (Row.TitleCondition == tcNone)
        return true;
    return !Row.Title.trimmed().isEmpty() &&
           (Placeholder.isEmpty() || !Row.Title.contains(Placeholder, Qt::CaseInsensitive));
}

} // namespace

bool AppRowValid(const TAppRowState& Row, const QString& Placeholder)
{
    if (Row.Condition < 0)
        return false;
    if (Row.AppCode >= AppCodes::FirstProgram)
        return !Row.Program.isEmpty() && TitlePartValid(Row, Placeholder);
    if (Row.AppCode == AppCodes::AnyProgram)
        return Row.TitleCondition != tcNone && TitlePartValid(Row, Placeholder);
    if (Row.AppCode == -1)
        return !CleanProgramName(Row.TypedName).isEmpty() && TitlePartValid(Row, Placeholder);
    return false;
}

QString AppRowEntry(const TAppRowState& Row, const QString& Placeholder)
{
    if (!AppRowValid(Row, Placeholder))
        return {};
    QString program;
    if (Row.AppCode == -1)
        program = CleanProgramName(Row.TypedName);
    else if (Row.AppCode >= AppCodes::FirstProgram)
        program = QFileInfo(Row.Program).fileName();
    if (Row.TitleCondition == tcNone)
        return program;
    const QString title = StripAsterisks(Row.Title.trimmed());
    if (title.isEmpty())
        return program;
    static const char* const formats[] = {"", "%1", "*%1*", "%1*", "*%1"};
    const QString pattern = QStringLiteral("\"") + QString::fromLatin1(formats[Row.TitleCondition]).arg(title) +
                            QStringLiteral("\"");
    return program.isEmpty() ? pattern : program + u' ' + pattern;
}

void TitlePatternToCondition(const QString& Pattern, int& Condition, QString& Text)
{
    const QString p = Pattern.trimmed();
    const bool front = p.startsWith(u'*'), back = p.endsWith(u'*');
    if (p.isEmpty()) {
        Condition = tcNone;
        Text.clear();
    } else if (front && back && p.size() >= 2) {
        Condition = tcContains;
        Text = p.mid(1, p.size() - 2);
    } else if (back) {
        Condition = tcStartsWith;
        Text = p.chopped(1);
    } else if (front) {
        Condition = tcEndsWith;
        Text = p.mid(1);
    } else {
        Condition = tcEquals;
        Text = p;
    }
}

QString AppLineProgram(const QString& Line)
{
    const qsizetype eq = Line.indexOf(u'=');
    return eq < 0 ? Line : Line.left(eq);
}

int FindAppLine(const QStringList& Lines, const QString& Name)
{
    const QString name = Name.trimmed();
    if (name.isEmpty())
        return -1;
    for (int i = 0; i < Lines.size(); ++i) {
        const QString program = AppLineProgram(Lines[i]);
        if (program.compare(name, Qt::CaseInsensitive) == 0 ||
            QFileInfo(program).fileName().compare(QFileInfo(name).fileName(), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QList<TStoredAppRow> StoredAppRows(const QString& List)
{
    TAppList apps;
    ParseAppList(List, apps);
    QList<TStoredAppRow> rows;
    for (const TAppEntry& e : apps) {
        if (e.Titles.isEmpty())
            rows.append({e.Name.trimmed(), QString()});
        for (const QString& t : e.Titles)
            rows.append({e.Name.trimmed(), t});
    }
    return rows;
}

QString JoinAppEntries(const QStringList& Entries)
{
    QString list;
    for (const QString& e : Entries)
        if (!e.isEmpty())
            list = MergeAppLists(list, e);
    return list;
}
