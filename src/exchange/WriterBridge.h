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

#include <QString>
#include <QStringList>

struct TWriterJob {
    bool Ok = false;
    QString Error;        // why the job failed
    QString Value;        // what a query answered
    bool Started = false; // LibreOffice was started for the job (and closed again)
    qint64 StartMs = -1;  // time to reach LibreOffice (its start, when it was started)
    qint64 JobMs = -1;    // the job itself
};

// The UNO pipe through which the jobs reach the LibreOffice of the user's profile.
QString WriterPipeName();
// Empty when Writer can be driven; else the reason (missing packages).
QString WriterUnavailableReason();

// Whether Writer's AutoCorrect replaces text as the user types ("Use replacement
// table"): Value "on" or "off".
TWriterJob WriterAutoCorrectReplaces();
// Switches that replacement on or off in Writer's configuration.
TWriterJob SetWriterAutoCorrectReplace(bool On);
// Converts a document that Writer reads into Target in Writer's filter for Target's
// extension (.docx, .doc, .odt, .rtf, .html, .txt).
TWriterJob WriterConvert(const QString& Source, const QString& Target);
