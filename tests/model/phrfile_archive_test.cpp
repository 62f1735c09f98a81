// The phrase archive container: AES-128 entries, comment lines, caps on what a
// reader inflates, names that never leave their folder, and atomic replacement.

#include "model/PhraseArchive.h"
#include "phrfile_util.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <csignal>
#include <stdexcept>
#include <zip.h>

using namespace phrfile_test;

namespace {

const QString kKey = QStringLiteral("Qx7!pL2#vR9@mT4$wZ");

QByteArray Utf16Document(const QString& text)
{
    QByteArray out("\xFF\xFE", 2);
    out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return out;
}

QByteArray BuildArchive(
    const QString& password, const QString& comment, const std::vector<std::pair<QString, QByteArray>>& entries)
{
    auto a = TPhraseArchive::Create(password);
    if (!a)
        return {};
    if (!comment.isEmpty() && !a->SetComment(comment))
        return {};
    for (const auto& [name, data] : entries)
        if (!a->AddEntry(name, data))
            return {};
    return a->Finish();
}

const QStringList kCommentLines = {QStringLiteral("2.6.0"), QStringLiteral("0.1.0"), QStringLiteral("0"),
    QStringLiteral("-1"), QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("Werkstätten"),
    QStringLiteral("Bürorechner"), QStringLiteral("Zoë"), QStringLiteral("1234"), QStringLiteral("56")};

} // namespace

TEST(PhraseArchive, RoundTripKeepsEntriesOrderAndCommentInMemory)
{
    const QByteArray pwd = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<xml>\r\n<pwd></pwd>\r\n</xml>\r\n";
    const QByteArray doc = Utf16Document(QStringLiteral("<phrases>\r\n</phrases>\r\n"));
    QByteArray picture(70000, '\0');
    for (int i = 0; i < picture.size(); ++i)
        picture[i] = char((i * 7919) & 0xFF);
    const QByteArray bytes = BuildArchive(kKey, kCommentLines.join("\r\n"),
        {{"pwd.xml", pwd}, {"phrases.phr", doc}, {"17_42.png", picture}, {"html_images\\0A1B.png", QByteArray("img")},
            {"empty.stg", {}}});
    ASSERT_FALSE(bytes.isEmpty());
    ASSERT_TRUE(TPhraseArchive::LooksLikeArchive(bytes));

    TArchiveError err = TArchiveError::Io;
    auto a = TPhraseArchive::OpenBytes(bytes, kKey, &err);
    ASSERT_TRUE(a) << int(err);
    EXPECT_EQ(
        a->EntryNames(), QStringList({"pwd.xml", "phrases.phr", "17_42.png", "html_images\\0A1B.png", "empty.stg"}));
    EXPECT_TRUE(a->PasswordFits("phrases.phr"));
    EXPECT_EQ(a->ReadEntry("pwd.xml"), pwd);
    EXPECT_EQ(a->ReadEntry("phrases.phr"), doc);
    EXPECT_EQ(a->ReadEntry("17_42.png"), picture);
    EXPECT_EQ(a->ReadEntry("HTML_IMAGES\\0a1b.png"), QByteArray("img")); // names are found ignoring case
    EXPECT_TRUE(a->ReadEntry("empty.stg", &err).isEmpty());
    EXPECT_EQ(err, TArchiveError::None);
    EXPECT_EQ(a->CommentLines(), kCommentLines);
    a->ReadEntry("nothere.png", &err);
    EXPECT_EQ(err, TArchiveError::MissingEntry);
}

TEST(PhraseArchive, StreamedEntriesAreDeflatedWhileWritten)
{
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("<phrase>%1 \u00e9\u2603</phrase>\r\n").arg(i);
    const QByteArray expected = Utf16Document(text);
    auto a = TPhraseArchive::Create(kKey);
    ASSERT_TRUE(a->AddEntry("pwd.xml", "p"));
    ASSERT_TRUE(a->AddEntry("phrases.phr", QByteArray()));
    ASSERT_TRUE(a->AddEntry("1_2.png", "png"));
    ASSERT_TRUE(a->AddStreamedEntry("phrases.phr", [&](QIODevice* d) {
        for (qsizetype at = 0; at < expected.size(); at += 4099)  // uneven pieces
            d->write(expected.mid(at, 4099));
    }));
    // A producer that fails leaves the archive as it was.
    EXPECT_THROW(a->AddStreamedEntry("broken.txt", [](QIODevice*) { throw std::runtime_error("no"); }),
                 std::runtime_error);
    const QByteArray bytes = a->Finish();
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_LT(bytes.size(), expected.size() / 4);
    for (const RawEntry& e : ReadCentralDirectory(bytes)) {
        EXPECT_EQ(e.method, 99);
        EXPECT_EQ(qFromLittleEndian<quint16>(AesExtraField(e.extra).constData() + 5), 8);
    }
    auto r = TPhraseArchive::OpenBytes(bytes, kKey);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->EntryNames(), QStringList({"pwd.xml", "phrases.phr", "1_2.png"}));
    EXPECT_EQ(r->ReadEntry("phrases.phr"), expected);

    QTemporaryDir dir;
    const QString path = dir.filePath("streamed.phr");
    ASSERT_TRUE(WriteAll(path, bytes));
    ProcessResult t = Run7z({"t", "-p" + kKey, path});
    EXPECT_EQ(t.exitCode, 0) << t.output.toStdString();
}

TEST(PhraseArchive, ReplacingAnEntryKeepsItsPlace)
{
    auto a = TPhraseArchive::Create(kKey);
    ASSERT_TRUE(a->AddEntry("pwd.xml", "p"));
    ASSERT_TRUE(a->AddEntry("phrases.phr", QByteArray()));
    ASSERT_TRUE(a->AddEntry("1_1.jpg", "jpg"));
    ASSERT_TRUE(a->AddEntry("phrases.phr", "document"));
    const QByteArray bytes = a->Finish();
    for (const RawEntry& e : ReadCentralDirectory(bytes)) {
        EXPECT_EQ(e.method, 99) << e.name.toStdString();
        EXPECT_EQ(e.externalAttributes, 0x20u);
    }
    auto r = TPhraseArchive::OpenBytes(bytes, kKey);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->EntryNames(), QStringList({"pwd.xml", "phrases.phr", "1_1.jpg"}));
    EXPECT_EQ(r->ReadEntry("phrases.phr"), QByteArray("document"));
}

// The bytes on disk, read without any ZIP library: every entry is WinZip AES
// (method 99, extra field 0x9901, vendor "AE", strength 1 = 128 bits) around
// deflate, and carries the DOS archive attribute.
TEST(PhraseArchive, EntriesAreAes128AroundDeflateWithArchiveAttribute)
{
    const QByteArray bytes =
        BuildArchive(kKey, "2.6.0", {{"pwd.xml", QByteArray(300, 'a')}, {"phrases.phr", Utf16Document("<phrases/>")}});
    const auto entries = ReadCentralDirectory(bytes);
    ASSERT_EQ(entries.size(), 2u);
    for (const RawEntry& e : entries) {
        SCOPED_TRACE(e.name.toStdString());
        EXPECT_EQ(e.method, 99);
        EXPECT_EQ(e.localMethod, 99);
        EXPECT_EQ(e.madeBy >> 8, 0); // host system: DOS
        EXPECT_EQ(e.externalAttributes, 0x20u);
        for (const QByteArray& extra : {e.extra, e.localExtra}) {
            const QByteArray aes = AesExtraField(extra);
            ASSERT_EQ(aes.size(), 7);
            EXPECT_EQ(qFromLittleEndian<quint16>(aes.constData()), 2); // AE-2
            EXPECT_EQ(aes.mid(2, 2), QByteArray("AE"));
            EXPECT_EQ(quint8(aes[4]), 1); // 128-bit key
            EXPECT_EQ(qFromLittleEndian<quint16>(aes.constData() + 5), 8); // deflate inside
        }
    }
}

TEST(PhraseArchive, OutsideArchiverTestsAndListsOurArchive)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("lib.phr");
    ASSERT_TRUE(WriteAll(path,
        BuildArchive(
            kKey, kCommentLines.join("\r\n"), {{"pwd.xml", "pwd"}, {"phrases.phr", Utf16Document("<phrases/>")}})));

    ProcessResult t = Run7z({"t", "-p" + kKey, path});
    EXPECT_EQ(t.exitCode, 0) << t.output.toStdString();
    EXPECT_TRUE(t.output.contains("Everything is Ok")) << t.output.toStdString();

    ProcessResult l = Run7z({"l", "-slt", "-p" + kKey, path});
    ASSERT_EQ(l.exitCode, 0) << l.output.toStdString();
    EXPECT_TRUE(l.output.contains("Path = pwd.xml"));
    EXPECT_TRUE(l.output.contains("Path = phrases.phr"));
    EXPECT_TRUE(l.output.contains("Method = AES-128 Deflate")) << l.output.toStdString();
    EXPECT_TRUE(l.output.contains("Encrypted = +"));
    for (const QString& line : {QStringLiteral("2.6.0"), QStringLiteral("1234"), QStringLiteral("56")})
        EXPECT_TRUE(l.output.contains(line)) << line.toStdString();

    ProcessResult wrong = Run7z({"t", "-pnot-the-key", path});
    EXPECT_NE(wrong.exitCode, 0) << wrong.output.toStdString();
}

TEST(PhraseArchive, ArchiveWrittenByOutsideArchiverLoads)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray doc = Utf16Document(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<phrases>\r\n"
                                                        "<min_ver>2.6.0</min_ver>\r\n</phrases>\r\n"));
    ASSERT_TRUE(WriteAll(dir.filePath("phrases.phr"), doc));
    const QString path = dir.filePath("outside.phr");
    ProcessResult a = Run7z({"a", "-tzip", "-mem=AES128", "-p" + kKey, path, "phrases.phr"}, dir.path());
    ASSERT_EQ(a.exitCode, 0) << a.output.toStdString();

    TArchiveError err = TArchiveError::Io;
    auto r = TPhraseArchive::OpenFile(path, kKey, &err);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->PasswordFits("phrases.phr"));
    EXPECT_EQ(r->ReadEntry("phrases.phr", &err), doc);
    EXPECT_EQ(err, TArchiveError::None);
    EXPECT_TRUE(r->CommentLines().isEmpty());
    EXPECT_FALSE(r->HasEntry("pwd.xml"));
}

TEST(PhraseArchive, WrongArchivePasswordIsRecognised)
{
    const QByteArray bytes = BuildArchive("another-password", "", {{"phrases.phr", "doc"}});
    auto r = TPhraseArchive::OpenBytes(bytes, kKey);
    ASSERT_TRUE(r); // the directory itself is not encrypted
    EXPECT_FALSE(r->PasswordFits("phrases.phr"));
    EXPECT_EQ(r->LastError(), TArchiveError::WrongPassword);
    TArchiveError err = TArchiveError::None;
    EXPECT_TRUE(r->ReadEntry("phrases.phr", &err).isEmpty());
    EXPECT_EQ(err, TArchiveError::WrongPassword);
    EXPECT_FALSE(r->PasswordFits("pwd.xml"));
    EXPECT_EQ(r->LastError(), TArchiveError::MissingEntry);
}

TEST(PhraseArchive, BadBytesAreRefusedWithAReason)
{
    QByteArray good =
        BuildArchive(kKey, "2.6.0", {{"pwd.xml", QByteArray(4000, 'x')}, {"phrases.phr", QByteArray(20000, 'y')}});
    ASSERT_FALSE(good.isEmpty());
    QByteArray flipped = good;
    // Damage the middle of the encrypted data of the first entry: the
    // authentication code of AES entries catches it.
    const auto entries = ReadCentralDirectory(good);
    const qsizetype lh = qsizetype(entries[0].localOffset);
    const qsizetype dataStart = lh + 30 + qFromLittleEndian<quint16>(good.constData() + lh + 26) +
        qFromLittleEndian<quint16>(good.constData() + lh + 28) + 40;
    flipped[dataStart] = char(flipped[dataStart] ^ 0x55);
    // Damage the authentication code itself (the last 10 bytes of the entry's data):
    // the data inflates as before, and only the code tells the damage.
    QByteArray badCode = good;
    ASSERT_EQ(qFromLittleEndian<quint16>(good.constData() + lh + 6) & 0x08, 0) << "sizes follow the data";
    const qsizetype codeByte = lh + 30 + qFromLittleEndian<quint16>(good.constData() + lh + 26) +
        qFromLittleEndian<quint16>(good.constData() + lh + 28) + qFromLittleEndian<quint32>(good.constData() + lh + 18) - 5;
    badCode[codeByte] = char(badCode[codeByte] ^ 0x01);

    struct Case {
        const char* what;
        QByteArray bytes;
        bool opens;
        TArchiveError readError;
    } cases[] = {
        {"empty", QByteArray(), false, TArchiveError::None},
        {"garbage", QByteArray(5000, '\x13'), false, TArchiveError::None},
        {"PK then garbage", QByteArray("PK\x03\x04") + QByteArray(600, '\x7f'), false, TArchiveError::None},
        {"truncated half", good.left(good.size() / 2), false, TArchiveError::None},
        {"truncated end", good.left(good.size() - 3), false, TArchiveError::None},
        {"flipped data byte", flipped, true, TArchiveError::Damaged},
        {"flipped authentication code byte", badCode, true, TArchiveError::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TArchiveError err = TArchiveError::None;
        QString message;
        auto r = TPhraseArchive::OpenBytes(c.bytes, kKey, &err, &message);
        EXPECT_EQ(bool(r), c.opens);
        if (!r) {
            EXPECT_EQ(err, TArchiveError::NotAnArchive);
            EXPECT_FALSE(message.isEmpty());
            continue;
        }
        TArchiveError readErr = TArchiveError::None;
        EXPECT_TRUE(r->ReadEntry("pwd.xml", &readErr).isEmpty());
        EXPECT_EQ(readErr, c.readError);
    }
}

TEST(PhraseArchive, InflatedSizeIsCapped)
{
    // A highly compressible entry stands in for a bomb: refused when its stated
    // size is over the cap, before anything is inflated.
    const QByteArray zeros(4 * 1024 * 1024, '\0');
    auto r = TPhraseArchive::OpenBytes(BuildArchive(kKey, "", {{"phrases.phr", zeros}}), kKey);
    ASSERT_TRUE(r);
    TArchiveError err = TArchiveError::None;
    EXPECT_TRUE(r->ReadEntry("phrases.phr", &err, 1024 * 1024).isEmpty());
    EXPECT_EQ(err, TArchiveError::EntryTooLarge);
    EXPECT_EQ(r->ReadEntry("phrases.phr", &err).size(), zeros.size());
    EXPECT_EQ(err, TArchiveError::None);
}

// Entries each below their own cap still may not add up without bound: one entry
// named by many items is read once per item, and every read counts.
TEST(PhraseArchive, EntriesTogetherStayWithinTheInflateBudget)
{
    const QByteArray zeros(1024 * 1024, '\0');
    auto r = TPhraseArchive::OpenBytes(
        BuildArchive(kKey, "", {{"phrases.phr", "doc"}, {"1_1.png", zeros}, {"1_2.png", zeros}}), kKey);
    ASSERT_TRUE(r);
    r->SetInflateBudget(2 * zeros.size() + 1000);
    TArchiveError err = TArchiveError::None;
    EXPECT_EQ(r->ReadEntry("1_1.png", &err).size(), zeros.size());
    EXPECT_EQ(r->ReadEntry("1_1.png", &err).size(), zeros.size());
    EXPECT_EQ(err, TArchiveError::None);
    EXPECT_TRUE(r->ReadEntry("1_2.png", &err).isEmpty());
    EXPECT_EQ(err, TArchiveError::EntryTooLarge);
    EXPECT_EQ(r->ReadEntry("phrases.phr", &err), QByteArray("doc")); // small ones still fit
    EXPECT_EQ(r->InflatedBytes(), 2 * zeros.size() + 3);
}

TEST(PhraseArchive, EntryInflatingBeyondItsStatedSizeIsRefused)
{
    // The sizes in both headers claim 10 bytes; the data inflates to 50,000.
    // Without encryption nothing else (a CRC) would stop the reader early.
    QByteArray bytes = RawZip({{QStringLiteral("phrases.phr"), QByteArray(50000, 'q')}});
    ASSERT_FALSE(bytes.isEmpty());

    const auto entries = ReadCentralDirectory(bytes);
    ASSERT_EQ(entries.size(), 1u);
    const qsizetype lh = qsizetype(entries[0].localOffset);
    const qsizetype cd = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    qToLittleEndian<quint32>(10, bytes.data() + lh + 22);
    qToLittleEndian<quint32>(10, bytes.data() + cd + 24);
    auto r = TPhraseArchive::OpenBytes(bytes, kKey);
    ASSERT_TRUE(r);
    TArchiveError err = TArchiveError::None;
    EXPECT_TRUE(r->ReadEntry("phrases.phr", &err).isEmpty());
    EXPECT_EQ(err, TArchiveError::EntryTooLarge);
}

TEST(PhraseArchive, NamesThatWouldLeaveTheirFolderAreRefused)
{
    struct Case {
        const char* name;
        bool plain;
        bool entry;
    } cases[] = {
        {"a.png", true, true},
        {"0A1B2C.jpeg", true, true},
        {"html_images\\0A1B.png", false, true},
        {"html_images/0A1B.png", false, true},
        {"", false, false},
        {".", false, false},
        {"..", false, false},
        {"../evil.png", false, false},
        {"html_images\\..\\..\\evil.png", false, false},
        {"/etc/passwd", false, false},
        {"\\\\server\\share\\x", false, false},
        {"C:\\Windows\\x.dll", false, false},
        {"c:x", false, false},
        {"a//b", false, false},
        {"line\nbreak", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TPhraseArchive::IsPlainFileName(QString::fromUtf8(c.name)), c.plain);
        EXPECT_EQ(TPhraseArchive::IsSafeEntryName(QString::fromUtf8(c.name)), c.entry);
    }
    auto a = TPhraseArchive::Create(kKey);
    EXPECT_FALSE(a->AddEntry("../up.txt", "x"));
    EXPECT_EQ(a->LastError(), TArchiveError::BadName);
}

TEST(PhraseArchive, ExtractionStaysInsideItsFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString images = dir.filePath("private/images");
    // An archive from outside may hold any name; only the plain target name counts.
    const QByteArray bytes = RawZip({{QStringLiteral("html_images\\..\\..\\evil.png"), QByteArray("evil")},
                                     {QStringLiteral("html_images\\good.png"), QByteArray("good")}});
    ASSERT_FALSE(bytes.isEmpty());

    auto r = TPhraseArchive::OpenBytes(bytes, kKey);
    ASSERT_TRUE(r);
    TArchiveError err = TArchiveError::None;
    EXPECT_FALSE(r->ExtractEntryTo("html_images\\..\\..\\evil.png", images, "..\\..\\evil.png", &err));
    EXPECT_EQ(err, TArchiveError::BadName);
    EXPECT_FALSE(r->ExtractEntryTo("html_images\\..\\..\\evil.png", images, "../evil.png", &err));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("evil.png")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("private/evil.png")));
    EXPECT_TRUE(r->ExtractEntryTo("html_images\\good.png", images, "good.png", &err));
    EXPECT_EQ(ReadAll(images + "/good.png"), QByteArray("good"));
    EXPECT_EQ(QDir(images).entryList(QDir::Files), QStringList({"good.png"}));
}

TEST(PhraseArchive, CommentIsWrittenAsUtf8AndReadWithLatin1Fallback)
{
    QByteArray bytes = BuildArchive(kKey, "2.6.0\r\nRen\u00e9", {{"phrases.phr", "d"}});
    const QByteArray utf8 = QStringLiteral("Ren\u00e9").toUtf8();
    ASSERT_TRUE(bytes.endsWith(utf8)); // the comment closes the archive
    auto r = TPhraseArchive::OpenBytes(bytes, kKey);
    EXPECT_EQ(r->CommentLines(), QStringList({"2.6.0", QStringLiteral("Ren\u00e9")}));
    // A comment written by an older program in a single-byte code page.
    bytes.replace(bytes.size() - 2, 2,
        QByteArray("\xE9"
                   "e"));
    r = TPhraseArchive::OpenBytes(bytes, kKey);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->CommentLines(), QStringList({"2.6.0", QStringLiteral("Ren\u00e9e")}));
}

TEST(PhraseArchive, ReadPhraseFileCommentNeedsTheDocumentPassword)
{
    QTemporaryDir dir;
    const QString ours = dir.filePath("ours.phr"), foreign = dir.filePath("foreign.phr");
    ASSERT_TRUE(WriteAll(ours, BuildArchive(kKey, kCommentLines.join("\r\n"), {{"phrases.phr", "d"}})));
    ASSERT_TRUE(WriteAll(foreign, BuildArchive("other", kCommentLines.join("\r\n"), {{"phrases.phr", "d"}})));
    EXPECT_EQ(ReadPhraseFileComment(ours, kKey), kCommentLines);
    EXPECT_TRUE(ReadPhraseFileComment(foreign, kKey).isEmpty());
    EXPECT_TRUE(ReadPhraseFileComment(dir.filePath("missing.phr"), kKey).isEmpty());
}

TEST(PhraseArchive, AtomicWriteLeavesTheOldFileWhenTheWriteFailsHalfway)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lib.phr");
    const QByteArray old = BuildArchive(kKey, "2.6.0", {{"phrases.phr", "old document"}});
    ASSERT_TRUE(TPhraseArchive::WriteFileAtomic(path, old));
    EXPECT_EQ(ReadAll(path), old);

    // The process may write at most 64 KiB into any file: the second write of
    // the replacement fails part way, as on a full disk.
    QByteArray big(1024 * 1024, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char((i * 131) ^ (i >> 7));
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool written = TPhraseArchive::WriteFileAtomic(path, big, &error);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadAll(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"lib.phr"})); // no leftovers
    auto r = TPhraseArchive::OpenFile(path, kKey);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ReadEntry("phrases.phr"), QByteArray("old document"));

    // A target that cannot be replaced (a folder) fails the same way.
    EXPECT_FALSE(TPhraseArchive::WriteFileAtomic(dir.path(), "x", &error));
    EXPECT_FALSE(TPhraseArchive::WriteFileAtomic(dir.filePath("no/such/folder/x.phr"), "x", &error));
}

// A document read ahead on another thread gives the bytes a direct read gives, while
// other entries (pictures) are read from the same archive meanwhile, and its damage is
// reported as the direct read reports it; a reader that stops early ends the thread.
TEST(PhraseArchive, AnEntryReadAheadGivesItsBytesAndItsDamageAsADirectRead)
{
    QByteArray document(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    QRandomGenerator random(7);
    for (qsizetype i = 0; i < document.size(); ++i)
        document[i] = char(i % 3 == 0 ? random.generate() : i % 251); // partly compressible
    std::vector<std::pair<QString, QByteArray>> entries{{"phrases.phr", document}};
    for (int i = 0; i < 4; ++i)
        entries.emplace_back(QStringLiteral("1_%1.png").arg(i), QByteArray(65536 + i, char('a' + i)));
    const QByteArray archive = BuildArchive(kKey, "", entries);
    ASSERT_FALSE(archive.isEmpty());

    auto readAll = [](const QByteArray& Bytes, bool PicturesMeanwhile, TArchiveError& Err, QString& Message) {
        auto zip = TPhraseArchive::OpenBytes(Bytes, kKey);
        auto entry = zip ? zip->OpenEntry("phrases.phr") : nullptr;
        if (!entry)
            return QByteArray("cannot open");
        TEntryReadAhead ahead(*entry, 4096, 3);
        QByteArray out;
        char buffer[10007];
        int turn = 0;
        for (;;) {
            const qint64 n = ahead.Read(buffer, 1 + (turn++ * 7919) % qint64(sizeof buffer));
            if (PicturesMeanwhile && turn % 50 == 0) {
                const int i = (turn / 50) % 4;
                if (zip->ReadEntry(QStringLiteral("1_%1.png").arg(i)) != QByteArray(65536 + i, char('a' + i)))
                    return QByteArray("picture differs");
            }
            if (n < 0) {
                EXPECT_EQ(ahead.Read(buffer, 1), -1); // and it stays failed
                Err = entry->Error();
                Message = entry->Message();
                return out;
            }
            if (n == 0) {
                EXPECT_EQ(ahead.Read(buffer, 1), 0);
                Err = TArchiveError::None;
                return out;
            }
            out.append(buffer, n);
        }
    };
    TArchiveError err = TArchiveError::Io;
    QString message;
    EXPECT_EQ(readAll(archive, true, err, message), document);
    EXPECT_EQ(err, TArchiveError::None);

    // A byte of the document's encrypted data changed: its check fails at its end.
    QByteArray damaged = archive;
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x40);
    auto direct = TPhraseArchive::OpenBytes(damaged, kKey);
    ASSERT_TRUE(direct);
    TArchiveError directErr = TArchiveError::None;
    EXPECT_TRUE(direct->ReadEntry("phrases.phr", &directErr).isEmpty());
    ASSERT_NE(directErr, TArchiveError::None);
    readAll(damaged, false, err, message);
    EXPECT_EQ(err, directErr);
    EXPECT_EQ(message, direct->LastMessage());

    // Stopping after the first bytes: the thread ends with the reader.
    auto zip = TPhraseArchive::OpenBytes(archive, kKey);
    auto entry = zip->OpenEntry("phrases.phr");
    {
        TEntryReadAhead ahead(*entry, 4096, 2);
        char buffer[100];
        EXPECT_EQ(ahead.Read(buffer, sizeof buffer), 100);
        EXPECT_EQ(QByteArray(buffer, 100), document.left(100));
    }
}

// The chunks' memory of one read ahead is kept, without its pages, for the next: read
// aheads one after the other (larger, smaller, after a reserve) and two at once each
// give the whole document, whichever memory they took.
TEST(PhraseArchive, ReadAheadsOneAfterAnotherAndAtOnceEachGiveTheDocument)
{
    QByteArray document(700 * 1024 + 5, Qt::Uninitialized);
    for (qsizetype i = 0; i < document.size(); ++i)
        document[i] = char((i * 31) % 253);
    const QByteArray archive = BuildArchive(kKey, "", {{"phrases.phr", document}});
    ASSERT_FALSE(archive.isEmpty());
    struct TReading {
        std::unique_ptr<TPhraseArchive> Zip;
        std::unique_ptr<TArchiveEntryReader> Entry;
        std::unique_ptr<TEntryReadAhead> Ahead;
    };
    auto start = [&](qint64 Chunk, int Chunks) {
        TReading r;
        r.Zip = TPhraseArchive::OpenBytes(archive, kKey);
        r.Entry = r.Zip ? r.Zip->OpenEntry("phrases.phr") : nullptr;
        if (r.Entry)
            r.Ahead = std::make_unique<TEntryReadAhead>(*r.Entry, Chunk, Chunks);
        return r;
    };
    auto readAll = [](TReading& R) {
        QByteArray out;
        char buffer[30000];
        qint64 n = 0;
        while (R.Ahead && (n = R.Ahead->Read(buffer, sizeof buffer)) > 0)
            out.append(buffer, n);
        return n == 0 ? out : QByteArray("failed");
    };
    const std::pair<qint64, int> sizes[] = {{4096, 3}, {65536, 8}, {8192, 2}, {256 * 1024, 8}, {32768, 8}};
    for (const auto& [chunk, chunks] : sizes) {
        TReading r = start(chunk, chunks);
        EXPECT_EQ(readAll(r), document) << chunk << " x " << chunks;
    }
    TEntryReadAhead::Reserve(128 * 1024, 8);
    TReading reserved = start(128 * 1024, 8);
    EXPECT_EQ(readAll(reserved), document);
    TReading first = start(65536, 8), second = start(4096, 4);
    EXPECT_EQ(readAll(second), document);
    EXPECT_EQ(readAll(first), document);
}

// An entry read aside, on a handle of its own, gives what a direct read gives while the
// archive opens another entry meanwhile: from a file (the file the archive has open,
// even when another file was renamed over its name since) and from bytes; a wrong
// archive password, a damaged entry and a missing one give the direct read's errors.
TEST(PhraseArchive, AnEntryReadAsideGivesWhatADirectReadGives)
{
    const QByteArray password("<pwd>secret</pwd>");
    const QByteArray document(200000, 'd');
    const QByteArray archive = BuildArchive(kKey, "", {{"pwd.xml", password}, {"phrases.phr", document}});
    ASSERT_FALSE(archive.isEmpty());
    QTemporaryDir dir;
    const QString path = dir.filePath("phrases.phr");
    ASSERT_TRUE(TPhraseArchive::WriteFileAtomic(path, archive));
    auto fromFile = TPhraseArchive::OpenFile(path, kKey);
    ASSERT_TRUE(fromFile);
    // Another library saved over the name: the archive still reads the file it opened.
    ASSERT_TRUE(TPhraseArchive::WriteFileAtomic(
        path, BuildArchive(kKey, "", {{"pwd.xml", "other"}, {"phrases.phr", "other"}})));
    auto fromBytes = TPhraseArchive::OpenBytes(archive, kKey);
    ASSERT_TRUE(fromBytes);
    for (TPhraseArchive* zip : {fromFile.get(), fromBytes.get()}) {
        auto aside = zip->ReadEntryAside("pwd.xml");
        auto entry = zip->OpenEntry("phrases.phr");
        ASSERT_TRUE(entry);
        const TArchiveEntryBytes read = aside->Take();
        EXPECT_EQ(read.Error, TArchiveError::None);
        EXPECT_EQ(read.Data, password);
        QByteArray rest(document.size(), Qt::Uninitialized);
        EXPECT_EQ(entry->Read(rest.data(), rest.size()), document.size());
        EXPECT_EQ(rest, document);
    }

    QByteArray damaged = archive;
    damaged[60] = char(damaged[60] ^ 0x01); // inside pwd.xml's encrypted data
    struct Case {
        const char* What;
        QByteArray Bytes;
        QString Password;
        QString Entry;
        qint64 Cap;
    };
    for (const Case& c : {Case{"wrong password", archive, QStringLiteral("wrong"), "pwd.xml", 0},
                          Case{"damaged", damaged, kKey, "pwd.xml", 0}, Case{"missing", archive, kKey, "none.xml", 0},
                          Case{"beyond its cap", archive, kKey, "pwd.xml", 4}}) {
        auto zip = TPhraseArchive::OpenBytes(c.Bytes, c.Password);
        ASSERT_TRUE(zip) << c.What;
        TArchiveError directErr = TArchiveError::None;
        EXPECT_TRUE(zip->ReadEntry(c.Entry, &directErr, c.Cap).isEmpty()) << c.What;
        EXPECT_NE(directErr, TArchiveError::None) << c.What;
        const QString directMessage = zip->LastMessage();
        const TArchiveEntryBytes read = zip->ReadEntryAside(c.Entry, c.Cap)->Take();
        EXPECT_EQ(read.Error, directErr) << c.What;
        EXPECT_EQ(read.Message, directMessage) << c.What;
        EXPECT_TRUE(read.Data.isEmpty()) << c.What;
    }
}
