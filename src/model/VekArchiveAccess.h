#pragma once
// The open phrase archive, as the item readers and writers see it while a phrase file
// is read from or written to its container: pictures, OLE documents and HTML pictures
// of phrases are entries of their own beside the phrase XML. The phrase-file code
// implements it over its archive and sets it on the file for the length of the operation.

#include <QByteArray>
#include <QString>
#include <memory>

// Takes an entry piece by piece as it is inflated. Begin comes first with the size the
// entry states; Take gets the pieces in order. Either answers False to refuse the entry:
// nothing more of it is read.
class TEntrySink {
public:
    virtual ~TEntrySink() = default;
    virtual bool Begin(qint64 StatedSize) { (void)StatedSize; return true; }
    virtual bool Take(const char* Data, qint64 Size) = 0;
};

class TCustomVekFile;
class TPhraseArchive;

class TVekArchiveAccess {
public:
    virtual ~TVekArchiveAccess() = default;
    // Adds (or replaces) an entry; False when it could not be stored.
    virtual bool AddEntry(const QString& Name, const QByteArray& Data) = 0;
    // Reads an entry; False when it is missing or unreadable.
    virtual bool ExtractEntry(const QString& Name, QByteArray& Data) = 0;
    // Reads an entry into Sink as it streams in; False when it is missing, unreadable,
    // damaged or refused by the sink.
    virtual bool ReadEntry(const QString& Name, TEntrySink& Sink) = 0;
};

// Sets a file's archive for its items while it lives. ReadOnly refuses new entries: an
// import reads the pictures of another file's archive and never adds to it.
class TArchiveScope {
public:
    TArchiveScope(TCustomVekFile* File, TPhraseArchive& Zip, bool ReadOnly = false);
    ~TArchiveScope();
    TArchiveScope(const TArchiveScope&) = delete;
    TArchiveScope& operator=(const TArchiveScope&) = delete;

private:
    TCustomVekFile* fFile;
    std::unique_ptr<TVekArchiveAccess> fAccess;
};
