#pragma once
// TFTLanguage: the translator. Every text that the program shows comes by number
// from the language file "phrlang.lng" beside the program: UTF-8, one string per
// line as "<number><TAB><text>". String 0 lists the languages, each as
// "name|first:language;" (first: the number of the language's string 0; language:
// the primary language number, 9 English, 7 German, ...). Text N of a language is
// the string at its first number plus N.
//
// Texts may hold markers: "#13" a line break (CR; "##13" stands for "#13"),
// "%appname%" the application name, "{HINT}n" ends a caption and names the text of
// its hint, "&" the accelerator letter ("&&" a literal "&").
//
// Forms are translated by walking their objects: an object's text number is its
// dynamic property "tag" (0, the default, means "do not translate").

#include <QHash>
#include <QList>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QObject;

// An object that translates itself (the visual hotkey editor): the translator
// takes its text number from TranslateTag, gives it its hint and lets it do the rest.
class IFTTranslatable {
public:
    virtual ~IFTTranslatable() = default;
    virtual int TranslateTag() const = 0;
    virtual void SetTranslatedHint(const QString& Hint) = 0;
    virtual void TranslateSelf() = 0;
};

class TFTLanguage {
public:
    // The four reports of the translator; fixed English, since the language file
    // itself may be what failed.
    static const char* const MsgSourceNotFound;   // "Source Dll not Found!"
    static const char* const MsgReadError;        // "Error reading from language DLL."
    static const char* const MsgDataNotFound;     // "Language data not found!"
    static const char* const MsgLanguagesError;   // "Error reading languages."

    // At most this many UTF-16 code units of a string are used.
    static constexpr int MaxTextLength = 1024;
    // Language files above this size are not read.
    static constexpr qint64 MaxFileSize = 64 * 1024 * 1024;

    // NoTransTag 0, then FileName is written to Source (empty: no language).
    explicit TFTLanguage(const QString& FileName = QString());

    QString Source() const { return fSource; }
    // Loads the language file and reads its language list; an empty name unloads.
    void SetSource(const QString& FileName);
    bool IsLoaded() const { return fLoaded; }

    int CurrentLanguage() const { return fCurLang; }
    // Accepted only for a valid index.
    void SetCurrentLanguage(int Index);
    int NoTransTag() const { return fNoTransTag; }
    int LanguageCount() const { return int(fLangStrs.size()); }
    bool HasCurrentLanguage() const { return fCurLang >= 0 && fCurLang < LanguageCount(); }
    QString CurLanguageName() const;
    // Primary language number of the current language; 9 when none.
    int GetCurLanguageID() const;
    // That number as two upper-case hexadecimal digits; "09" when none.
    QString GetCurLanguageIDStr() const;
    // String 0 as read.
    QString LangStr() const { return fLangStr; }

    // Text Id of the current language with "#13" and "%appname%" replaced; empty when
    // nothing is loaded, Id is negative or no language is current.
    QString TranslateStr(int Id) const;
    // Text Index cut before "{HINT}", markers replaced; OldCaption when that is empty.
    QString GetCaption(int Index, const QString& OldCaption) const;
    // GetCaption without the fallback and with the accelerator marks removed.
    QString CleanText(int Index) const;
    // The hint named by "{HINT}n" in text Index (markers replaced); empty when none.
    QString HintOf(int Index) const;

    // Translates a form or frame and every object below it.
    void Translate(QObject* Target);

    // Name of the language at list index Id; empty outside the list.
    QString LanguageById(int Id) const;
    // List index of the first language with that primary language number; -1 when none.
    int IndexOfLangID(int LangID) const;
    // The language of the user's locale when the file has it, else the first listed;
    // -1 when the file lists none.
    int UserLanguageIndex(const QLocale& Locale = QLocale()) const;
    void AddExclusion(QObject* Component);

    // The raw string of an absolute string number (at most MaxTextLength units);
    // empty when the file lacks it.
    QString ReadString(int Number) const;

    // Text helpers (exposed for the callers that treat single texts).
    static QString ReplaceLineBreaks(const QString& T);
    static QString RemoveAccelerators(const QString& T);

    // The application name put in place of "%appname%".
    static QString AppName();
    static void SetAppName(const QString& Name);

    // Where the four reports go; the default shows a message box through the dialog
    // module (and so is logged when no dialog backend is installed).
    using TErrorHandler = std::function<void(const QString&)>;
    static void SetErrorHandler(TErrorHandler Handler);

    // Per-class translation of objects whose items the walk cannot reach through
    // properties (combo boxes, list boxes, tab pages, tree nodes, radio groups); the
    // widget layer installs them. A handler answers True when it took the object.
    using TItemTranslator = std::function<bool(QObject* Obj, int Number, const TFTLanguage& Lang)>;
    static void RegisterItemTranslator(const char* ClassName, TItemTranslator Handler);

private:
    void ParseLanguageList(const QString& S);
    int FirstNumber() const;
    // String Index of the current language (its first number plus Index).
    QString TextOfCurrent(int Index) const;
    bool IsExcluded(const QObject* Obj) const;
    void TranslateObject(QObject* Obj);
    QString ReplaceMarkers(const QString& T) const;
    static void Report(const char* Msg);

    QString fSource;
    bool fLoaded = false;
    QHash<int, QString> fStrings;
    QString fLangStr;
    QStringList fLangStrs;
    QList<int> fLangNums;
    QList<int> fLangIds;
    QList<QPointer<QObject>> fExclusions;
    int fCurLang = -1;
    int fNoTransTag = 0;
};

// The process-wide translator (made on first use, without a language file).
TFTLanguage& FTLanguage();

// The primary language number of a locale's language (9 English, 7 German, ...);
// 0 when the language has none in the table.
int PrimaryLanguageId(QLocale::Language Language);
