#include "app/SWFrameRules.h"

#include "core/Logger.h"
#include "platform/DesktopShell.h"

#include <QFileInfo>
#include <QUrl>
#include <initializer_list>

int SWExpandEntryOf(TAutotextCharsMode RightMode)
{
    return RightMode == 7 ? 0 : RightMode == 1 ? 2 : 1;
}

TAutotextCharsMode SWExpandEntryMode(int Entry)
{
    switch (Entry) {
    case 0: return 7;
    case 1: return 2;
    case 2: return 1;
    default: return -1;
    }
}

int SWCaseEntryOf(bool AutoCase, bool CaseSensitive)
{
    return AutoCase ? 2 : CaseSensitive ? 0 : 1;
}

int BraceBalance(const QString& S, bool CountAll)
{
    int n = 0;
    for (qsizetype i = 0; i < S.size(); ++i) {
        if (S[i] == u'{' && i + 1 < S.size() && S[i + 1] == u'#') {
            ++n;
            ++i;
        } else if (S[i] == u'}' && (n > 0 || CountAll)) {
            --n;
        }
    }
    return n;
}

bool NeedsClosingBrace(const QString& Text, int Caret)
{
    if (Text.isEmpty() || Caret <= 0 || Caret > Text.size() || Text[Caret - 1] != u'{')
        return false;
    const QString left = Text.left(Caret);
    QString right = Text.mid(Caret);
    if (right.endsWith(QLatin1String("\r\n")))
        right.chop(2);
    return BraceBalance(left, false) + BraceBalance(right, true) >= 0;
}

namespace {

bool MarkerBefore(const QString& Text, int Pos, std::initializer_list<const char*> Markers)
{
    for (int k = std::min(Pos, int(Text.size()) - 1); k >= 0; --k) {
        if (Text[k] == u'}' || Text[k] == u'\r' || Text[k] == u'\n')
            return false;
        for (const char* m : Markers) {
            const int len = int(qstrlen(m));
            if (k >= len && QStringView(Text).mid(k - len, len).compare(QLatin1String(m), Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

}  // namespace

bool IsInAutotextArgument(const QString& Text, int Pos)
{
    return MarkerBefore(Text, Pos, {"{#insert ", " -autotext ", " -folder ", " -yes ", " -no "});
}

bool IsInPathArgument(const QString& Text, int Pos)
{
    return MarkerBefore(Text, Pos,
                        {" -file ", " -workdir ", "{#insertfile ", "{#url ", "{#open ", "{#openfolder ", "{#run ",
                         "{#dictionary "});
}

QString CleanArgumentPath(const QString& S)
{
    QString p = S;
    qsizetype q = p.indexOf(u'"');
    if (q >= 0) {
        p.remove(0, q + 1);
        q = p.indexOf(u'"');
        if (q >= 0)
            p.truncate(q);
    }
    const qsizetype sel = p.indexOf(QLatin1String("/select,"));
    if (sel >= 0)
        p.remove(0, sel + 8);
    return p.trimmed();
}

bool ShowPathInExplorer(const QString& S)
{
    const QString path = CleanArgumentPath(S);
    const QFileInfo fi(path);
    IDesktopShell& shell = Desktop().Shell();
    bool ok;
    if (fi.isFile())
        ok = shell.ShowInFolder(fi.absoluteFilePath());
    else if (fi.isDir())
        ok = shell.OpenUrl(QUrl::fromLocalFile(fi.absoluteFilePath()));
    else
        ok = shell.OpenUrl(QUrl::fromUserInput(path));
    if (!ok)
        Logger().Add(QStringLiteral("Cannot show \"%1\": %2").arg(path, shell.LastError()), true, lmUI);
    return ok;
}
