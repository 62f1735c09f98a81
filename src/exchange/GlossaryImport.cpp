#include "exchange/ListImports.h"

#include "model/VekFolder.h"
#include "model/VekPhrase.h"

#include <QIODevice>

int ReadGlossary(QIODevice& Device, const QString& Name, TCustomVekFolder* Folder, const TImportProgress& Progress,
                 TImportReport* Report)
{
    const QStringList lines = ImportLines(DecodeImportText(ReadImportDevice(Device, Name)));
    Folder->SetRightAutoCharsMode(AutotextCharsModes::Refine);
    Folder->SetAutoPaste(false);
    Folder->SaveMainSQL();
    int created = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if ((i & 255) == 0 && !ImportTick(Progress, i, lines.size()))
            break;
        QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'['))
            continue;
        const qsizetype brace = line.indexOf(u'}');
        if (brace < 0) {
            if (Report)
                Report->Leave(TLeftOutReason::NotUnderstood, int(i + 1), line);
            continue;
        }
        line.remove(0, brace + 2); // the part in braces and its separating character
        qsizetype end = line.indexOf(u'\t');
        const qsizetype blank = line.indexOf(u' ');
        if (end >= 0 && blank >= 0 && blank < end)
            end = blank;
        QString abbr, text;
        if (end < 0) {
            text = line;
        } else {
            abbr = line.left(end).trimmed();
            text = line.mid(end + 1);
        }
        const QString start = text.left(6);
        const QString autotext = abbr.size() < 2 ? start : abbr + u'|' + start;
        TVekPhrase* p = AppendImportedPhrase(Folder, ImportDescription(text), EscapeMacroText(text), autotext);
        if (!p) {
            if (Report)
                Report->Leave(TLeftOutReason::Refused, int(i + 1), line);
            continue;
        }
        p->SetRightAutoCharsMode(AutotextCharsModes::Refine);
        p->SetAutoPaste(false);
        p->SaveAllSQL();
        ++created;
    }
    return created;
}
