#include "exchange/ListImports.h"

#include "core/StrParseU.h"
#include "input/ExShortcuts.h"
#include "macros/Macros.h"
#include "model/VekFolder.h"
#include "model/VekPhrase.h"
#include "platform/KeyTables.h"

#include <QIODevice>
#include <QtEndian>

namespace {

constexpr qsizetype HeaderSize = 212;

// Reads fields of a record without ever passing the end of the data: a field that runs
// past it takes what remains.
class TRecordReader {
public:
    explicit TRecordReader(const QByteArray& Data) : fData(Data) {}
    qsizetype Pos = HeaderSize;
    quint32 UInt32()
    {
        quint32 v = 0;
        for (int i = 0; i < 4 && Pos < fData.size(); ++i, ++Pos)
            v |= quint32(uchar(fData[Pos])) << (8 * i);
        return v;
    }
    quint8 Byte() { return Pos < fData.size() ? quint8(fData[Pos++]) : 0; }
    QByteArray Bytes(quint32 N)
    {
        const qsizetype n = qMin<qsizetype>(N, fData.size() - qMin(Pos, fData.size()));
        QByteArray b = fData.mid(Pos, n);
        Pos += n;
        return b;
    }

private:
    const QByteArray& fData;
};

QString Arguments(const QString& Inner, QString* Word)
{
    const qsizetype blank = Inner.indexOf(u' ');
    *Word = blank < 0 ? Inner : Inner.left(blank);
    return blank < 0 ? QString() : Inner.mid(blank + 1);
}

QString ReplaceFirst(QString Text, const QString& What, const QString& By)
{
    const qsizetype i = Text.indexOf(What, 0, Qt::CaseInsensitive);
    if (i >= 0)
        Text.replace(i, What.size(), By);
    return Text;
}

QString ShorthandInput(const QString& Args)
{
    QStringList parts = Args.trimmed().split(u'\r');
    for (QString& p : parts)
        p = p.trimmed();
    parts[0] = ReplaceFirst(parts[0], QStringLiteral("@SINGLE"), QString());
    const qsizetype sep = parts[0].indexOf(QLatin1String("@SEP="));
    if (sep >= 0)
        parts[0] = parts[0].left(sep);
    parts[0] = parts[0].trimmed();
    if (parts.size() == 2)
        return QStringLiteral("{#input -head %1 -def %2 -single}").arg(parts[0], parts[1]);
    if (parts.size() > 2)
        return QStringLiteral("{#formcombobox -text %1 -items %2}").arg(parts[0], parts.mid(1).join(u'|'));
    return QString();
}

QString ShorthandKey(const QString& Args)
{
    const TExShortcut hk = TextToHotkey(Args.trimmed());
    std::uint8_t vk = 0, flags = 0;
    bool win = false;
    SplitHotkey(hk, vk, flags, win);
    QStringList opened;
    if (flags & sfCtrl)
        opened.append(QStringLiteral("{#CTRL"));
    if (flags & sfShift)
        opened.append(QStringLiteral("{#SHIFT"));
    if (flags & sfAlt)
        opened.append(QStringLiteral("{#ALT"));
    QString r = opened.join(u' ');
    const std::uint16_t scan = StandardKeyToScan(vk);
    int found = -1;
    for (int i = 0; scan && i < MacroKeyNameCount; ++i)
        if (MacroKeyNames()[i].ScanCode == scan) {
            found = i;
            break;
        }
    int commands = int(opened.size());
    if (found >= 0) {
        if (!r.isEmpty())
            r += u' ';
        r += QStringLiteral("{#") + MacroKeyNames()[found].Name;
        ++commands;
    } else {
        if (r.isEmpty()) {
            r = QStringLiteral("{#NONE ");
            ++commands;
        } else {
            r += u' ';
        }
        r += QStringLiteral("-chars ") + QString(QChar(vk)).toLower();
    }
    return r + QString(commands, u'}');
}

} // namespace

QString ConvertShorthandCommand(const QString& Inner)
{
    QString word;
    const QString args = Arguments(Inner, &word);
    if (word.endsWith(u')'))
        word = word.left(word.indexOf(u'('));
    const QString w = word.toUpper();
    if (w == u"INPUT")
        return ShorthandInput(args);
    if (w == u"INPUTDATE") {
        QString a = ReplaceFirst(args, QStringLiteral("@LONG"), QStringLiteral("-f dddddd"));
        a = ReplaceFirst(a, QStringLiteral("@SHORT"), QStringLiteral("-f ddddd"));
        return QStringLiteral("{#calendar -head ") + a + u'}';
    }
    if (w == u"KEY")
        return ShorthandKey(args);
    if (w == u"SHORTDATE")
        return QStringLiteral("{#datetime -f ddddd}");
    if (w == u"SHORTTIME")
        return QStringLiteral("{#datetime -f t}");
    if (w == u"LONGDATE")
        return QStringLiteral("{#datetime -f dddddd}");
    if (w == u"LONGTIME")
        return QStringLiteral("{#datetime -f tt}");
    if (w == u"INPUTMSG")
        return QStringLiteral("{#msgbox -text ") + args + u'}';
    if (w == u"PAUSE")
        return QStringLiteral("{#sleep ") + args.trimmed() + QStringLiteral("000}");
    return QString();
}

QString ConvertShorthandBlocks(const QString& Text)
{
    QString t = Text;
    qsizetype pos = 0;
    // Each round removes the "{@" it converts, and a result never begins with one, so
    // the scan ends; a block without its "}" stays as it stands.
    while ((pos = t.indexOf(QLatin1String("{@"), pos)) >= 0) {
        int depth = 1;
        qsizetype i = pos + 2;
        for (; i < t.size(); ++i) {
            if (t[i] == u'{' && i + 1 < t.size() && t[i + 1] == u'@') {
                ++depth;
                ++i;
            } else if (t[i] == u'}' && --depth == 0) {
                break;
            }
        }
        if (i >= t.size())
            break;
        t.replace(pos, i - pos + 1, ConvertShorthandCommand(t.mid(pos + 2, i - pos - 2)));
    }
    return t;
}

int ReadShorthand(QIODevice& Device, const QString& Name, TCustomVekFolder* Folder, const TImportProgress& Progress,
                  TImportReport* Report)
{
    const QByteArray data = ReadImportDevice(Device, Name);
    Folder->SetRightAutoCharsMode(0);
    Folder->SaveMainSQL();
    TRecordReader in(data);
    int created = 0, record = 0;
    while (in.Pos < data.size() - 1) {
        if ((++record & 255) == 0 && !ImportTick(Progress, in.Pos, data.size()))
            break;
        const quint32 shortcut = in.UInt32();
        if (shortcut > 0xFFFF)
            throw EImportError(QStringLiteral("%1 is damaged: record %2 has the shortcut value %3")
                                   .arg(Name).arg(record).arg(shortcut));
        const QString abbr = AnsiToString(in.Bytes(in.Byte()));
        const QString desc = AnsiToString(in.Bytes(in.Byte()));
        QByteArray text = in.Bytes(in.UInt32());
        text.chop(1); // the terminating zero
        const QString converted = ConvertShorthandBlocks(EscapeMacroText(AnsiToString(text)));
        TVekPhrase* p = AppendImportedPhrase(Folder, ImportDescription(desc.isEmpty() ? abbr : desc), converted, abbr);
        if (!p) {
            if (Report)
                Report->Leave(TLeftOutReason::Refused, record, abbr);
            continue;
        }
        std::uint8_t flags = 0;
        if (shortcut & 0x2000)
            flags |= sfShift;
        if (shortcut & 0x4000)
            flags |= sfCtrl;
        if (shortcut & 0x8000)
            flags |= sfAlt;
        if (shortcut & 0xFF)
            p->SetHotkey(MakeHotkey(std::uint8_t(shortcut & 0xFF), flags, false));
        p->SetRightAutoCharsMode(0);
        p->SaveAllSQL();
        ++created;
    }
    return created;
}
