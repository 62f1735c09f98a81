// The main window's road to the macro language it was given (input/PhraseExpander.h).

#include "input/PhraseExpander.h"

#include "core/Logger.h"
#include "input/ClipboardUtils.h"
#include "input/MainWnd.h"

#include <utility>

void TInputRoad::SetPhraseExpander(std::unique_ptr<TPhraseExpander> Expander)
{
    fExpander = std::move(Expander);
}

TDeliveryCounters& TInputRoad::DeliveryCounters()
{
    return fExpander ? fExpander->Counters() : fNoExpansion;
}

void TInputRoad::ParseMacros(int Depth, const QString& Text, std::uint8_t OutputMode, TSimRec* Sim,
                            const QString& ParentKeyword, bool UpperFirst, std::uint8_t PasteFlag,
                            const QString& Suffix, const QString& Prefix, bool IsHTML, QString& Result)
{
    if (!fExpander) {
        Result.clear();
        Wnd.DoLog(QStringLiteral("No macro language is installed: the phrase was not expanded"), lmExceptions, true);
        return;
    }
    fExpander->ParseMacros(Depth, Text, OutputMode, Sim, ParentKeyword, UpperFirst, PasteFlag, Suffix, Prefix,
                           IsHTML, Result);
}

QString TInputRoad::ExpandPlainTextMacros(const QString& Text)
{
    if (!fExpander) {
        Wnd.DoLog(QStringLiteral("No macro language is installed: the text was not expanded"), lmExceptions, true);
        return QString();
    }
    return fExpander->ExpandPlainText(Text);
}

QString TInputRoad::ExpandRichTextMacros(const QString& RTF)
{
    if (!fExpander) {
        Wnd.DoLog(QStringLiteral("No macro language is installed: the text was not expanded"), lmExceptions, true);
        return QString();
    }
    return fExpander->ExpandRichText(RTF);
}

QByteArray TInputRoad::ExpandHTMLTextMacros(const QByteArray& HTML)
{
    if (!fExpander) {
        Wnd.DoLog(QStringLiteral("No macro language is installed: the text was not expanded"), lmExceptions, true);
        return QByteArray();
    }
    return fExpander->ExpandHTMLText(HTML);
}

void TInputRoad::BeginExpansion()
{
    if (fExpander)
        fExpander->BeginExpansion();
    else
        fNoExpansion = TDeliveryCounters();
}

void TInputRoad::EndExpansion()
{
    if (fExpander) {
        fExpander->EndExpansion();
        return;
    }
    // Nothing was expanded, but a paste of the road's own may have saved the clipboard.
    const bool saved = std::exchange(fNoExpansion.ClipboardSaved, false);
    RestoreClipboard(saved);
}
