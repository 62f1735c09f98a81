#include "exchange/ImportStream.h"

#include "core/VekXMLParser.h"
#include "model/PhraseXmlDoc.h"
#include "model/VekFolder.h"

const TToolKeyName KeyNamePairs[ToolKeyNameCount] = {
    {"ctrl", "{#CTRL"},     {"alt", "{#ALT"},         {"shift", "{#SHIFT"},   {"esc", "{#ESC"},
    {"tab", "{#TAB"},       {"return", "{#ENTER"},    {"backspace", "{#BKSP"}, {"up", "{#UP"},
    {"down", "{#DOWN"},     {"left", "{#LEFT"},       {"right", "{#RIGHT"},   {"home", "{#HOME"},
    {"end", "{#END"},       {"pageup", "{#PGUP"},     {"pagedown", "{#PGDN"}, {"insert", "{#INS"},
    {"delete", "{#DEL"},    {"f1", "{#F1"},           {"f2", "{#F2"},         {"f3", "{#F3"},
    {"f4", "{#F4"},         {"f5", "{#F5"},           {"f6", "{#F6"},         {"f7", "{#F7"},
    {"f8", "{#F8"},         {"f9", "{#F9"},           {"f10", "{#F10"},       {"f11", "{#F11"},
    {"f12", "{#F12"},
};

QString ToolKeyCommand(QStringView Name)
{
    for (const TToolKeyName& k : KeyNamePairs)
        if (Name.compare(QLatin1String(k.Name), Qt::CaseInsensitive) == 0)
            return QLatin1String(k.Command);
    return QString();
}

TImportStream::TImportStream()
{
    fText = GenPhraseDocHeader(false);
}

void TImportStream::Open(QStringView Tag)
{
    AppendXMLTag(fText, Tag, {}, true, false, false);
}

void TImportStream::Close(QStringView Tag)
{
    AppendXMLTag(fText, Tag, {}, false, true, false);
}

void TImportStream::Raw(QStringView Tag, QStringView Value)
{
    AppendXMLTag(fText, Tag, Value, true, true, false);
}

void TImportStream::Encoded(QStringView Tag, QStringView Value)
{
    AppendXMLTag(fText, Tag, Value, true, true, true);
}

QString TImportStream::Finish()
{
    fText += GenPhraseDocFooter();
    return fText;
}

void TImportStream::ParseInto(TCustomVekFolder* Folder)
{
    const QString text = Finish();
    ParseXMLText(
        text, [Folder](PXMLTag Tag) { Folder->OnTag(Tag); },
        [Folder](const QString& Name, const QString& Text) {
            XmlYieldWhileBusy();
            Folder->OnDataTag(Name, Text);
        });
}
