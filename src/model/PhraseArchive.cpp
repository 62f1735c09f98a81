#include "model/PhraseArchive.h"

#include "core/SaveFile.h"

#include "core/Scrambler.h"
#include "core/SideThread.h"
#include "model/ZipLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits>
#ifdef __linux__
#include <sys/mman.h>
#endif
#include <unistd.h>
#include <utility>
#include <zlib.h>

#if defined(__linux__) && !defined(MADV_POPULATE_WRITE)
#define MADV_POPULATE_WRITE 23
#endif

namespace {

// libzip: every call below is made on an archive that was made or opened, or by its
// making and opening, each of which first saw that the library is there.
const TZipLibrary& Zip()
{
    return *ZipLibrary();
}

// Whether libzip is there; where it is not, Err and Message say so.
bool ZipReady(TArchiveError* Err, QString* Message)
{
    QString why;
    if (ZipLibrary(&why))
        return true;
    if (Err)
        *Err = TArchiveError::Io;
    if (Message)
        *Message = why;
    return false;
}

QString ZipErrorText(zip_error_t* ze)
{
    return QString::fromUtf8(Zip().zip_error_strerror(ze));
}

QString ZipErrorText(int code)
{
    zip_error_t ze;
    Zip().zip_error_init_with_code(&ze, code);
    QString text = ZipErrorText(&ze);
    Zip().zip_error_fini(&ze);
    return text;
}

TArchiveError MapOpenError(int code)
{
    switch (code) {
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_NOENT:
    case ZIP_ER_SEEK:
    case ZIP_ER_MEMORY: return TArchiveError::Io;
    default: return TArchiveError::NotAnArchive;
    }
}

} // namespace

TPhraseArchive::~TPhraseArchive()
{
    if (fZip)
        Zip().zip_discard(fZip);
    if (fSource)
        Zip().zip_source_free(fSource);
}

bool TPhraseArchive::Fail(TArchiveError err, const QString& message) const
{
    fLastError = err;
    fLastMessage = message;
    return false;
}

std::unique_ptr<TPhraseArchive> TPhraseArchive::Create(const QString& password)
{
    if (!ZipReady(nullptr, nullptr))
        return nullptr;
    std::unique_ptr<TPhraseArchive> a(new TPhraseArchive);
    a->fPassword = password.toUtf8();
    a->fWriting = true;
    zip_error_t ze;
    Zip().zip_error_init(&ze);
    a->fSource = Zip().zip_source_buffer_create(nullptr, 0, 0, &ze);
    if (!a->fSource) {
        Zip().zip_error_fini(&ze);
        return nullptr;
    }
    a->fZip = Zip().zip_open_from_source(a->fSource, ZIP_TRUNCATE, &ze);
    Zip().zip_error_fini(&ze);
    if (!a->fZip)
        return nullptr; // the destructor frees the source
    // The archive now holds one reference; keep ours for reading the result.
    Zip().zip_source_keep(a->fSource);
    return a;
}

std::unique_ptr<TPhraseArchive> TPhraseArchive::OpenBytes(
    const QByteArray& data, const QString& password, TArchiveError* err, QString* message)
{
    auto report = [&](TArchiveError e, const QString& m) {
        if (err)
            *err = e;
        if (message)
            *message = m;
        return nullptr;
    };
    if (!LooksLikeArchive(data))
        return report(TArchiveError::NotAnArchive, ErrorText(TArchiveError::NotAnArchive));
    if (!ZipReady(err, message))
        return nullptr;
    std::unique_ptr<TPhraseArchive> a(new TPhraseArchive);
    a->fPassword = password.toUtf8();
    a->fInput = data;
    zip_error_t ze;
    Zip().zip_error_init(&ze);
    zip_source_t* src = Zip().zip_source_buffer_create(a->fInput.constData(), zip_uint64_t(a->fInput.size()), 0, &ze);
    if (!src) {
        const QString m = ZipErrorText(&ze);
        Zip().zip_error_fini(&ze);
        return report(TArchiveError::Io, m);
    }
    a->fZip = Zip().zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &ze);
    if (!a->fZip) {
        const QString m = ZipErrorText(&ze);
        const int code = Zip().zip_error_code_zip(&ze);
        Zip().zip_error_fini(&ze);
        Zip().zip_source_free(src);
        return report(code == ZIP_ER_MEMORY ? TArchiveError::Io : TArchiveError::NotAnArchive, m);
    }
    Zip().zip_error_fini(&ze);
    if (err)
        *err = TArchiveError::None;
    return a;
}

std::unique_ptr<TPhraseArchive> TPhraseArchive::OpenFile(
    const QString& path, const QString& password, TArchiveError* err, QString* message)
{
    // One open file serves the whole read: opened by name, the archive would be looked
    // at by name again for its size, and a file another program replaced in between
    // (a save renames the new version over the old) would read as damaged.
    if (!ZipReady(err, message))
        return nullptr;
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "rbe");
    if (!f) {
        const int e = errno;
        if (err)
            *err = e == ENOENT || e == ENOTDIR ? MapOpenError(ZIP_ER_NOENT) : MapOpenError(ZIP_ER_OPEN);
        if (message)
            *message = e == ENOENT || e == ENOTDIR ? ZipErrorText(ZIP_ER_NOENT) : QString::fromLocal8Bit(std::strerror(e));
        return nullptr;
    }
    return OpenStream(f, password, err, message);
}

std::unique_ptr<TPhraseArchive> TPhraseArchive::OpenStream(
    FILE* f, const QString& password, TArchiveError* err, QString* message)
{
    if (!ZipReady(err, message)) {
        std::fclose(f);
        return nullptr;
    }
    const int fileNumber = fileno(f);
    zip_error_t ze;
    Zip().zip_error_init(&ze);
    zip_source_t* src = Zip().zip_source_filep_create(f, 0, -1, &ze);
    if (!src) {
        std::fclose(f);
        if (err)
            *err = TArchiveError::Io;
        if (message)
            *message = ZipErrorText(&ze);
        Zip().zip_error_fini(&ze);
        return nullptr;
    }
    zip_t* z = Zip().zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &ze);
    if (!z) {
        const int code = Zip().zip_error_code_zip(&ze);
        if (err)
            *err = MapOpenError(code);
        if (message)
            *message = ZipErrorText(&ze);
        Zip().zip_error_fini(&ze);
        Zip().zip_source_free(src);
        return nullptr;
    }
    Zip().zip_error_fini(&ze);
    std::unique_ptr<TPhraseArchive> a(new TPhraseArchive);
    a->fPassword = password.toUtf8();
    a->fZip = z;
    a->fFileNumber = fileNumber;
    if (err)
        *err = TArchiveError::None;
    return a;
}

std::unique_ptr<TPhraseArchive> TPhraseArchive::OpenSibling() const
{
    if (fWriting || !fZip)
        return nullptr;
    const QString password = QString::fromUtf8(fPassword);
    if (fFileNumber < 0)
        return OpenBytes(fInput, password);
    // The same file, not the same name: a file renamed over this one meanwhile (a save
    // of another program) is not read. A handle of its own has a read position of its own.
    FILE* f = std::fopen(QByteArray("/proc/self/fd/" + QByteArray::number(fFileNumber)).constData(), "rbe");
    return f ? OpenStream(f, password, nullptr, nullptr) : nullptr;
}

bool TPhraseArchive::AddEntry(const QString& name, const QByteArray& data)
{
    if (!fWriting || !fZip)
        return Fail(TArchiveError::Closed, ErrorText(TArchiveError::Closed));
    if (!IsSafeEntryName(name))
        return Fail(TArchiveError::BadName, ErrorText(TArchiveError::BadName) + ": " + name);
    // What the reader would refuse is never written.
    if (data.size() > MemoryEntryCap())
        return Fail(TArchiveError::EntryTooLarge, ErrorText(TArchiveError::EntryTooLarge) + ": " + name);
    fPending.push_back(data);
    const QByteArray& kept = fPending.back();
    zip_source_t* src = Zip().zip_source_buffer(fZip, kept.constData(), zip_uint64_t(kept.size()), 0);
    if (!src)
        return Fail(TArchiveError::Io, QString::fromUtf8(Zip().zip_strerror(fZip)));
    return PlaceEntry(name, src);
}

bool TPhraseArchive::PlaceEntry(const QString& name, zip_source* src)
{
    const QByteArray utf8Name = name.toUtf8();
    const zip_int64_t existing = Zip().zip_name_locate(fZip, utf8Name.constData(), 0);
    if (existing >= 0) {
        // New data in the same place; compression, encryption and attribute set
        // when the entry was added stay (setting them again would leak in libzip).
        if (Zip().zip_file_replace(fZip, zip_uint64_t(existing), src, 0) != 0) {
            Zip().zip_source_free(src);
            return Fail(TArchiveError::Io, QString::fromUtf8(Zip().zip_strerror(fZip)));
        }
        return true;
    }
    const zip_int64_t idx = Zip().zip_file_add(fZip, utf8Name.constData(), src, ZIP_FL_ENC_UTF_8);
    if (idx < 0) {
        Zip().zip_source_free(src);
        return Fail(TArchiveError::Io, QString::fromUtf8(Zip().zip_strerror(fZip)));
    }
    const zip_uint64_t i = zip_uint64_t(idx);
    if (Zip().zip_set_file_compression(fZip, i, ZIP_CM_DEFLATE, 1) != 0 ||
        Zip().zip_file_set_encryption(fZip, i, ZIP_EM_AES_128, fPassword.constData()) != 0 ||
        Zip().zip_file_set_external_attributes(fZip, i, 0, ZIP_OPSYS_DOS, EntryAttribute) != 0)
        return Fail(TArchiveError::Io, QString::fromUtf8(Zip().zip_strerror(fZip)));
    return true;
}

namespace {

// Deflates (raw, level 1) what is written into it, keeping the CRC-32 and the size
// of the data as written.
class TDeflatingDevice final : public QIODevice {
public:
    TDeflatingDevice()
    {
        fOk = deflateInit2(&fZs, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        open(QIODevice::WriteOnly);
    }
    ~TDeflatingDevice() override { deflateEnd(&fZs); }
    bool Finish() { return Pump(nullptr, 0, Z_FINISH); }
    bool Ok() const { return fOk; }
    QByteArray Deflated;
    quint32 Crc = 0;
    qint64 Size = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        Crc = quint32(crc32_z(Crc, reinterpret_cast<const Bytef*>(data), size_t(len)));
        Size += len;
        return Pump(data, len, Z_NO_FLUSH) ? len : -1;
    }

private:
    bool Pump(const char* data, qint64 len, int flush)
    {
        if (!fOk)
            return false;
        fZs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        fZs.avail_in = uInt(len);
        char chunk[65536];
        for (;;) {
            fZs.next_out = reinterpret_cast<Bytef*>(chunk);
            fZs.avail_out = sizeof chunk;
            const int rc = deflate(&fZs, flush);
            if (rc == Z_STREAM_ERROR)
                return fOk = false;
            Deflated.append(chunk, qsizetype(sizeof chunk - fZs.avail_out));
            if (flush == Z_FINISH ? rc == Z_STREAM_END : (fZs.avail_in == 0 && fZs.avail_out != 0))
                return true;
        }
    }

    z_stream fZs{};
    bool fOk = false;
};

// Already deflated data as a libzip source: libzip copies it as it is (only
// encrypting it), since its stat names the compression the entry asks for.
struct TDeflatedSource {
    QByteArray Data;
    zip_uint64_t Size = 0;
    zip_uint32_t Crc = 0;
    qsizetype Pos = 0;
    zip_error_t Error;
};

zip_int64_t DeflatedSourceCallback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto* s = static_cast<TDeflatedSource*>(userdata);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        s->Pos = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const zip_uint64_t left = zip_uint64_t(s->Data.size() - s->Pos);
        const zip_uint64_t n = len < left ? len : left;
        memcpy(data, s->Data.constData() + s->Pos, size_t(n));
        s->Pos += qsizetype(n);
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        Zip().zip_stat_init(st);
        st->size = s->Size;
        st->comp_size = zip_uint64_t(s->Data.size());
        st->comp_method = ZIP_CM_DEFLATE;
        st->crc = s->Crc;
        st->encryption_method = ZIP_EM_NONE;
        st->mtime = time(nullptr);
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                    ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return Zip().zip_error_to_data(&s->Error, data, len);
    case ZIP_SOURCE_FREE:
        Zip().zip_error_fini(&s->Error);
        delete s;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_READABLE;
    default:
        Zip().zip_error_set(&s->Error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

}  // namespace

bool TPhraseArchive::AddStreamedEntry(const QString& name, const std::function<void(QIODevice*)>& Produce)
{
    if (!fWriting || !fZip)
        return Fail(TArchiveError::Closed, ErrorText(TArchiveError::Closed));
    if (!IsSafeEntryName(name))
        return Fail(TArchiveError::BadName, ErrorText(TArchiveError::BadName) + ": " + name);
    TDeflatingDevice device;
    Produce(&device);
    if (!device.Ok() || !device.Finish())
        return Fail(TArchiveError::Io, QStringLiteral("Deflating the entry failed: ") + name);
    // What the reader would refuse is never written.
    if (device.Size > MemoryEntryCap())
        return Fail(TArchiveError::EntryTooLarge, ErrorText(TArchiveError::EntryTooLarge) + ": " + name);
    auto* state = new TDeflatedSource;
    Zip().zip_error_init(&state->Error);
    state->Data = std::move(device.Deflated);
    state->Size = zip_uint64_t(device.Size);
    state->Crc = device.Crc;
    zip_source_t* src = Zip().zip_source_function(fZip, DeflatedSourceCallback, state);
    if (!src) {
        Zip().zip_error_fini(&state->Error);
        delete state;
        return Fail(TArchiveError::Io, QString::fromUtf8(Zip().zip_strerror(fZip)));
    }
    return PlaceEntry(name, src);
}

bool TPhraseArchive::SetComment(const QString& comment)
{
    if (!fWriting || !fZip)
        return Fail(TArchiveError::Closed, ErrorText(TArchiveError::Closed));
    const QByteArray bytes = comment.toUtf8();
    if (bytes.size() > 0xFFFF)
        return Fail(TArchiveError::Io, QStringLiteral("Archive comment too long"));
    if (Zip().zip_set_archive_comment(fZip, bytes.constData(), zip_uint16_t(bytes.size())) != 0)
        return Fail(TArchiveError::Io, QString::fromUtf8(Zip().zip_strerror(fZip)));
    return true;
}

QByteArray TPhraseArchive::Finish()
{
    if (!fWriting || !fZip || !fSource) {
        Fail(TArchiveError::Closed, ErrorText(TArchiveError::Closed));
        return {};
    }
    if (Zip().zip_close(fZip) != 0) {
        Fail(TArchiveError::Io, QString::fromUtf8(Zip().zip_strerror(fZip)));
        Zip().zip_discard(fZip);
        fZip = nullptr;
        fPending.clear();
        return {};
    }
    fZip = nullptr;
    fPending.clear();
    QByteArray out;
    if (Zip().zip_source_open(fSource) != 0) {
        Fail(TArchiveError::Io, ZipErrorText(Zip().zip_source_error(fSource)));
        return {};
    }
    zip_stat_t st;
    Zip().zip_stat_init(&st);
    if (Zip().zip_source_stat(fSource, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
        out.resize(qsizetype(st.size));
        zip_int64_t got = 0;
        while (got < zip_int64_t(st.size)) {
            const zip_int64_t n = Zip().zip_source_read(fSource, out.data() + got, st.size - zip_uint64_t(got));
            if (n <= 0)
                break;
            got += n;
        }
        if (got != zip_int64_t(st.size)) {
            Fail(TArchiveError::Io, QStringLiteral("Short read of the archive buffer"));
            out.clear();
        }
    } else {
        Fail(TArchiveError::Io, ZipErrorText(Zip().zip_source_error(fSource)));
    }
    Zip().zip_source_close(fSource);
    Zip().zip_source_free(fSource);
    fSource = nullptr;
    fWriting = false;
    return out;
}

qint64 TPhraseArchive::Locate(const QString& name) const
{
    if (!fZip || name.isEmpty())
        return -1;
    const QByteArray n = name.toUtf8();
    zip_int64_t idx = Zip().zip_name_locate(fZip, n.constData(), 0);
    if (idx < 0)
        idx = Zip().zip_name_locate(fZip, n.constData(), ZIP_FL_NOCASE);
    return idx;
}

QStringList TPhraseArchive::EntryNames() const
{
    std::lock_guard lock(fLock);
    QStringList names;
    if (!fZip)
        return names;
    const zip_int64_t count = Zip().zip_get_num_entries(fZip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* n = Zip().zip_get_name(fZip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (n)
            names << QString::fromUtf8(n);
    }
    return names;
}

bool TPhraseArchive::HasEntry(const QString& name) const
{
    std::lock_guard lock(fLock);
    return Locate(name) >= 0;
}

qint64 TPhraseArchive::StatedEntrySize(const QString& name) const
{
    std::lock_guard lock(fLock);
    if (fWriting || !fZip)
        return -1;
    const qint64 idx = Locate(name);
    zip_stat_t st;
    if (idx < 0 || !StatIndex(idx, st) || st.size > zip_uint64_t(std::numeric_limits<qint64>::max()))
        return -1;
    return qint64(st.size);
}

bool TPhraseArchive::StatIndex(qint64 Index, zip_stat_t& St) const
{
    Zip().zip_stat_init(&St);
    return Zip().zip_stat_index(fZip, zip_uint64_t(Index), 0, &St) == 0 && (St.valid & ZIP_STAT_SIZE);
}

bool TPhraseArchive::PasswordFits(const QString& name) const
{
    std::lock_guard lock(fLock);
    const qint64 idx = Locate(name);
    if (idx < 0)
        return Fail(TArchiveError::MissingEntry, ErrorText(TArchiveError::MissingEntry) + ": " + name);
    zip_file_t* f = Zip().zip_fopen_index_encrypted(fZip, zip_uint64_t(idx), 0, fPassword.constData());
    if (!f) {
        const int code = Zip().zip_error_code_zip(Zip().zip_get_error(fZip));
        Zip().zip_error_clear(fZip);
        if (code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD)
            return Fail(TArchiveError::WrongPassword, ErrorText(TArchiveError::WrongPassword));
        return Fail(TArchiveError::Damaged, ZipErrorText(code));
    }
    Zip().zip_fclose(f);
    return true;
}

namespace {
std::atomic<qint64> MemoryCapOverride{0};
}

qint64 TPhraseArchive::MemoryEntryCap()
{
    if (const qint64 set = MemoryCapOverride.load())
        return set;
    static const qint64 machine = [] {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        const qint64 quarter = pages > 0 && pageSize > 0 ? qint64(pages) * pageSize / 4 : 0;
        return std::max<qint64>(quarter, qint64(256) * 1024 * 1024);
    }();
    return machine;
}

void TPhraseArchive::SetMemoryEntryCap(qint64 Bytes)
{
    MemoryCapOverride = std::max<qint64>(Bytes, 0);
}

bool TPhraseArchive::TakeBudget(const QString& name, qint64 stated) const
{
    if (fInflateBudget < 0) {
        // The archive's own statement of its size: every entry once, and some slack.
        qint64 total = InflateSlack;
        const zip_int64_t count = Zip().zip_get_num_entries(fZip, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t st;
            if (StatIndex(i, st))
                total += qint64(std::min<zip_uint64_t>(st.size, zip_uint64_t(1) << 50));
        }
        fInflateBudget = total;
    }
    if (stated > fInflateBudget - fInflated)
        return Fail(TArchiveError::EntryTooLarge,
            QStringLiteral("The archive's entries together inflate beyond what is allowed: ") + name);
    fInflated += stated;
    return true;
}

std::unique_ptr<TArchiveEntryReader> TPhraseArchive::OpenEntry(const QString& name, TArchiveError* err, qint64 cap) const
{
    std::lock_guard lock(fLock);
    auto failed = [&](TArchiveError e, const QString& m) {
        Fail(e, m);
        if (err)
            *err = e;
        return std::unique_ptr<TArchiveEntryReader>();
    };
    if (fWriting || !fZip)
        return failed(TArchiveError::Closed, ErrorText(TArchiveError::Closed));
    const qint64 idx = Locate(name);
    if (idx < 0)
        return failed(TArchiveError::MissingEntry, ErrorText(TArchiveError::MissingEntry) + ": " + name);
    zip_stat_t st;
    if (!StatIndex(idx, st))
        return failed(TArchiveError::Damaged, QString::fromUtf8(Zip().zip_strerror(fZip)));
    // The stated size is the most we ever inflate; it must itself be below the cap.
    if (st.size > zip_uint64_t(cap > 0 ? cap : MemoryEntryCap()))
        return failed(TArchiveError::EntryTooLarge, ErrorText(TArchiveError::EntryTooLarge) + ": " + name);
    if (!TakeBudget(name, qint64(st.size))) {
        if (err)
            *err = fLastError;
        return nullptr;
    }
    // AES entries are decrypted by libzip (which checks their authentication
    // code) and inflated here: their CRC field is 0 in the AE-2 form that other
    // archivers write, which libzip would take for a damaged entry. A CRC they do
    // state is not computed again: the authentication code covers every byte of the
    // entry's data, so a damaged byte fails it, and the CRC would cost the opening
    // as much as inflating.
    const bool aes = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) &&
        (st.encryption_method == ZIP_EM_AES_128 || st.encryption_method == ZIP_EM_AES_192 ||
            st.encryption_method == ZIP_EM_AES_256);
    const int method = (st.valid & ZIP_STAT_COMP_METHOD) ? st.comp_method : -1;
    if (aes && method != ZIP_CM_STORE && method != ZIP_CM_DEFLATE)
        return failed(TArchiveError::Damaged, QStringLiteral("Unsupported compression method %1").arg(method));
    zip_file_t* f =
        Zip().zip_fopen_index_encrypted(fZip, zip_uint64_t(idx), aes ? ZIP_FL_COMPRESSED : 0, fPassword.constData());
    if (!f) {
        const int code = Zip().zip_error_code_zip(Zip().zip_get_error(fZip));
        Zip().zip_error_clear(fZip);
        if (code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD)
            return failed(TArchiveError::WrongPassword, ErrorText(TArchiveError::WrongPassword));
        return failed(TArchiveError::Damaged, ZipErrorText(code));
    }
    std::unique_ptr<TArchiveEntryReader> r(new TArchiveEntryReader);
    r->fFile = f;
    r->fLock = &fLock;
    r->fName = name;
    r->fStated = qint64(st.size);
    r->fInflating = aes && method == ZIP_CM_DEFLATE;
    if (r->fInflating) {
        r->fZs = std::make_unique<z_stream>();
        if (inflateInit2(r->fZs.get(), -MAX_WBITS) != Z_OK) {
            r->fZs.reset();
            return failed(TArchiveError::Io, QStringLiteral("Cannot start the inflater"));
        }
        r->fIn.resize(65536);
    }
    if (err)
        *err = TArchiveError::None;
    return r;
}

TArchiveEntryReader::~TArchiveEntryReader()
{
    if (fZs)
        inflateEnd(fZs.get());
    if (fFile) {
        std::lock_guard lock(*fLock);
        Zip().zip_fclose(fFile);
    }
}

qint64 TArchiveEntryReader::Fail(TArchiveError Err, const QString& Message)
{
    fError = Err;
    fMessage = Message;
    fDone = true;
    return -1;
}

qint64 TArchiveEntryReader::Finished()
{
    if (fInflating && !fStreamEnded)
        return Fail(TArchiveError::Damaged, TPhraseArchive::ErrorText(TArchiveError::Damaged) + ": " + fName);
    if (fGot != fStated)
        return Fail(TArchiveError::Damaged, TPhraseArchive::ErrorText(TArchiveError::Damaged) + ": " + fName);
    fDone = true;
    return 0;
}

qint64 TArchiveEntryReader::Read(char* Buffer, qint64 Max)
{
    if (fError != TArchiveError::None)
        return -1;
    if (fDone || Max <= 0)
        return 0;
    auto readError = [&] {
        return Fail(TArchiveError::Damaged, TPhraseArchive::ErrorText(TArchiveError::Damaged) + ": " +
                                                ZipErrorText(Zip().zip_file_get_error(fFile)));
    };
    auto produced = [&](qint64 n) {
        if (n > fStated - fGot)
            return Fail(TArchiveError::EntryTooLarge,
                        TPhraseArchive::ErrorText(TArchiveError::EntryTooLarge) + ": " + fName);
        fGot += n;
        return n;
    };
    auto read = [this](void* To, zip_uint64_t Size) {
        std::lock_guard lock(*fLock);
        return Zip().zip_fread(fFile, To, Size);
    };
    if (!fInflating) {
        const zip_int64_t n = read(Buffer, zip_uint64_t(Max));
        if (n < 0)
            return readError();
        // The end of the data: libzip has checked the authentication code or CRC.
        return n == 0 ? Finished() : produced(n);
    }
    z_stream& zs = *fZs;
    for (;;) {
        if (zs.avail_in == 0 && !fInputEnded) {
            const zip_int64_t n = read(fIn.data(), fIn.size());
            if (n < 0)
                return readError();
            if (n == 0)
                fInputEnded = true; // the authentication code has been checked
            zs.next_in = reinterpret_cast<Bytef*>(fIn.data());
            zs.avail_in = uInt(n);
        }
        if (fStreamEnded) {
            // Trailing bytes after the stream are read on only for the check.
            zs.avail_in = 0;
            if (fInputEnded)
                return Finished();
            continue;
        }
        if (fInputEnded && zs.avail_in == 0) {
            // What the inflater still holds once all input was given.
            zs.next_out = reinterpret_cast<Bytef*>(Buffer);
            zs.avail_out = uInt(std::min<qint64>(Max, 1 << 30));
            const int rc = inflate(&zs, Z_FINISH);
            const qint64 n = qint64(std::min<qint64>(Max, 1 << 30)) - zs.avail_out;
            if (rc == Z_STREAM_END)
                fStreamEnded = true;
            else if (n == 0)
                return Finished(); // cut short: reported as damaged
            if (n > 0)
                return produced(n);
            continue;
        }
        const uInt room = uInt(std::min<qint64>(Max, 1 << 30));
        zs.next_out = reinterpret_cast<Bytef*>(Buffer);
        zs.avail_out = room;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            return Fail(TArchiveError::Damaged, TPhraseArchive::ErrorText(TArchiveError::Damaged) + ": " + fName);
        if (rc == Z_STREAM_END)
            fStreamEnded = true;
        const qint64 n = qint64(room - zs.avail_out);
        if (n > 0)
            return produced(n);
    }
}

namespace {
#ifdef __linux__
// The chunks' mapping of the last read ahead, kept for the next one without its pages.
// Mapping and unmapping take the address space's lock for writing, and wait while
// another thread makes pages present: the load's heap does so a huge page at a time
// (see LoadHeap.h), which can take milliseconds. Giving the pages back only reads it.
std::mutex SpareRingLock;
char* SpareRing = nullptr;
size_t SpareRingBytes = 0;

size_t RingBytes(qint64 ChunkSize, int Chunks)
{
    return size_t(std::max(Chunks, 2)) * size_t(std::max<qint64>(ChunkSize, 1));
}

// A mapping of at least Bytes: the spare one when it is large enough, else a new one
// (the spare, too small, is unmapped). Its size is set into Bytes; nullptr on failure.
char* TakeRing(size_t& Bytes)
{
    {
        std::lock_guard lock(SpareRingLock);
        if (SpareRing && SpareRingBytes >= Bytes) {
            Bytes = SpareRingBytes;
            return std::exchange(SpareRing, nullptr);
        }
        if (SpareRing) {
            munmap(SpareRing, SpareRingBytes);
            SpareRing = nullptr;
        }
    }
    void* ring = mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return ring == MAP_FAILED ? nullptr : static_cast<char*>(ring);
}

// The mapping's pages go back to the system; the mapping becomes the spare one (the
// larger of the two is kept).
void KeepRing(char* Ring, size_t Bytes)
{
    madvise(Ring, Bytes, MADV_DONTNEED);
    std::lock_guard lock(SpareRingLock);
    if (SpareRing && SpareRingBytes >= Bytes) {
        munmap(Ring, Bytes);
        return;
    }
    if (SpareRing)
        munmap(SpareRing, SpareRingBytes);
    SpareRing = Ring;
    SpareRingBytes = Bytes;
}
#endif
} // namespace

void TEntryReadAhead::Reserve(qint64 ChunkSize, int Chunks)
{
#ifdef __linux__
    size_t bytes = RingBytes(ChunkSize, Chunks);
    if (char* ring = TakeRing(bytes))
        KeepRing(ring, bytes);
#else
    Q_UNUSED(ChunkSize);
    Q_UNUSED(Chunks);
#endif
}

TEntryReadAhead::TEntryReadAhead(TArchiveEntryReader& Entry, qint64 ChunkSize, int Chunks)
    : fEntry(Entry)
    , fChunkSize(std::max<qint64>(ChunkSize, 1))
    , fChunks(size_t(std::max(Chunks, 2)))
{
    // The chunks live in a mapping of their own, not on the heap: a load builds its items
    // at the heap's top (see LoadHeap.h), where the thread's first writes would take the
    // pages one fault at a time. The thread makes each chunk's pages present at once
    // before its first write into it (see Produce).
    fRingBytes = RingBytes(ChunkSize, Chunks);
#ifdef __linux__
    size_t mapped = fRingBytes;
    if (char* ring = TakeRing(mapped)) {
        fRing = ring;
        fRingMappedBytes = mapped;
    }
#endif
    if (!fRing)
        fRing = new char[fRingBytes];
    for (size_t i = 0; i < fChunks.size(); ++i)
        fChunks[i].Data = fRing + i * size_t(fChunkSize);
    fThread = StartSideThread([this] { Produce(); });
}

TEntryReadAhead::~TEntryReadAhead()
{
    {
        std::lock_guard lock(fMutex);
        fStop = true;
    }
    fChanged.notify_all();
    fThread.join();
#ifdef __linux__
    if (fRingMappedBytes > 0) {
        KeepRing(fRing, fRingMappedBytes);
        return;
    }
#endif
    delete[] fRing;
}

void TEntryReadAhead::Produce()
{
    const size_t count = fChunks.size();
    for (;;) {
        size_t slot;
        bool firstUse;
        {
            std::unique_lock lock(fMutex);
            if (fFilled - fTaken == count && !fStop) {
                fThreadWaits = true;
                fChanged.wait(lock, [&] { return fStop || fFilled - fTaken <= count / 2; });
                fThreadWaits = false;
            }
            if (fStop)
                return;
            slot = fFilled % count;
            firstUse = fFilled < count;
        }
        TChunk& c = fChunks[slot];
#ifdef __linux__
        // On a virtual machine a fault of its own for each page costs several times as
        // much; here, beside the reader, rather than on its way. Where the system cannot
        // make them present in one call, the first writes do. (A chunk's first page may
        // be the last one of the chunk before, whose bytes stay as they are.)
        if (firstUse && fRingMappedBytes > 0) {
            const uintptr_t from = reinterpret_cast<uintptr_t>(c.Data) & ~uintptr_t(4095);
            madvise(reinterpret_cast<void*>(from), reinterpret_cast<uintptr_t>(c.Data) + size_t(fChunkSize) - from,
                    MADV_POPULATE_WRITE);
        }
#endif
        const qint64 n = fEntry.Read(c.Data, fChunkSize);
        bool wake;
        {
            std::lock_guard lock(fMutex);
            if (n > 0) {
                c.Size = n;
                ++fFilled;
            } else {
                fLast = n;
            }
            wake = fReaderWaits;
        }
        if (wake)
            fChanged.notify_all();
        if (n <= 0)
            return;
    }
}

qint64 TEntryReadAhead::Read(char* Buffer, qint64 Max)
{
    if (Max <= 0)
        return 0;
    std::unique_lock lock(fMutex);
    if (fTaken == fFilled && fLast > 0) {
        fReaderWaits = true;
        fChanged.wait(lock, [&] { return fTaken < fFilled || fLast <= 0; });
        fReaderWaits = false;
    }
    if (fTaken == fFilled)
        return fLast; // the end, or the failure the entry reports
    TChunk& c = fChunks[fTaken % fChunks.size()];
    // The chunk stays the reader's until it is used up: the thread writes only others.
    lock.unlock();
    const qint64 n = std::min(Max, c.Size - fOffset);
    std::memcpy(Buffer, c.Data + fOffset, size_t(n));
    fOffset += n;
    if (fOffset == c.Size) {
        fOffset = 0;
        lock.lock();
        ++fTaken;
        const bool wake = fThreadWaits && fFilled - fTaken <= fChunks.size() / 2;
        lock.unlock();
        if (wake)
            fChanged.notify_all();
    }
    return n;
}

TEntryReadAside::TEntryReadAside(const TPhraseArchive& Archive, const QString& Name, qint64 Cap)
    : fArchive(Archive)
    , fName(Name)
    , fCap(Cap)
{
    // The second handle is opened on the thread too: an archive of many entries reads
    // its whole directory again. Without one the archive's own lock keeps the thread's
    // read apart from the caller's.
    fThread = StartSideThread([this] {
        const std::unique_ptr<TPhraseArchive> sibling = fArchive.OpenSibling();
        const TPhraseArchive& from = sibling ? *sibling : fArchive;
        // Its message too is read under the lock that its read set it under.
        std::lock_guard lock(from.fLock);
        fResult.Data = from.ReadEntry(fName, &fResult.Error, fCap);
        if (fResult.Error != TArchiveError::None)
            fResult.Message = from.LastMessage();
    });
}

TEntryReadAside::~TEntryReadAside()
{
    if (fThread.joinable())
        fThread.join();
}

TArchiveEntryBytes TEntryReadAside::Take()
{
    if (fThread.joinable())
        fThread.join();
    return std::move(fResult);
}

std::unique_ptr<TEntryReadAside> TPhraseArchive::ReadEntryAside(const QString& name, qint64 cap) const
{
    return std::unique_ptr<TEntryReadAside>(new TEntryReadAside(*this, name, cap));
}

QByteArray TPhraseArchive::ReadEntry(const QString& name, TArchiveError* err, qint64 cap) const
{
    std::lock_guard lock(fLock);
    auto reader = OpenEntry(name, err, cap);
    if (!reader)
        return QByteArray();
    QByteArray out;
    // One block of the stated size (already checked against the cap): its pages become
    // resident only as data arrives, and no copy is made while the entry grows.
    out.resize(qsizetype(reader->StatedSize()));
    qint64 got = 0;
    for (;;) {
        // One byte of room beyond the stated size lets an entry that inflates further show it.
        char spill;
        const qint64 left = out.size() - got;
        const qint64 n = left > 0 ? reader->Read(out.data() + got, left) : reader->Read(&spill, 1);
        if (n < 0) {
            Fail(reader->Error(), reader->Message());
            if (err)
                *err = reader->Error();
            return QByteArray();
        }
        if (n == 0)
            break;
        got += n;
    }
    if (err)
        *err = TArchiveError::None;
    return out;
}

bool TPhraseArchive::ExtractEntryTo(
    const QString& name, const QString& folder, const QString& fileName, TArchiveError* err) const
{
    if (!IsPlainFileName(fileName)) {
        if (err)
            *err = TArchiveError::BadName;
        return Fail(TArchiveError::BadName, ErrorText(TArchiveError::BadName) + ": " + fileName);
    }
    TArchiveError readErr = TArchiveError::None;
    const QByteArray data = ReadEntry(name, &readErr);
    if (readErr != TArchiveError::None) {
        if (err)
            *err = readErr;
        return false;
    }
    if (!QDir().mkpath(folder)) {
        if (err)
            *err = TArchiveError::Io;
        return Fail(TArchiveError::Io, QStringLiteral("Cannot create folder %1").arg(folder));
    }
    const QString target = QDir(folder).filePath(fileName);
    const QFileInfo ti(target);
    if (ti.isSymLink() || QFileInfo(ti.absolutePath()).canonicalFilePath() != QFileInfo(folder).canonicalFilePath()) {
        if (err)
            *err = TArchiveError::BadName;
        return Fail(TArchiveError::BadName, ErrorText(TArchiveError::BadName) + ": " + fileName);
    }
    QString message;
    if (!WriteFileAtomic(target, data, &message)) {
        if (err)
            *err = TArchiveError::Io;
        return Fail(TArchiveError::Io, message);
    }
    if (err)
        *err = TArchiveError::None;
    return true;
}

QString TPhraseArchive::Comment() const
{
    std::lock_guard lock(fLock);
    if (!fZip)
        return {};
    int len = 0;
    const char* raw = Zip().zip_get_archive_comment(fZip, &len, ZIP_FL_ENC_RAW);
    if (!raw || len <= 0)
        return {};
    const QByteArray bytes(raw, len);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

QStringList TPhraseArchive::CommentLines() const
{
    return SplitCommentLines(Comment());
}

QStringList TPhraseArchive::SplitCommentLines(const QString& comment)
{
    if (comment.isEmpty())
        return {};
    return comment.split(QStringLiteral("\r\n"));
}

bool TPhraseArchive::IsPlainFileName(const QString& name)
{
    if (name.isEmpty() || name.size() > 255 || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
            c.unicode() == 0x7F)
            return false;
    }
    return true;
}

bool TPhraseArchive::IsSafeEntryName(const QString& name)
{
    if (name.isEmpty() || name.size() > 1024)
        return false;
    const QStringList parts = name.split(QRegularExpression(QStringLiteral("[/\\\\]")));
    for (const QString& p : parts)
        if (!IsPlainFileName(p))
            return false;
    return true;
}

bool TPhraseArchive::LooksLikeArchive(const QByteArray& data)
{
    return data.startsWith("PK");
}

bool TPhraseArchive::LooksLikeArchive(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(2) == "PK";
}

bool TPhraseArchive::WriteFileAtomic(const QString& path, const QByteArray& bytes, QString* error, int* errorNumber)
{
    // The system's reason is taken at once: Qt's text of a failed sync or commit may
    // only say "Unknown error".
    const auto fail = [&](const QFileDevice& f) {
        const int err = errno;
        if (errorNumber)
            *errorNumber = err;
        if (error)
            *error = err != 0 ? QString::fromLocal8Bit(std::strerror(err))
                              : f.errorString().isEmpty() ? QStringLiteral("Write failed") : f.errorString();
        return false;
    };
    // Only a regular file is replaced: a folder, a device or a pipe in its place (or at
    // the end of its link) is never written to nor renamed over.
    if (const TFileKind kind = FileKindOf(path); kind != TFileKind::Missing && kind != TFileKind::Regular) {
        if (errorNumber)
            *errorNumber = kind == TFileKind::Folder ? EISDIR : 0;
        if (error)
            *error = QStringLiteral("%1 is not a regular file").arg(path);
        return false;
    }
    QSaveFile out(path);
    out.setDirectWriteFallback(false);
    errno = 0;
    if (!out.open(QIODevice::WriteOnly))
        return fail(out);
    errno = 0;
    if (out.write(bytes) != bytes.size() || !out.flush() || ::fsync(out.handle()) != 0) {
        fail(out);
        out.cancelWriting(); // the temporary file goes with `out`
        return false;
    }
    errno = 0;
    if (!out.commit())
        return fail(out);
    SyncFolder(QFileInfo(path).absolutePath());
    return true;
}

QString TPhraseArchive::ErrorText(TArchiveError err)
{
    switch (err) {
    case TArchiveError::None: return QString();
    case TArchiveError::Io: return QStringLiteral("The archive could not be read or written");
    case TArchiveError::NotAnArchive: return QStringLiteral("The file is not a phrase archive or is damaged");
    case TArchiveError::WrongPassword: return QStringLiteral("The archive password does not fit");
    case TArchiveError::MissingEntry: return QStringLiteral("The archive has no such entry");
    case TArchiveError::EntryTooLarge: return QStringLiteral("An archive entry is larger than allowed");
    case TArchiveError::Damaged: return QStringLiteral("An archive entry is damaged");
    case TArchiveError::BadName: return QStringLiteral("Refused archive entry name");
    case TArchiveError::Closed: return QStringLiteral("The archive is not open for this");
    }
    return QString();
}

const QString& PhraseFilePassword()
{
    return ScramblerKey;
}

QStringList ReadPhraseFileComment(const QString& fileName)
{
    return ReadPhraseFileComment(fileName, ScramblerKey);
}

QStringList ReadPhraseFileComment(const QString& fileName, const QString& password)
{
    auto a = TPhraseArchive::OpenFile(fileName, password);
    if (!a || !a->PasswordFits(QStringLiteral("phrases.phr")))
        return {};
    return a->CommentLines();
}
