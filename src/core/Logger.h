#pragma once
// The debug logger: one process-wide instance that appends each logged text as
// one UTF-8 line to the debug log file and hands the same line to the log viewer.
// It writes only in debug mode, that is once start-up has given it a file name
// and it is active. Add() may be called from any thread and never throws.

#include <QDateTime>
#include <QMutex>
#include <QString>

// Message categories of the log (the viewer filters by them).
constexpr int lmGeneral = 0;
constexpr int lmData = 1;
constexpr int lmPopups = 2;
constexpr int lmKeys = 3;
constexpr int lmAutoLearn = 4;
constexpr int lmClipboard = 5;
constexpr int lmUI = 6;
constexpr int lmStats = 7;
constexpr int lmExceptions = 8;
constexpr int lmCaret = 9;
constexpr int lmWindows = 10;
constexpr int LogMsgTypeCount = 11;
using TLogMsgType = int;

// What the logger needs of its viewer window. The widget implementation lives in
// core/ui; tests may install their own. Every call comes on the GUI thread.
class TLogViewer {
public:
    virtual ~TLogViewer() = default;
    virtual void AddMsg(const QString& S, int AType) = 0;
    virtual void ShowViewer() = 0;
    virtual void HideViewer() = 0;
    virtual quintptr ViewerHandle() const = 0;
};

class TLogger {
public:
    TLogger();
    TLogger(const TLogger&) = delete;
    TLogger& operator=(const TLogger&) = delete;

    // The most characters of one logged text that are kept: a longer text is cut there,
    // and the line says how many characters were left out. A flood of long texts (a
    // second start's requests) then costs the log file and the viewer a bounded amount.
    static constexpr qsizetype MaxLoggedChars = 2000;

    // Appends one line: "[type] " when MsgType > 0, "(date time) " when stamped,
    // then S (cut at MaxLoggedChars). A new file begins with the UTF-8 byte-order mark.
    // Never throws.
    void Add(const QString& S, bool AddTimeStamp = false, int MsgType = lmGeneral) noexcept;

    QString FileName() const;
    // Keeps Name when its folder exists or can be created, else clears the name
    // (logging stays off). An existing log of that name is continued after a
    // separator line, never emptied. The file is made readable by its owner only
    // (0600): the log holds typed text.
    void SetFileName(const QString& Name);
    bool Active() const;
    void SetActive(bool Value);

    void ShowViewer();
    void HideViewer();
    quintptr ViewerHandle() const;

    // Installs the viewer (nullptr removes it). Call on the GUI thread; the
    // logger does not own it.
    void SetViewer(TLogViewer* Viewer);
    TLogViewer* Viewer() const { return fViewer; }

    // S as Add keeps it: whole up to MaxLoggedChars, else its beginning and the count
    // of the characters left out.
    static QString BoundedText(const QString& S);
    // The line that Add writes for S (without the line end).
    static QString FormatLine(const QString& S, bool AddTimeStamp, int MsgType,
                              const QDateTime& Now = QDateTime::currentDateTime());

private:
    void DeliverToViewer(const QString& Line, int MsgType);

    mutable QMutex fLock;
    QString fFileName;
    bool fActive = true;
    TLogViewer* fViewer = nullptr;  // touched on the GUI thread only
};

// The process-wide logger.
TLogger& Logger();

// Text of the separator line written when a log file is continued.
extern const char* const LogSeparatorLine;

// The first line of every debug session: the log records typed text.
extern const char* const DebugLogNotice;

// "<LogFolder>/Debug_Quillet/Debug_Quillet_dd-MM-yyyy_hh.mm.txt" for a start time.
QString DebugLogFileName(const QString& LogFolder, const QDateTime& StartTime);
// Switches debug mode on: makes the log's folder private (0700; logging stays off
// when it cannot be), sets the file name for the start time, activates and writes
// DebugLogNotice.
void StartDebugLog(const QString& LogFolder,
                   const QDateTime& StartTime = QDateTime::currentDateTime());
