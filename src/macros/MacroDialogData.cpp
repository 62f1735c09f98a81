#include "macros/MacroDialogData.h"

namespace {
TMacroDialogData& Data()
{
    static TMacroDialogData data;
    return data;
}
} // namespace

void SetMacroDialogData(TMacroDialogData D)
{
    Data() = std::move(D);
}

QStringList MacroDialogAutotexts(bool Filtered)
{
    const auto& f = Filtered ? Data().AutotextListFiltered : Data().AutotextList;
    return f ? f() : QStringList();
}

bool MacroDialogIsRandomInsert(const QString& Autotext)
{
    return Data().IsRandomInsertAutotext && Data().IsRandomInsertAutotext(Autotext);
}
