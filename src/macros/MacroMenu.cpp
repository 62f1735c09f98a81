#include "macros/MacroMenu.h"

namespace {

struct TLdapAttribute {
    int TextId;
    const char* Name;
};

constexpr TLdapAttribute kLdapAttributes[LDAPAttributeCount] = {
    {2000, "name"},        {2001, "mail"},       {2002, "mailNickname"}, {2003, "telephoneNumber"},
    {2004, "streetAddress"}, {2005, "postalCode"}, {2006, "l"},          {2007, ""}};

constexpr int kDirectoryRow = 5;

bool SubmenuAllowed(int TextId, TVekMacroTypes Kinds)
{
    switch (TextId) {
    case 1199:
    case 1624:
        return Kinds.Contains(TVekMacroType::mtAction);
    case 1600:
        return Kinds.Contains(TVekMacroType::mtFormElement);
    case 1622:
        return Kinds.Contains(TVekMacroType::mtInsert);
    default:
        return true;
    }
}

int SubmenuImage(int TextId)
{
    return TextId == 1198 ? 6 : TextId == 1600 ? 5 : -1;
}

class TLayoutReader {
public:
    TLayoutReader(const QString& Layout, TVekMacroTypes Kinds) : fText(Layout), fKinds(Kinds) {}

    // Fills one level from fPos up to its "]" or the end.
    QList<TMacroMenuEntry> Level()
    {
        QList<TMacroMenuEntry> level;
        QString number;
        TPending pending = TPending::None;
        while (fPos < fText.size()) {
            const QChar c = fText.at(fPos++);
            if (c == u'#' || c == u'>') {
                Add(level, pending, number);
                pending = c == u'#' ? TPending::Command : TPending::Submenu;
            } else if (c == u'[') {
                TMacroMenuEntry* submenu = Add(level, pending, number);
                pending = TPending::None;
                QList<TMacroMenuEntry> children = Level();
                if (submenu)
                    submenu->Children = std::move(children);
            } else if (c == u'-') {
                Add(level, pending, number);
                if (!level.isEmpty() && level.last().Kind != TMacroMenuEntry::Separator)
                    level.append({TMacroMenuEntry::Separator, MacroMenuSeparatorTag, 0, -1, {}});
                pending = TPending::None;
            } else if (c == u']') {
                break;
            } else {
                number += c;
            }
        }
        Add(level, pending, number);
        // A separator that ends a level separates nothing.
        if (!level.isEmpty() && level.last().Kind == TMacroMenuEntry::Separator)
            level.removeLast();
        return level;
    }

private:
    enum class TPending { None, Command, Submenu };

    TMacroMenuEntry* Add(QList<TMacroMenuEntry>& Level, TPending Pending, QString& Number)
    {
        bool ok = false;
        const int n = Number.toInt(&ok);
        Number.clear();
        if (!ok || Pending == TPending::None)
            return nullptr;
        if (Pending == TPending::Submenu) {
            if (!SubmenuAllowed(n, fKinds))
                return nullptr;
            Level.append({TMacroMenuEntry::Submenu, n, n, SubmenuImage(n), {}});
            return &Level.last();
        }
        const TMacroCommandRec* row = MacroCommandRow(n);
        if (!row || !fKinds.Contains(row->Kind))
            return nullptr;
        TMacroMenuEntry e{TMacroMenuEntry::Command, n, row->TitleID, n == 0 ? 4 : -1, {}};
        if (n == kDirectoryRow) {
            for (int i = 0; i < LDAPAttributeCount; ++i) {
                if (i == LDAPAttributeCount - 1)
                    e.Children.append({TMacroMenuEntry::Separator, MacroMenuSeparatorTag, 0, -1, {}});
                e.Children.append({TMacroMenuEntry::DirectoryAttribute, i, kLdapAttributes[i].TextId, -1, {}});
            }
        }
        Level.append(std::move(e));
        return &Level.last();
    }

    const QString& fText;
    TVekMacroTypes fKinds;
    qsizetype fPos = 0;
};

} // namespace

const QString& MacroMenuLayout()
{
    // Date and time, clipboard, phrases and variables, form elements, programs and
    // windows, keys and mouse; then the functions: input and numbers, text, files,
    // web services, system information.
    static const QString layout = QStringLiteral(
        ">1623[#12#13#11-#14]>1198[#7-#8#9]>1622[#10#15#63-#16#17#52#77-#53#54#55#64]"
        ">1600[#41#42#43#44#45#46#47]>1199[#18#19#20#21#23-#6#72#81-#48#49#50-#83#84]"
        ">1624[#40#56#57#58#59-#24#26]"
        "#3-#0#1#4#2#51#22#5-#29#30#34#35#31#32#33#36#37#38#39#85#86#65#66#71#25-#67#68#69"
        "-#27#28#73#74#75#76#78-#70#79#80#82-#60#61");
    return layout;
}

QList<TMacroMenuEntry> BuildMacroMenuEntries(const QString& Layout, TVekMacroTypes Kinds)
{
    return TLayoutReader(Layout, Kinds).Level();
}

int GetLDAPAttributeTitleID(int I)
{
    return I >= 0 && I < LDAPAttributeCount ? kLdapAttributes[I].TextId : -1;
}

QString GetLDAPAttributeName(int I)
{
    return I >= 0 && I < LDAPAttributeCount ? QString::fromLatin1(kLdapAttributes[I].Name) : QString();
}

bool FindMacroAtPos(const QString& Text, qsizetype& Pos, QStringView Opener, QString& Macro, QStringView Closer)
{
    Macro.clear();
    if (Pos < 0 || Pos > Text.size() || Opener.isEmpty() || Closer.isEmpty())
        return false;
    const qsizetype open = QStringView(Text).left(std::min(Text.size(), Pos + Opener.size())).lastIndexOf(Opener);
    if (open < 0 || open > Pos)
        return false;
    const qsizetype start = open + Opener.size();
    int level = 0;
    for (qsizetype i = start; i < Text.size(); ++i) {
        if (QStringView(Text).mid(i).startsWith(Closer)) {
            if (level == 0) {
                Macro = Text.mid(start, i - start);
                Pos = start;
                return true;
            }
            --level;
            i += Closer.size() - 1;
        } else if (QStringView(Text).mid(i).startsWith(Opener)) {
            ++level;
            i += Opener.size() - 1;
        }
    }
    return false;
}

bool IsInsideMacro(const QString& Text, qsizetype Pos, QStringView Opener, QStringView Closer)
{
    const QStringView s = QStringView(Text).left(std::clamp<qsizetype>(Pos, 0, Text.size()));
    int count = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.mid(i).startsWith(Opener)) {
            ++count;
            i += Opener.size() - 1;
        } else if (s.mid(i).startsWith(Closer)) {
            --count;
            i += Closer.size() - 1;
        }
    }
    return count > 0;
}
