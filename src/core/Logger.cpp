#include "core/Logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMetaObject>
#include <QThread>

const char* const LogSeparatorLine = "----------------------------------------";
const char* const DebugLogNotice =
    "This debug log records the text you type, except in windows marked for password entry. Only your "
    "account can read it; delete it when it is no longer needed.";

namespace {

// The user's short date and long time, without a time-zone name.
QString TimeStampText(const QDateTime& Now)
{
    const QLocale loc = QLocale::system();
    QString timeFmt = loc.timeFormat(QLocale::LongFormat);
    timeFmt.remove(QLatin1Char('t'));
    timeFmt = timeFmt.trimmed();
    return loc.toString(Now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           loc.toString(Now.time(), timeFmt);
}

// The log holds what the user types: only its owner may read it.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerOnlyFolder = kOwnerOnly | QFileDevice::ExeOwner;

bool AppendBytes(const QString& FileName, const QByteArray& Bytes, bool& Created)
{
    QFile f(FileName);
    Created = !f.exists();
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append, kOwnerOnly))
        return false;
    QByteArray out;
    if (Created || f.size() == 0)
        out = QByteArray("\xEF\xBB\xBF");
    out += Bytes;
    const bool ok = f.write(out) == out.size();
    f.close();
    return ok && f.error() == QFileDevice::NoError;
}

}  // namespace

TLogger::TLogger() = default;

QString TLogger::FormatLine(const QString& S, bool AddTimeStamp, int MsgType, const QDateTime& Now)
{
    QString line;
    if (MsgType > 0)
        line += QLatin1Char('[') + QString::number(MsgType) + QLatin1String("] ");
    if (AddTimeStamp)
        line += QLatin1Char('(') + TimeStampText(Now) + QLatin1String(") ");
    line += S;
    return line;
}

QString TLogger::BoundedText(const QString& S)
{
    if (S.size() <= MaxLoggedChars)
        return S;
    // A surrogate pair is never cut in two.
    qsizetype keep = MaxLoggedChars;
    if (S.at(keep - 1).isHighSurrogate())
        --keep;
    return S.left(keep) + QStringLiteral(" ... (%1 more characters)").arg(S.size() - keep);
}

void TLogger::Add(const QString& S, bool AddTimeStamp, int MsgType) noexcept
{
    try {
        QString line;
        {
            QMutexLocker lock(&fLock);
            if (!fActive || fFileName.isEmpty())
                return;
            line = FormatLine(BoundedText(S), AddTimeStamp, MsgType);
            bool created = false;
            if (!AppendBytes(fFileName, line.toUtf8() + "\r\n", created))
                return;
        }
        DeliverToViewer(line, MsgType);
    } catch (...) {
        // Logging never fails for its callers.
    }
}

void TLogger::DeliverToViewer(const QString& Line, int MsgType)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    const int type = MsgType < 0 ? lmGeneral : MsgType;
    if (QThread::currentThread() == app->thread()) {
        if (fViewer)
            fViewer->AddMsg(Line, type);
        return;
    }
    // Lines of worker threads reach the viewer through the GUI thread's queue,
    // each thread's lines in their order.
    QMetaObject::invokeMethod(
        app,
        [this, Line, type] {
            if (fViewer)
                fViewer->AddMsg(Line, type);
        },
        Qt::QueuedConnection);
}

QString TLogger::FileName() const
{
    QMutexLocker lock(&fLock);
    return fFileName;
}

void TLogger::SetFileName(const QString& Name)
{
    QMutexLocker lock(&fLock);
    fFileName.clear();
    if (Name.isEmpty())
        return;
    const QFileInfo fi(Name);
    if (!QDir().mkpath(fi.absolutePath()))
        return;
    fFileName = fi.absoluteFilePath();
    // A second start within the same minute continues the earlier log.
    QFile f(fFileName);
    if (f.exists() && !f.setPermissions(kOwnerOnly)) {
        fFileName.clear();
        return;
    }
    if (f.exists() && f.size() > 0) {
        bool created = false;
        AppendBytes(fFileName, QByteArray(LogSeparatorLine) + "\r\n", created);
    }
}

bool TLogger::Active() const
{
    QMutexLocker lock(&fLock);
    return fActive;
}

void TLogger::SetActive(bool Value)
{
    QMutexLocker lock(&fLock);
    fActive = Value;
}

void TLogger::ShowViewer()
{
    if (fViewer)
        fViewer->ShowViewer();
}

void TLogger::HideViewer()
{
    if (fViewer)
        fViewer->HideViewer();
}

quintptr TLogger::ViewerHandle() const { return fViewer ? fViewer->ViewerHandle() : 0; }

void TLogger::SetViewer(TLogViewer* Viewer) { fViewer = Viewer; }

TLogger& Logger()
{
    static TLogger instance;
    return instance;
}

QString DebugLogFileName(const QString& LogFolder, const QDateTime& StartTime)
{
    QString folder = LogFolder;
    while (folder.endsWith(QLatin1Char('/')) && folder.size() > 1)
        folder.chop(1);
    return folder + QLatin1String("/Debug_Quillet/Debug_Quillet_") +
           StartTime.toString(QStringLiteral("dd-MM-yyyy_hh.mm")) + QLatin1String(".txt");
}

void StartDebugLog(const QString& LogFolder, const QDateTime& StartTime)
{
    const QString name = DebugLogFileName(LogFolder, StartTime);
    // The log's own folder is private too; the folder it lies in is the user's.
    const QString folder = QFileInfo(name).absolutePath();
    if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, kOwnerOnlyFolder))
        return;
    Logger().SetFileName(name);
    Logger().SetActive(true);
    Logger().Add(QString::fromLatin1(DebugLogNotice), true, lmGeneral);
}
