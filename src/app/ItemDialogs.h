#pragma once
// The questions the item commands of the manager ask (delete, duplicates, batch text,
// new picture phrase, paste). Every call is modal and answers what the person chose;
// the widget layer implements it over the program's dialogs, tests answer by table.

#include <QString>

// What the generate dialog answers: the field the text comes from (0 description,
// 1 text, 2 autotext), how much of it, and whether it is added to the target's content.
struct TGenerateOptions {
    int Target = 2;        // the field written (fixed by the command)
    int Source = 0;        // the field read
    int First = 128;       // first characters (0 to 256)
    int Mode = 1;          // 0 of each word, 1 of the whole text
    int Last = 0;          // last characters (0 to 256)
    bool Append = true;    // False: replace the field
    QString CurrentDescription;
};

class IItemDialogs {
public:
    virtual ~IItemDialogs() = default;
    // A question with Yes and No (No the default); True for Yes.
    virtual bool Confirm(int TextNo, int CaptionNo) = 0;
    // The "do not show again" notice of row Row; its modal result (6 Yes).
    virtual int Notice(int Row) = 0;
    // An information or error box with a finished text.
    virtual void Inform(const QString& Text, int CaptionNo) = 0;
    virtual void Error(const QString& Text, int CaptionNo) = 0;
    // Caption 840, text 843 and the box "include subfolders"; True for Yes.
    virtual bool AskScope(bool& Recurse) = 0;
    // One line of text (caption and prompt by number) starting as Value; False when cancelled.
    virtual bool AskLine(int CaptionNo, int PromptNo, QString& Value) = 0;
    // The text to insert (caption 280); several lines for the phrase text. Empty: cancelled.
    virtual QString AskInsertText(bool MultiLine) = 0;
    // The generate dialog; False when cancelled.
    virtual bool AskGenerate(TGenerateOptions& Options) = 0;
    // The length dialog (0 to 99999 each); False when cancelled.
    virtual bool AskLengthRange(int& From, int& To) = 0;
    // The texts a folder adds before and after its phrases; False when cancelled.
    virtual bool AskTextAdds(QString& Left, QString& Right) = 0;
    // A picture file to read; empty when cancelled.
    virtual QString ChoosePicture() = 0;
};
