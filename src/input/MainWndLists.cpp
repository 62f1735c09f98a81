// Filling the automatic lists while the program runs: the clipboard history from the
// clipboard viewer, the last used phrases from the insertion road and the last
// sentences from what the user types.

#include "input/ClipboardUtils.h"
#include "input/MainWnd.h"

#include "core/GenFuncU.h"
#include "core/Logger.h"
#include "model/ExtendedFile.h"
#include "model/VekPhrase.h"

#include <QRegularExpression>

namespace {

// The description of an entry: its first line, blanks joined, cut to 40 characters.
QString EntryDescription(const QString& Text)
{
    QString line = Text.section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0).simplified();
    if (line.isEmpty())
        line = Text.simplified();
    constexpr int MaxLength = 40;
    if (line.size() > MaxLength)
        line = line.left(MaxLength - 3) + QStringLiteral("...");
    return line;
}

bool IsSentenceEnd(QChar C)
{
    return C == u'.' || C == u'!' || C == u'?';
}

} // namespace

bool TInputRoad::AddToAutomaticList(int Kind, const QString& Description, const QString& Plain,
                                   const QString& Rich)
{
    if (!Wnd.PhraseData || Plain.trimmed().isEmpty())
        return false;
    TExtendedFile* list = Wnd.PhraseData->ExtendedFile(Kind);
    // A list that is switched off collects nothing.
    if (!list || !list->Active() || list->Loading())
        return false;
    // The newest entry stands first, and an entry once: an equal older one leaves.
    for (TCustomVekData* c = list->FirstChild(); c; c = c->NextData()) {
        auto* p = dynamic_cast<TVekPhrase*>(c);
        if (!p || p->GetPlainText(false) != Plain || p->RichTextField() != Rich)
            continue;
        if (c == list->FirstChild())
            return true;
        c->Delete(true);
        break;
    }
    auto* entry = dynamic_cast<TVekPhrase*>(list->InsertNew(
        nullptr, VekDataTypes::Phrase, Description.isEmpty() ? EntryDescription(Plain) : Description,
        GetWindowsUserName(), false));
    if (!entry) {
        Wnd.DoLog(QStringLiteral("The entry could not be added to the list %1").arg(list->Description()), lmExceptions);
        return false;
    }
    entry->SetData(Plain, Rich, QString(), nullptr, nullptr, QString(), QString(), QString());
    Wnd.DoLog(QStringLiteral("Added to %1: %2").arg(list->Description(), entry->Description()), lmData);
    return true;
}

void TInputRoad::ClipboardChanged()
{
    if (!Wnd.PhraseData || !Wnd.PhraseData->ClipboardCache())
        return;
    // What the program itself put there for a paste, and what it puts back after it,
    // are not the user's copies.
    if (fisPasting || ClipboardSaveHeld() || ClipboardRestorePending())
        return;
    const TClipboardContent c = GetDataFromClipboard(false, !Wnd.Settings.ClipPlain);
    QString text = c.Text;
    if (Wnd.Settings.ClipTrim)
        text = text.trimmed();
    if (text.trimmed().isEmpty())
        return;
    const QString rich = Wnd.Settings.ClipPlain || c.RTF.isEmpty() ? QString() : QString::fromLatin1(c.RTF);
    if (AddToAutomaticList(ExtendedTypes::ClipCache, QString(), text, rich))
        CommitPhraseData(false);
}

void TInputRoad::NoteInsertedPhrase(TCustomVekData* Item)
{
    if (!Wnd.PhraseData || !Wnd.PhraseData->LastItemsFolder())
        return;
    auto* phrase = dynamic_cast<TVekPhrase*>(Item);
    // An entry of an automatic list is one of the lists' own already.
    if (!phrase || dynamic_cast<TExtendedFile*>(phrase->ParentData()))
        return;
    AddToAutomaticList(ExtendedTypes::LastUsed, phrase->Description(), phrase->GetPlainText(false),
                       phrase->RichTextField());
}

void TInputRoad::NoteTypedSentence(const AutoWordRec& Rec)
{
    if (!Wnd.PhraseData || !Wnd.PhraseData->LastSentenceFolder() || Rec.Pos <= 0 || Rec.Pos > Rec.Text.size())
        return;
    if (!IsSentenceEnd(Rec.Text.at(Rec.Pos - 1)))
        return;
    // Back to the end of the sentence before, or to the start of a line or of the
    // buffer; a run of ending characters ("?!", "...") ends one sentence.
    int start = Rec.Pos - 1;
    while (start > 0 && IsSentenceEnd(Rec.Text.at(start - 1)))
        --start;
    const int end = start;
    while (start > 0) {
        const QChar c = Rec.Text.at(start - 1);
        if (IsSentenceEnd(c) || c == u'\r' || c == u'\n')
            break;
        --start;
    }
    const QString sentence = Rec.Text.mid(start, Rec.Pos - start).trimmed();
    // A sentence has at least two words.
    if (end <= start || !Rec.Text.mid(start, end - start).trimmed().contains(u' '))
        return;
    AddToAutomaticList(ExtendedTypes::LastSentence, QString(), sentence, QString());
}
