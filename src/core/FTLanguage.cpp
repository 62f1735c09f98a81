#include "core/FTLanguage.h"
#include "core/GenFuncU.h"

#include "core/Logger.h"
#include "core/VekDialogs.h"

#include <QFile>
#include <QMetaProperty>
#include <QObject>
#include <QStringDecoder>
#include <QVariant>
#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

const char* const TFTLanguage::MsgSourceNotFound = "Source Dll not Found!";
const char* const TFTLanguage::MsgReadError = "Error reading from language DLL.";
const char* const TFTLanguage::MsgDataNotFound = "Language data not found!";
const char* const TFTLanguage::MsgLanguagesError = "Error reading languages.";

namespace {

QString gAppName;
TFTLanguage::TErrorHandler gErrorHandler;

struct TRegisteredTranslator {
    QByteArray ClassName;
    TFTLanguage::TItemTranslator Handler;
};

std::vector<TRegisteredTranslator>& ItemTranslators()
{
    static std::vector<TRegisteredTranslator> list;
    return list;
}

// A caption without its "{HINT}n" reference.
QString WithoutHint(QString s)
{
    const int hint = s.indexOf(QLatin1String("{HINT}"));
    if (hint >= 0)
        s.truncate(hint);
    return s;
}

// Text between two positions (exclusive); empty when they are missing or crossed.
QString Between(const QString& S, int from, int to)
{
    if (from < 0 || to < 0 || to <= from)
        return QString();
    return S.mid(from + 1, to - from - 1);
}

bool ReadDecimal(const QString& S, int& Value)
{
    bool ok = false;
    const int v = S.toInt(&ok, 10);
    if (ok)
        Value = v;
    return ok;
}

QString CutText(QString T)
{
    if (T.size() > TFTLanguage::MaxTextLength) {
        int n = TFTLanguage::MaxTextLength;
        if (T.at(n - 1).isHighSurrogate())
            --n;
        T.truncate(n);
    }
    return T;
}

int TagOf(const QObject* Obj)
{
    const QVariant v = Obj->property("tag");
    bool ok = false;
    const int tag = v.toInt(&ok);
    return ok ? tag : 0;
}

bool SetIfProperty(QObject* Obj, const char* Name, const QVariant& Value)
{
    const int idx = Obj->metaObject()->indexOfProperty(Name);
    if (idx < 0 || !Obj->metaObject()->property(idx).isWritable())
        return false;
    return Obj->setProperty(Name, Value);
}

QString StringProperty(const QObject* Obj, const char* Name)
{
    return Obj->property(Name).toString();
}

} // namespace

TFTLanguage::TFTLanguage(const QString& FileName)
{
    SetSource(FileName);
}

QString TFTLanguage::AppName()
{
    return gAppName;
}

void TFTLanguage::SetAppName(const QString& Name)
{
    gAppName = Name;
}

void TFTLanguage::SetErrorHandler(TErrorHandler Handler)
{
    gErrorHandler = std::move(Handler);
}

void TFTLanguage::RegisterItemTranslator(const char* ClassName, TItemTranslator Handler)
{
    auto& list = ItemTranslators();
    for (auto& t : list) {
        if (t.ClassName == ClassName) {
            t.Handler = std::move(Handler);
            return;
        }
    }
    list.push_back({QByteArray(ClassName), std::move(Handler)});
}

void TFTLanguage::Report(const char* Msg)
{
    const QString text = QString::fromLatin1(Msg);
    Logger().Add(text, true, lmExceptions);
    if (gErrorHandler) {
        gErrorHandler(text);
        return;
    }
    ShowMessageBox(text, gAppName.isEmpty() ? QStringLiteral("Quillet") : gAppName, mbOK);
}

void TFTLanguage::SetSource(const QString& FileName)
{
    fSource = FileName;
    fLoaded = false;
    fStrings.clear();
    fLangStr.clear();
    fLangStrs.clear();
    fLangNums.clear();
    fLangIds.clear();
    fCurLang = -1;
    if (FileName.isEmpty())
        return; // the program itself holds no texts: no language is current

    QFile f(FileName);
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) {
        Report(MsgSourceNotFound);
        return;
    }
    if (f.size() > MaxFileSize) {
        Report(MsgReadError);
        return;
    }
    const QByteArray data = ReadAtMost(f, MaxFileSize);
    if (f.error() != QFileDevice::NoError || data.size() > MaxFileSize) {
        Report(MsgReadError);
        return;
    }
    fLoaded = true;
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decode(data);
    const QStringView all(text);
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype end = all.indexOf(u'\n', start);
        if (end < 0)
            end = all.size();
        QStringView line = all.mid(start, end - start);
        start = end + 1;
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!line.isEmpty() && line.front() == QChar(0xFEFF))
            line = line.mid(1);
        const qsizetype tab = line.indexOf(u'\t');
        if (tab <= 0 || tab > 10)
            continue;
        const QStringView num = line.left(tab);
        bool digitsOnly = true;
        for (QChar c : num)
            digitsOnly = digitsOnly && c >= u'0' && c <= u'9';
        bool ok = false;
        const int n = digitsOnly ? num.toInt(&ok) : -1;
        if (!ok || n < 0 || fStrings.contains(n))
            continue;
        fStrings.insert(n, CutText(line.mid(tab + 1).toString()));
    }
    ParseLanguageList(ReadString(0));
}

void TFTLanguage::ParseLanguageList(const QString& List)
{
    fLangStr = List;
    fLangStrs.clear();
    fLangNums.clear();
    fLangIds.clear();
    QString S = List;
    while (S.contains(u'|') && S.contains(u';') && S.contains(u':')) {
        const int bar = S.indexOf(u'|');
        const int colon = S.indexOf(u':');
        const int semi = S.indexOf(u';');
        fLangStrs.append(S.left(bar));
        int langNum = 9;
        if (!ReadDecimal(Between(S, colon, semi), langNum))
            langNum = 9;
        fLangNums.append(langNum);
        int first = 0;
        if (!ReadDecimal(Between(S, bar, colon), first)) {
            Report(MsgLanguagesError);
            first = 0;
        }
        fLangIds.append(first);
        S.remove(0, semi + 1);
    }
    fCurLang = List.isEmpty() ? -1 : 0;
}

void TFTLanguage::SetCurrentLanguage(int Index)
{
    if (Index >= 0 && Index < LanguageCount())
        fCurLang = Index;
}

QString TFTLanguage::CurLanguageName() const
{
    return HasCurrentLanguage() ? fLangStrs.at(fCurLang) : QString();
}

int TFTLanguage::GetCurLanguageID() const
{
    return HasCurrentLanguage() ? fLangNums.at(fCurLang) : 9;
}

QString TFTLanguage::GetCurLanguageIDStr() const
{
    return QStringLiteral("%1").arg(GetCurLanguageID() & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

int TFTLanguage::FirstNumber() const
{
    return HasCurrentLanguage() ? fLangIds.at(fCurLang) : 0;
}

QString TFTLanguage::ReadString(int Number) const
{
    return fStrings.value(Number);
}

QString TFTLanguage::TextOfCurrent(int Index) const
{
    // The first number comes from the file: a sum beyond the number range names no text.
    const qint64 number = qint64(FirstNumber()) + Index;
    if (number < 0 || number > std::numeric_limits<int>::max())
        return QString();
    return ReadString(int(number));
}

QString TFTLanguage::ReplaceLineBreaks(const QString& T)
{
    QString out;
    out.reserve(T.size());
    const int n = T.size();
    int i = 0;
    while (i < n) {
        if (i + 2 < n && T[i] == u'#' && T[i + 1] == u'1' && T[i + 2] == u'3') {
            if (i > 0 && T[i - 1] == u'#')
                out += QLatin1String("13");
            else
                out += QChar(13);
            i += 3;
        } else {
            out += T[i];
            ++i;
        }
    }
    return out;
}

QString TFTLanguage::RemoveAccelerators(const QString& T)
{
    QString rev;
    rev.reserve(T.size());
    int i = T.size() - 1;
    while (i >= 0) {
        if (T[i] == u'&') {
            if (i > 0 && T[i - 1] == u'&') {
                rev += u'&';
                i -= 2;
            } else {
                --i;
            }
        } else {
            rev += T[i];
            --i;
        }
    }
    std::reverse(rev.begin(), rev.end());
    return rev;
}

QString TFTLanguage::ReplaceMarkers(const QString& T) const
{
    QString r = ReplaceLineBreaks(T);
    r.replace(QLatin1String("%appname%"), gAppName, Qt::CaseSensitive);
    return r;
}

QString TFTLanguage::TranslateStr(int Id) const
{
    if (!fLoaded || Id < 0 || !HasCurrentLanguage())
        return QString();
    return ReplaceMarkers(TextOfCurrent(Id));
}

QString TFTLanguage::GetCaption(int Index, const QString& OldCaption) const
{
    if (!fLoaded || Index < 0 || !HasCurrentLanguage())
        return QString();
    const QString s = ReplaceMarkers(WithoutHint(TextOfCurrent(Index)));
    return s.isEmpty() ? OldCaption : s;
}

QString TFTLanguage::CleanText(int Index) const
{
    if (!fLoaded || Index < 0 || !HasCurrentLanguage())
        return QString();
    return RemoveAccelerators(ReplaceMarkers(WithoutHint(TextOfCurrent(Index))));
}

QString TFTLanguage::HintOf(int Index) const
{
    if (!fLoaded || Index < 0 || !HasCurrentLanguage())
        return QString();
    const QString s = TextOfCurrent(Index);
    const int hint = s.indexOf(QLatin1String("{HINT}"));
    if (hint < 0)
        return QString();
    int number = 0;
    if (!ReadDecimal(s.mid(hint + 6).trimmed(), number) || number < 0)
        return QString();
    return ReplaceMarkers(TextOfCurrent(number));
}

QString TFTLanguage::LanguageById(int Id) const
{
    return (Id >= 0 && Id < LanguageCount()) ? fLangStrs.at(Id) : QString();
}

int TFTLanguage::IndexOfLangID(int LangID) const
{
    return int(fLangNums.indexOf(LangID));
}

int TFTLanguage::UserLanguageIndex(const QLocale& Locale) const
{
    if (LanguageCount() == 0)
        return -1;
    const int id = PrimaryLanguageId(Locale.language());
    const int idx = id > 0 ? IndexOfLangID(id) : -1;
    return idx >= 0 ? idx : 0;
}

void TFTLanguage::AddExclusion(QObject* Component)
{
    if (Component)
        fExclusions.append(QPointer<QObject>(Component));
}

bool TFTLanguage::IsExcluded(const QObject* Obj) const
{
    for (const auto& p : fExclusions) {
        if (p && p.data() == Obj)
            return true;
    }
    return false;
}

void TFTLanguage::Translate(QObject* Target)
{
    if (!fLoaded || !Target || !HasCurrentLanguage())
        return;
    try {
        const int tag = TagOf(Target);
        if (Target->isWidgetType() && tag != fNoTransTag && tag >= 0 && !IsExcluded(Target))
            SetIfProperty(Target, "windowTitle", GetCaption(tag, StringProperty(Target, "windowTitle")));
        // Every object below the target, parents before their children, in order.
        std::vector<QObject*> stack;
        const QObjectList& top = Target->children();
        for (auto it = top.rbegin(); it != top.rend(); ++it)
            stack.push_back(*it);
        while (!stack.empty()) {
            QObject* obj = stack.back();
            stack.pop_back();
            TranslateObject(obj);
            const QObjectList& kids = obj->children();
            for (auto it = kids.rbegin(); it != kids.rend(); ++it)
                stack.push_back(*it);
        }
    } catch (...) {
        Report(MsgReadError);
    }
}

void TFTLanguage::TranslateObject(QObject* Obj)
{
    auto* self = dynamic_cast<IFTTranslatable*>(Obj);
    const int number = self ? self->TranslateTag() : TagOf(Obj);
    if (number == fNoTransTag || number < 0 || IsExcluded(Obj))
        return;

    // Hint: "{HINT}n" in the text names the hint's text; any failure means no hint.
    const QString hint = HintOf(number);
    if (self) {
        if (!hint.isEmpty())
            self->SetTranslatedHint(hint);
        self->TranslateSelf();
        return;
    }
    if (!hint.isEmpty())
        SetIfProperty(Obj, "toolTip", hint);

    if (Obj->inherits("QAction")) {
        // A menu entry is left alone when its menu is excluded.
        for (QObject* p = Obj->parent(); p; p = p->parent()) {
            if (p->inherits("QMenu") && IsExcluded(p))
                return;
        }
        SetIfProperty(Obj, "text", GetCaption(number, StringProperty(Obj, "text")));
        return;
    }
    for (const auto& t : ItemTranslators()) {
        if (Obj->inherits(t.ClassName.constData()) && t.Handler && t.Handler(Obj, number, *this))
            return;
    }
    if (Obj->metaObject()->indexOfProperty("text") >= 0 && Obj->isWidgetType())
        SetIfProperty(Obj, "text", GetCaption(number, StringProperty(Obj, "text")));
    else if (Obj->metaObject()->indexOfProperty("title") >= 0)
        SetIfProperty(Obj, "title", GetCaption(number, StringProperty(Obj, "title")));
}

TFTLanguage& FTLanguage()
{
    static TFTLanguage instance;
    return instance;
}

int PrimaryLanguageId(QLocale::Language Language)
{
    switch (Language) {
    case QLocale::Arabic: return 0x01;
    case QLocale::Bulgarian: return 0x02;
    case QLocale::Catalan: return 0x03;
    case QLocale::Chinese: return 0x04;
    case QLocale::Czech: return 0x05;
    case QLocale::Danish: return 0x06;
    case QLocale::German: return 0x07;
    case QLocale::Greek: return 0x08;
    case QLocale::English: return 0x09;
    case QLocale::Spanish: return 0x0A;
    case QLocale::Finnish: return 0x0B;
    case QLocale::French: return 0x0C;
    case QLocale::Hebrew: return 0x0D;
    case QLocale::Hungarian: return 0x0E;
    case QLocale::Icelandic: return 0x0F;
    case QLocale::Italian: return 0x10;
    case QLocale::Japanese: return 0x11;
    case QLocale::Korean: return 0x12;
    case QLocale::Dutch: return 0x13;
    case QLocale::NorwegianBokmal: return 0x14;
    case QLocale::NorwegianNynorsk: return 0x14;
    case QLocale::Polish: return 0x15;
    case QLocale::Portuguese: return 0x16;
    case QLocale::Romansh: return 0x17;
    case QLocale::Romanian: return 0x18;
    case QLocale::Russian: return 0x19;
    case QLocale::Croatian: return 0x1A;
    case QLocale::Serbian: return 0x1A;
    case QLocale::Bosnian: return 0x1A;
    case QLocale::Slovak: return 0x1B;
    case QLocale::Albanian: return 0x1C;
    case QLocale::Swedish: return 0x1D;
    case QLocale::Thai: return 0x1E;
    case QLocale::Turkish: return 0x1F;
    case QLocale::Urdu: return 0x20;
    case QLocale::Indonesian: return 0x21;
    case QLocale::Ukrainian: return 0x22;
    case QLocale::Belarusian: return 0x23;
    case QLocale::Slovenian: return 0x24;
    case QLocale::Estonian: return 0x25;
    case QLocale::Latvian: return 0x26;
    case QLocale::Lithuanian: return 0x27;
    case QLocale::Persian: return 0x29;
    case QLocale::Vietnamese: return 0x2A;
    case QLocale::Armenian: return 0x2B;
    case QLocale::Azerbaijani: return 0x2C;
    case QLocale::Basque: return 0x2D;
    case QLocale::Macedonian: return 0x2F;
    case QLocale::Afrikaans: return 0x36;
    case QLocale::Georgian: return 0x37;
    case QLocale::Faroese: return 0x38;
    case QLocale::Hindi: return 0x39;
    case QLocale::Irish: return 0x3C;
    case QLocale::Malay: return 0x3E;
    case QLocale::Kazakh: return 0x3F;
    case QLocale::Swahili: return 0x41;
    case QLocale::Bengali: return 0x45;
    case QLocale::Tamil: return 0x49;
    case QLocale::Welsh: return 0x52;
    case QLocale::Galician: return 0x56;
    default: return 0;
    }
}
