#include "macros/ui/MacroDlgWidgets.h"

#include "core/FTLanguage.h"
#include "macros/Macros.h"
#include "platform/Desktop.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QSpinBox>

QPlainTextEdit* MakeMemo(QWidget* Parent, const char* Name)
{
    auto* memo = Named(new QPlainTextEdit(Parent), Name);
    memo->setTabChangesFocus(true);
    return memo;
}

QSpinBox* MakeNumber(QWidget* Parent, const char* Name, int Min, int Max, int Start)
{
    auto* spin = Named(new QSpinBox(Parent), Name);
    spin->setRange(Min, Max);
    spin->setValue(Start);
    return spin;
}

QComboBox* MakeList(QWidget* Parent, const char* Name, int Tag, const QStringList& Items)
{
    auto* box = Named(new QComboBox(Parent), Name);
    box->addItems(Items);
    box->setProperty("tag", Tag);
    return box;
}

QString MemoText(const QPlainTextEdit* Memo)
{
    QString t = Memo->toPlainText();
    t.replace(u'\n', QLatin1String("\r\n"));
    return t;
}

QString MemoLinesText(const QPlainTextEdit* Memo)
{
    const QString t = Memo->toPlainText();
    if (t.isEmpty())
        return t;
    QStringList lines = t.split(u'\n');
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    QString r;
    for (const QString& l : lines)
        r += l + QLatin1String("\r\n");
    return r;
}

void SetMemoText(QPlainTextEdit* Memo, const QString& Text)
{
    QString t = Text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(u'\r', u'\n');
    Memo->setPlainText(t);
}

QString Translated(int Id, const char* English)
{
    const QString t = FTLanguage().GetCaption(Id, QString());
    return t.isEmpty() ? QString::fromUtf8(English) : TFTLanguage::RemoveAccelerators(t);
}

QStringList VisibleWindowTitles()
{
    QStringList titles;
    if (!HasDesktop())
        return titles;
    IWindowSystem& windows = Desktop().Windows();
    for (HWND w : windows.TopLevelWindows()) {
        TWindowInfo info;
        if (windows.WindowInfo(w, info) && info.Visible && !info.Title.isEmpty()) {
            const QString title = info.Title.left(260);
            if (!titles.contains(title))
                titles << title;
        }
    }
    return titles;
}

QString RunCommand(const QString& Keyword, const QString& Arguments)
{
    // The error number is what this run leaves: a failure of an earlier expansion (the
    // state is shared with them) says nothing of this preview.
    MacroState().MacroError = 0;
    if (!ExecMacroCommand(Keyword + u' ' + Arguments) || GetMacroError() != 0)
        return QString();
    return GetMacroResult();
}

QString JoinOptions(std::initializer_list<std::pair<const char*, QString>> Options)
{
    QString t;
    for (const auto& [name, value] : Options) {
        if (value.isEmpty())
            continue;
        if (!t.isEmpty())
            t += u' ';
        t += QLatin1String(name) + value;
    }
    return t;
}
