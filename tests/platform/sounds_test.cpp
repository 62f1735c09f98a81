// Sounds through ALSA's player: a WAV file and the warning tone really play (to ALSA's
// null device, which every machine has), and every way a sound cannot play ends in a
// log line with the reason, never in silence that looks like success.

#include "platform/Sounds.h"

#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString WriteFile(const QTemporaryDir& Dir, const char* Name, const QByteArray& Bytes)
{
    const QString path = Dir.filePath(QLatin1String(Name));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(Bytes);
    return path;
}

} // namespace

TEST(Sounds, TheWarningToneIsAWholeWaveFile)
{
    const QByteArray w = WarningToneWave();
    ASSERT_TRUE(IsWaveData(w));
    // RIFF size and data size agree with the bytes there are.
    auto le32 = [&](int at) {
        return quint32(quint8(w[at])) | quint32(quint8(w[at + 1])) << 8 | quint32(quint8(w[at + 2])) << 16 |
               quint32(quint8(w[at + 3])) << 24;
    };
    EXPECT_EQ(le32(4), quint32(w.size() - 8));
    EXPECT_EQ(w.mid(36, 4), QByteArray("data"));
    EXPECT_EQ(le32(40), quint32(w.size() - 44));
    EXPECT_FALSE(IsWaveData(QByteArray("RIFF\0\0\0\0AVI ", 12)));
    EXPECT_FALSE(IsWaveData(QByteArray("RIFF")));
}

TEST(Sounds, WithoutAServiceNothingPlaysAndItSaysWhy)
{
    SetSoundService(nullptr);
    EXPECT_FALSE(Sounds().PlayFile(QStringLiteral("/usr/share/sounds/x.wav")));
    EXPECT_FALSE(Sounds().Beep());
    EXPECT_FALSE(Sounds().LastError().isEmpty());
}

TEST(Sounds, AlsaPlaysOrLogsWhyNot)
{
    if (QStandardPaths::findExecutable(QStringLiteral("aplay")).isEmpty())
        GTEST_SKIP() << "aplay (alsa-utils) is not installed: scripts/install-deps.sh installs it";
    QTemporaryDir dir;
    const QString wav = WriteFile(dir, "tone.wav", WarningToneWave());
    const QString text = WriteFile(dir, "notes.wav", QByteArray("these are not sound samples at all"));
    struct TCase {
        const char* Name;
        QString Device, Player;
        QString File; // empty: the warning tone
        bool Starts;  // the request is taken
        bool Plays;   // and played to the end
        const char* Logged;
    } cases[] = {
        {"a WAV file to the null device", QStringLiteral("null"), QStringLiteral("aplay"), wav, true, true, ""},
        {"the warning tone to the null device", QStringLiteral("null"), QStringLiteral("aplay"), QString(), true,
         true, ""},
        {"a missing file", QStringLiteral("null"), QStringLiteral("aplay"), dir.filePath(QStringLiteral("gone.wav")),
         false, false, "no such file"},
        {"a file that is no WAV", QStringLiteral("null"), QStringLiteral("aplay"), text, false, false,
         "not a WAV file"},
        {"no player", QStringLiteral("null"), QStringLiteral("quillet-no-such-player"), wav, false, false,
         "is not installed"},
        {"a sound card that is not there", QStringLiteral("hw:97,0"), QStringLiteral("aplay"), wav, true, false,
         "audio open error"},
    };
    for (const TCase& c : cases) {
        TAlsaSoundService s(c.Device, c.Player);
        QStringList log;
        s.OnFailed = [&log](const QString& Line) { log << Line; };
        QSignalSpy finished(&s, &TAlsaSoundService::Finished);
        const bool started = c.File.isEmpty() ? s.Beep() : s.PlayFile(c.File);
        ASSERT_EQ(started, c.Starts) << c.Name << ": " << s.LastError().toStdString();
        if (started) {
            ASSERT_TRUE(finished.count() > 0 || finished.wait(10000)) << c.Name;
            EXPECT_EQ(finished.at(0).at(0).toBool(), c.Plays) << c.Name;
            EXPECT_EQ(s.Played, c.Plays ? 1 : 0) << c.Name;
            EXPECT_EQ(s.Running(), 0) << c.Name;
        }
        if (*c.Logged) {
            ASSERT_EQ(log.size(), 1) << c.Name;
            EXPECT_TRUE(log[0].startsWith(QStringLiteral("Sound not played: "))) << log[0].toStdString();
            EXPECT_TRUE(log[0].contains(QLatin1String(c.Logged))) << log[0].toStdString();
        } else {
            EXPECT_TRUE(log.isEmpty()) << c.Name << ": " << log.join(u'\n').toStdString();
        }
    }
}
