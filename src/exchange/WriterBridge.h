#pragma once
// LibreOffice Writer driven from outside through UNO. A small python3-uno script that
// ships inside the program runs as a process for each job: it connects to the user's
// running LibreOffice (which opens a UNO pipe when asked to), or starts one headless
// when none runs, does the job, and closes a LibreOffice that it started. The profile
// is the user's own (under $XDG_CONFIG_HOME/libreoffice), so settings changed here are
// the ones Writer uses.
//
// Without LibreOffice (Debian packages libreoffice-writer and python3-uno) every job
// fails with a message that says so; nothing is reported as done.

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

struct TWriterJob {
    bool Ok = false;
    QString Error;        // why the job failed
    QString Value;        // what a query answered
    QJsonObject Data;     // what a query answered as a record
    bool Canceled = false; // the user cancelled the job (nothing was done)
    bool Started = false; // LibreOffice was started for the job (and closed again)
    qint64 StartMs = -1;  // time to reach LibreOffice (its start, when it was started)
    qint64 JobMs = -1;    // the job itself
};

// What the user sees of a running job: a window with a Cancel button. The factory
// (installed by the program's windows) makes one per job, given the job's name; the
// job ends it when it is done. Canceled: the user asked to stop the job.
class IWriterProgress {
public:
    virtual ~IWriterProgress() = default;
    virtual bool Canceled() const = 0;
};
using TWriterProgressFactory = std::function<std::unique_ptr<IWriterProgress>(const QString& Job)>;
TWriterProgressFactory& WriterProgressFactory();

// The UNO pipe through which the jobs reach the LibreOffice of the user's profile.
QString WriterPipeName();
// Empty when Writer can be driven; else the reason (missing packages).
QString WriterUnavailableReason();

// Whether Writer's AutoCorrect replaces text as the user types ("Use replacement
// table"): Value "on" or "off".
TWriterJob WriterAutoCorrectReplaces();
// Switches that replacement on or off in Writer's configuration.
TWriterJob SetWriterAutoCorrectReplace(bool On);
// Switches that replacement off in one run of LibreOffice: Value "off" when it was off
// already, "switched" when it was switched off here, "on" when Ask (called only when it
// is on; none: switched off without a question) answered no.
TWriterJob SwitchWriterAutoCorrectReplaceOff(const std::function<bool()>& Ask);
// Converts a document that Writer reads into Target in Writer's filter for Target's
// extension (.docx, .doc, .odt, .rtf, .html, .txt).
TWriterJob WriterConvert(const QString& Source, const QString& Target);
// A Writer document made from Source (a document Writer reads; empty: a new empty
// document), stored in Folder as document.odt.
TWriterJob WriterMakeDocument(const QString& Source, const QString& Folder);
// Writer's AutoText groups: Data "groups", each with "name" (its title), "files" (the
// .bau files it is read from), "own" (it lies in the user's own AutoText folder),
// "chosen" (Chosen is one of its files) and, for own and chosen groups, "entries"
// ("name": the entry's long name, "value": its text).
TWriterJob WriterAutoTextGroups(const QString& Chosen);
