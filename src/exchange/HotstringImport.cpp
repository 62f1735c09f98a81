#include "exchange/HotstringImport.h"

#include "core/GenFuncU.h"
#include "core/StrParseU.h"
#include "model/VekFolder.h"
#include "model/VekPhrase.h"

#include <QIODevice>

namespace {

constexpr int MaxDescLength = 128;

TCustomVekFolder* NewHotstringFolder(TCustomVekFolder* Parent, const QString& Desc, const QString& Name)
{
    auto* f = dynamic_cast<TCustomVekFolder*>(
        Parent->InsertNew(Parent->LastChild(), VekDataTypes::Folder, Desc, GetWindowsUserName(), true));
    if (!f)
        throw EImportError(QStringLiteral("Cannot create the folder \"%1\" for %2").arg(Desc, Name));
    f->SetShowInPopup(false);
    // Autotexts and hotkeys of a folder share one switch here: switching hotkeys off
    // would switch the imported abbreviations off too.
    f->SetAutotextActive(true);
    f->SetAutoPaste(true);
    f->SetReplaceAutotext(true);
    return f;
}

// Leading blanks and control characters removed.
QString TrimLeftControl(const QString& S)
{
    qsizetype i = 0;
    while (i < S.size() && S[i].unicode() <= 32)
        ++i;
    return S.mid(i);
}

// A comment starts at ";" after a blank or a tab (a ";" inside a word is text).
QString CutComment(const QString& R)
{
    for (qsizetype i = 1; i < R.size(); ++i)
        if (R[i] == u';' && (R[i - 1] == u' ' || R[i - 1] == u'\t'))
            return R.left(i);
    return R;
}

bool IsBlockOpen(const QString& L) { return L == u"(" || L == u"{"; }
bool IsBlockClose(const QString& L) { return L == u")" || L == u"}"; }

} // namespace

THotstringResult ReadHotstrings(QIODevice& Device, const QString& Name, TCustomVekFolder* Folder,
                                const THotstringFolders& Descriptions, const TImportProgress& Progress)
{
    THotstringResult r;
    const QStringList lines = ImportLines(DecodeImportText(ReadImportDevice(Device, Name)));
    r.Main = NewHotstringFolder(Folder, Descriptions.Main, Name);
    // The permissions are set while the folder is empty: set later, they would register
    // every phrase of a large script again, one by one.
    r.Main->SetPermissions(GetWindowsUserName(), GetWorkgroupName(), GetUserGroups(), QString(), QString(),
                           QString(), QString(), GetWindowsUserName(), GetWindowsUserName());
    const qsizetype count = lines.size();
    for (qsizetype i = 0; i < count; ++i) {
        if ((i & 255) == 0 && !ImportTick(Progress, i, count)) {
            r.Cancelled = true;
            break;
        }
        QString t = TrimLeftControl(lines[i]);
        if (!t.startsWith(u':'))
            continue;
        t.remove(0, 1);
        const qsizetype colon = t.indexOf(u':');
        if (colon < 0)
            continue;
        const QString options = t.left(colon);
        t.remove(0, colon + 1);
        const qsizetype sep = t.indexOf(QLatin1String("::"));
        if (sep < 0)
            continue;
        // The subfolders come at their first hotstring.
        auto sub = [&](TCustomVekFolder*& F, const QString& Desc, TAutotextCharsMode Left) {
            if (!F) {
                F = NewHotstringFolder(r.Main, Desc, Name);
                F->SetLeftAutoCharsMode(Left);
                F->SetRightAutoCharsMode(3);
                F->SaveAllSQL();
            }
            return F;
        };
        TCustomVekFolder* target = r.Main;
        if (options.contains(u'*'))
            target = sub(r.Immediate, Descriptions.Immediate, 2);
        else if (options.contains(u'?'))
            target = sub(r.InWord, Descriptions.InWord, 3);
        const QString abbr = t.left(sep);
        const QString repl = t.mid(sep + 2);
        if (!repl.isEmpty()) {
            // Commas are literal text: one replacement, one phrase.
            const QString piece = CutComment(repl).trimmed();
            if (!piece.isEmpty() && CompareTextInvariant(piece, abbr) != 0
                && AppendImportedPhrase(target, ImportDescription(piece, MaxDescLength), EscapeMacroText(piece), abbr))
                ++r.Phrases;
            continue;
        }
        if (i + 1 >= count || !IsBlockOpen(lines[i + 1]))
            continue;
        QStringList block;
        qsizetype j = i + 2;
        while (j < count && !IsBlockClose(lines[j]))
            block.append(lines[j++]);
        const QString text = block.join(QLatin1String("\r\n"));
        if (AppendImportedPhrase(target, ImportDescription(text, MaxDescLength), EscapeMacroText(text), abbr))
            ++r.Phrases;
        i = j;
    }
    return r;
}
