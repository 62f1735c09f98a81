#pragma once
// The container of a phrase file: a ZIP archive whose entries are deflated at
// the fastest level and encrypted with WinZip AES (128-bit key) under one fixed
// password, with a plain-text archive comment. Archives are always built in
// memory; a file on disk is only ever replaced whole (WriteFileAtomic), so a
// failed save never leaves a half-written library behind. Entries are read whole
// (ReadEntry) or as a stream (OpenEntry) that a reader builds from as it goes.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QIODevice;
struct zip;
struct zip_source;
struct zip_stat;

enum class TArchiveError {
    None,
    Io, // the file could not be read or written
    NotAnArchive, // not a ZIP archive, or truncated or damaged beyond reading
    WrongPassword, // the archive password does not fit the entry
    MissingEntry, // no entry of that name
    EntryTooLarge, // the entry inflates beyond its cap or beyond its stated size
    Damaged, // an entry could not be inflated or failed its check
    BadName, // an entry name that is not a plain relative name
    Closed, // the archive is not open for this operation
};

// One entry read piece by piece: its data is decrypted, inflated and checked as it is
// read, so that a reader can build from it without ever holding it whole. An entry
// never yields more than its stated size; its authentication code (or CRC) is checked
// when its end is reached, so data read before that is trusted only once Read answered 0.
class TArchiveEntryReader {
public:
    ~TArchiveEntryReader();
    TArchiveEntryReader(const TArchiveEntryReader&) = delete;
    TArchiveEntryReader& operator=(const TArchiveEntryReader&) = delete;

    // Up to Max inflated bytes into Buffer: the count, 0 at the end of an intact entry,
    // -1 on failure (Error and Message say why; every later call answers -1 too).
    qint64 Read(char* Buffer, qint64 Max);
    qint64 StatedSize() const { return fStated; }
    TArchiveError Error() const { return fError; }
    QString Message() const { return fMessage; }

private:
    friend class TPhraseArchive;
    TArchiveEntryReader() = default;
    qint64 Fail(TArchiveError Err, const QString& Message);
    qint64 Finished();

    struct zip_file* fFile = nullptr;
    std::recursive_mutex* fLock = nullptr; // the archive's: libzip reads of one archive never overlap
    QString fName;
    qint64 fStated = 0;
    qint64 fGot = 0;
    bool fInflating = false;
    bool fInputEnded = false;
    bool fStreamEnded = false;
    bool fDone = false;
    std::unique_ptr<struct z_stream_s> fZs;
    std::vector<char> fIn;
    TArchiveError fError = TArchiveError::None;
    QString fMessage;
};

// An entry read ahead on a thread of its own: decrypting, inflating and checking run
// beside the reader that builds from the data, a few chunks ahead of it. Read keeps
// the entry's contract (the same bytes, 0 at the end of an intact entry, -1 on failure
// with the entry's Error and Message); the entry must not be read otherwise meanwhile.
// Destroying it stops the thread (at most one chunk later) and waits for it.
class TEntryReadAhead {
public:
    explicit TEntryReadAhead(TArchiveEntryReader& Entry, qint64 ChunkSize = 64 * 1024, int Chunks = 4);
    ~TEntryReadAhead();
    TEntryReadAhead(const TEntryReadAhead&) = delete;
    TEntryReadAhead& operator=(const TEntryReadAhead&) = delete;

    qint64 Read(char* Buffer, qint64 Max);

    // Maps the memory of a read ahead of these chunks now (without its pages), for the
    // next one to take: before threads start that make memory present meanwhile.
    static void Reserve(qint64 ChunkSize, int Chunks);

private:
    struct TChunk {
        char* Data = nullptr;
        qint64 Size = 0;
    };
    void Produce();

    TArchiveEntryReader& fEntry;
    qint64 fChunkSize;
    std::vector<TChunk> fChunks;
    // The chunks' memory: a mapping of its own, apart from the heap (see the constructor).
    char* fRing = nullptr;
    size_t fRingBytes = 0;
    size_t fRingMappedBytes = 0; // the mapping's size (a kept one may be larger); 0: on the heap
    std::mutex fMutex;
    std::condition_variable fChanged;
    // Each side sleeps only when it cannot go on and is woken only then: the thread when
    // half of the chunks are free again, the reader when a chunk is there.
    bool fThreadWaits = false;
    bool fReaderWaits = false;
    size_t fFilled = 0;    // chunks written by the thread so far
    size_t fTaken = 0;     // chunks the reader has finished with
    qint64 fOffset = 0;    // read position in the chunk the reader is on
    qint64 fLast = 1;      // the thread's last answer from the entry: 0 at the end, -1 on failure
    bool fStop = false;
    std::thread fThread;
};

// An entry read whole: its bytes, or why it could not be read.
struct TArchiveEntryBytes {
    QByteArray Data;
    TArchiveError Error = TArchiveError::None;
    QString Message;
};

class TPhraseArchive;

// An entry read whole on a thread of its own, from a handle of its own on the same file
// or bytes, beside what is done with its archive meanwhile: opening an encrypted entry
// derives that entry's key, which costs as much as inflating megabytes, and two entries'
// keys are derived at once. Take answers what the archive's ReadEntry would; where no
// second handle can be made, the thread reads the entry from the archive itself (whose
// lock keeps it apart from the caller's reads). Destroying it waits for the thread.
class TEntryReadAside {
public:
    ~TEntryReadAside();
    TEntryReadAside(const TEntryReadAside&) = delete;
    TEntryReadAside& operator=(const TEntryReadAside&) = delete;

    // Waits for the read; once only.
    TArchiveEntryBytes Take();

private:
    friend class TPhraseArchive;
    TEntryReadAside(const TPhraseArchive& Archive, const QString& Name, qint64 Cap);

    const TPhraseArchive& fArchive;
    QString fName;
    qint64 fCap;
    TArchiveEntryBytes fResult;
    std::thread fThread;
};

class TPhraseArchive {
public:
    // Largest inflated size of one entry that is held in memory whole, and of a phrase
    // document: a quarter of this machine's memory, at least 256 MiB. A library that
    // grows towards it is refused by the save with a clear message, never written
    // beyond what the reader opens again.
    static qint64 MemoryEntryCap();
    // Tests and small machines set a lower cap; 0 returns to the machine's own.
    static void SetMemoryEntryCap(qint64 Bytes);
    // Beyond the stated sizes of all its entries, this much may be inflated again from
    // one opened archive (an entry named by more than one item is read once for each).
    static constexpr qint64 InflateSlack = qint64(16) * 1024 * 1024;
    // The ZIP file attribute every entry carries (DOS "archive").
    static constexpr quint32 EntryAttribute = 0x20;

    ~TPhraseArchive();
    TPhraseArchive(const TPhraseArchive&) = delete;
    TPhraseArchive& operator=(const TPhraseArchive&) = delete;

    // A new, empty archive in memory, to be filled and finished.
    static std::unique_ptr<TPhraseArchive> Create(const QString& password);
    // An existing archive read from bytes held in memory (cache copies,
    // downloads, clipboard copies). Null with the reason in err on failure.
    static std::unique_ptr<TPhraseArchive> OpenBytes(
        const QByteArray& data, const QString& password, TArchiveError* err = nullptr, QString* message = nullptr);
    // An existing archive on disk, read without loading it whole.
    static std::unique_ptr<TPhraseArchive> OpenFile(
        const QString& path, const QString& password, TArchiveError* err = nullptr, QString* message = nullptr);

    // --- writing ---
    // Adds (or replaces) an entry: deflate level 1, AES-128, attribute 0x20.
    bool AddEntry(const QString& name, const QByteArray& data);
    // Adds (or replaces) an entry whose data Produce writes into the device it is
    // given: the data is deflated as it is written, so the whole text is never held
    // in memory. Produce may raise; the entry is then not added.
    bool AddStreamedEntry(const QString& name, const std::function<void(QIODevice*)>& Produce);
    // The archive comment; CR LF separated lines, stored as UTF-8.
    bool SetComment(const QString& comment);
    // Closes the archive and returns its bytes; empty on failure (see LastError).
    QByteArray Finish();

    // --- reading ---
    QStringList EntryNames() const;
    bool HasEntry(const QString& name) const;
    // The inflated size the archive's directory states for the entry; -1 without one.
    qint64 StatedEntrySize(const QString& name) const;
    // True when the archive password opens the entry (a missing entry does not fit).
    bool PasswordFits(const QString& name) const;
    // The inflated entry; on failure an empty array and err/LastError say why. Every
    // entry read counts against the archive's inflate budget (EntryTooLarge beyond it);
    // a cap of 0 is MemoryEntryCap().
    QByteArray ReadEntry(const QString& name, TArchiveError* err = nullptr, qint64 cap = 0) const;
    // The entry as a stream (see TArchiveEntryReader); null with the reason in err and
    // LastError when it cannot be opened, is stated larger than cap (0: MemoryEntryCap())
    // or beyond the inflate budget. Its stated size counts against the budget at once.
    std::unique_ptr<TArchiveEntryReader> OpenEntry(
        const QString& name, TArchiveError* err = nullptr, qint64 cap = 0) const;
    // The entry read whole beside this archive's own work (see TEntryReadAside); the
    // archive must outlive it.
    std::unique_ptr<TEntryReadAside> ReadEntryAside(const QString& name, qint64 cap = 0) const;
    // Writes the entry into folder/fileName when fileName is a plain file name
    // (see IsPlainFileName); refuses anything that would leave the folder.
    bool ExtractEntryTo(
        const QString& name, const QString& folder, const QString& fileName, TArchiveError* err = nullptr) const;
    // The comment as text: UTF-8, or Latin-1 when the bytes are not UTF-8.
    QString Comment() const;
    QStringList CommentLines() const;

    // The budget of all reads together: by default the stated sizes of all entries
    // and InflateSlack.
    void SetInflateBudget(qint64 bytes) { fInflateBudget = bytes; }
    // An entry of Stated bytes is read once more (a read that gave up on it starts
    // over): the budget grows by its size.
    void AllowSecondRead(qint64 Stated)
    {
        if (fInflateBudget >= 0)
            fInflateBudget += std::max<qint64>(Stated, 0);
    }
    qint64 InflatedBytes() const { return fInflated; }

    TArchiveError LastError() const { return fLastError; }
    QString LastMessage() const { return fLastMessage; }

    // --- helpers ---
    // True for a name that is one path component: not empty, no "/" or "\",
    // not "." or "..", no drive, no control characters.
    static bool IsPlainFileName(const QString& name);
    // True for an entry name this system writes or reads: relative components
    // separated by "/" or "\", none of them empty, "." or "..", no drive.
    static bool IsSafeEntryName(const QString& name);
    // True when the file begins with the two bytes "PK".
    static bool LooksLikeArchive(const QString& path);
    static bool LooksLikeArchive(const QByteArray& data);
    // Splits a comment at CR LF (a missing comment gives no lines).
    static QStringList SplitCommentLines(const QString& comment);
    // Replaces the file at path by bytes: a temporary file in the same folder,
    // written, flushed to disk and renamed over the target. On any failure the
    // old file is untouched and False is returned with the reason in error, and the
    // system's error number (errno, 0 when it gave none) in errorNumber.
    static bool WriteFileAtomic(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                                int* errorNumber = nullptr);
    static QString ErrorText(TArchiveError err);

private:
    friend class TEntryReadAside;
    TPhraseArchive() = default;
    // An archive reading the file behind f (which it then owns); null on failure.
    static std::unique_ptr<TPhraseArchive> OpenStream(
        FILE* f, const QString& password, TArchiveError* err, QString* message);
    // A second handle on the same file or bytes, for a reader on another thread; null
    // when none can be made.
    std::unique_ptr<TPhraseArchive> OpenSibling() const;
    bool Fail(TArchiveError err, const QString& message) const;
    // Puts src under name: a new entry with this archive's settings, or new data for
    // an existing entry in its place. Frees src on failure.
    bool PlaceEntry(const QString& name, zip_source* src);
    qint64 Locate(const QString& name) const;
    // The directory's record of the entry at Index: False without one that states its size.
    bool StatIndex(qint64 Index, struct zip_stat& St) const;

    zip* fZip = nullptr;
    zip_source* fSource = nullptr; // the memory buffer behind fZip (kept for Finish)
    QByteArray fInput; // bytes of an archive opened from memory
    int fFileNumber = -1; // the open file behind an archive opened from a file (libzip owns it)
    std::vector<QByteArray> fPending; // entry data that libzip reads at Finish
    QByteArray fPassword;
    bool fWriting = false;
    // Counts Stated against the budget; False (with the reason) when it does not fit.
    bool TakeBudget(const QString& name, qint64 stated) const;

    // Held by every read of the archive, so that an entry read ahead on another thread
    // and the entries (pictures) read meanwhile never use libzip at the same time.
    mutable std::recursive_mutex fLock;
    mutable qint64 fInflateBudget = -1; // -1: not yet computed from the stated sizes
    mutable qint64 fInflated = 0; // stated bytes of the entries opened so far
    mutable TArchiveError fLastError = TArchiveError::None;
    mutable QString fLastMessage;
};

// The fixed password of every phrase archive (the scrambler key); the item
// archives of the exports use it too.
const QString& PhraseFilePassword();

// The comment lines of a phrase archive on disk (eleven lines when written by
// this system); empty when the file is no archive or the password does not fit
// its document entry.
QStringList ReadPhraseFileComment(const QString& fileName, const QString& password);
QStringList ReadPhraseFileComment(const QString& fileName);
