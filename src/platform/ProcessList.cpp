#include "platform/ProcessList.h"

#include "core/GenFuncU.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <unistd.h>

namespace {

class TSystemProcessList : public IProcessList {
public:
    QString ProcessExePath(qint64 ProcessId) const override { return GetProcessExePath(ProcessId); }
    QList<TProcessEntry> Processes() const override
    {
        QList<TProcessEntry> list;
        ListProcesses(list);
        return list;
    }
};

IProcessList* gProcessList = nullptr;

constexpr int kMaxTitle = 256;

bool IsOwnProgram(const TWindowInfo& info, const QString& exe)
{
    return info.OwnProcess || info.ProcessId == qint64(::getpid())
        || QFileInfo(exe).fileName().compare(QLatin1String("quillet"), Qt::CaseInsensitive) == 0;
}

// The visible top-level windows in the desktop's order, each with its program.
template <class F>
void ForEachVisibleWindow(F&& f)
{
    IWindowSystem& ws = Desktop().Windows();
    for (HWND wnd : ws.TopLevelWindows()) {
        TWindowInfo info;
        if (!ws.WindowInfo(wnd, info) || !info.Visible)
            continue;
        f(wnd, info);
    }
}

// The full path when the process list knows it and it names the window's program
// (a simulated window's process number may belong to an unrelated real process).
QString ExeOf(const TWindowInfo& info)
{
    const QString path = ProcessList().ProcessExePath(info.ProcessId);
    if (path.isEmpty() || (!info.ProgramName.isEmpty() && QFileInfo(path).fileName() != info.ProgramName))
        return info.ProgramName;
    return path;
}

} // namespace

IProcessList& ProcessList()
{
    static TSystemProcessList system;
    return gProcessList ? *gProcessList : system;
}

void SetProcessList(IProcessList* List)
{
    gProcessList = List;
}

QString GetWindowExeName(HWND Wnd)
{
    if (!Wnd)
        return QString();
    TWindowInfo info;
    if (!Desktop().Windows().WindowInfo(Wnd, info))
        return QString();
    return ExeOf(info);
}

void EnumVisibleWindowApps(QList<TWindowApp>& List)
{
    ForEachVisibleWindow([&](HWND, const TWindowInfo& info) {
        const QString exe = ExeOf(info).toLower();
        if (exe.isEmpty() || IsOwnProgram(info, exe))
            return;
        for (const TWindowApp& a : List) {
            if (a.ExePath == exe)
                return;
        }
        const QString title = info.Title.left(kMaxTitle);
        if (!title.isEmpty())
            List.append({exe, title});
    });
}

QStringList RunningProcessLines()
{
    QStringList lines;
    const IProcessList& list = ProcessList();
    for (const TProcessEntry& p : list.Processes())
        lines << p.Name + QStringLiteral(" - ") + GetFileDescription(list.ProcessExePath(p.ProcessId));
    return lines;
}

void EnumWindowsMatching(QStringList& List, const QString& Filter)
{
    const QString filter = Filter.toLower();
    ForEachVisibleWindow([&](HWND, const TWindowInfo& info) {
        const QString exe = ExeOf(info).toLower();
        if ((!filter.isEmpty() && !exe.contains(filter)) || IsOwnProgram(info, exe))
            return;
        const QString title = info.Title.trimmed();
        if (title.isEmpty() || List.contains(title, Qt::CaseInsensitive))
            return;
        List.append(title);
    });
}
