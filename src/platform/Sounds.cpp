#include "platform/Sounds.h"

#include "core/Logger.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace {

// The service of a program that has none: nothing plays, and every request says why.
class TNoSoundService : public ISoundService {
public:
    bool PlayFile(const QString&) override { return false; }
    bool Beep() override { return false; }
    QString LastError() const override { return QStringLiteral("no sound service on this desktop"); }
};

TNoSoundService gNoSounds;
ISoundService* gSounds = nullptr;

void PutLE(QByteArray& b, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

} // namespace

ISoundService& Sounds()
{
    return gSounds ? *gSounds : static_cast<ISoundService&>(gNoSounds);
}

void SetSoundService(ISoundService* Service)
{
    gSounds = Service;
}

bool IsWaveData(const QByteArray& Data)
{
    return Data.size() >= 12 && Data.startsWith("RIFF") && Data.mid(8, 4) == "WAVE";
}

QByteArray WarningToneWave()
{
    constexpr int rate = 22050;
    constexpr int samples = rate * 15 / 100; // 150 ms
    QByteArray pcm;
    pcm.reserve(samples * 2);
    for (int i = 0; i < samples; ++i) {
        // 880 Hz, faded in and out over 10 ms so that it does not click.
        const double t = double(i) / rate;
        const double fade = std::min({1.0, t / 0.01, (double(samples - i) / rate) / 0.01});
        const auto s = qint16(std::lround(9000.0 * fade * std::sin(2 * M_PI * 880.0 * t)));
        PutLE(pcm, quint16(s), 2);
    }
    QByteArray w("RIFF");
    PutLE(w, quint32(36 + pcm.size()), 4);
    w.append("WAVEfmt ");
    PutLE(w, 16, 4);       // format chunk size
    PutLE(w, 1, 2);        // PCM
    PutLE(w, 1, 2);        // mono
    PutLE(w, rate, 4);
    PutLE(w, rate * 2, 4); // bytes per second
    PutLE(w, 2, 2);        // block align
    PutLE(w, 16, 2);       // bits per sample
    w.append("data");
    PutLE(w, quint32(pcm.size()), 4);
    w.append(pcm);
    return w;
}

TAlsaSoundService::TAlsaSoundService(QString Device, QString Player, QObject* Parent)
    : QObject(Parent), fDevice(std::move(Device)), fPlayer(std::move(Player))
{
    OnFailed = [](const QString& Text) { Logger().Add(Text, true, lmUI); };
}

TAlsaSoundService::~TAlsaSoundService() = default;

void TAlsaSoundService::Fail(const QString& Text)
{
    fLastError = Text;
    if (OnFailed)
        OnFailed(QStringLiteral("Sound not played: ") + Text);
}

bool TAlsaSoundService::PlayFile(const QString& Path)
{
    QFile f(Path);
    if (!QFileInfo(Path).isFile() || !f.open(QIODevice::ReadOnly)) {
        Fail(QStringLiteral("%1: no such file").arg(Path));
        return false;
    }
    // The player would play any bytes as noise: only a WAV file goes to it.
    if (!IsWaveData(f.read(12))) {
        Fail(QStringLiteral("%1: not a WAV file").arg(Path));
        return false;
    }
    return Start(Path, Path, QByteArray());
}

bool TAlsaSoundService::Beep()
{
    return Start(QStringLiteral("the warning tone"), QString(), WarningToneWave());
}

bool TAlsaSoundService::Start(const QString& What, const QString& File, const QByteArray& Input)
{
    const QString player = QStandardPaths::findExecutable(fPlayer);
    if (player.isEmpty()) {
        Fail(QStringLiteral("%1: the sound player \"%2\" is not installed (Debian package alsa-utils)")
                 .arg(What, fPlayer));
        return false;
    }
    QStringList args{QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("wav")};
    if (!fDevice.isEmpty())
        args << QStringLiteral("-D") << fDevice;
    args << (File.isEmpty() ? QStringLiteral("-") : File);
    auto* p = new QProcess(this);
    p->setProcessChannelMode(QProcess::SeparateChannels);
    p->setStandardOutputFile(QProcess::nullDevice());
    ++fRunning;
    connect(p, &QProcess::finished, this, [this, p, What](int Code, QProcess::ExitStatus Status) {
        --fRunning;
        const bool ok = Status == QProcess::NormalExit && Code == 0;
        if (ok) {
            ++Played;
        } else {
            ++Failed;
            QString reason = QString::fromLocal8Bit(p->readAllStandardError()).trimmed();
            // ALSA's own lines come first; the player's last line says what failed.
            reason = reason.section(QLatin1Char('\n'), -1).trimmed();
            Fail(QStringLiteral("%1: %2").arg(What, reason.isEmpty() ? QStringLiteral("the player ended with code %1")
                                                                             .arg(Code)
                                                                       : reason));
        }
        p->deleteLater();
        emit Finished(ok);
    });
    connect(p, &QProcess::errorOccurred, this, [this, p, What](QProcess::ProcessError E) {
        if (E != QProcess::FailedToStart)
            return;
        --fRunning;
        ++Failed;
        Fail(QStringLiteral("%1: the player could not start (%2)").arg(What, p->errorString()));
        p->deleteLater();
        emit Finished(false);
    });
    if (!Input.isEmpty())
        connect(p, &QProcess::started, p, [p, Input] {
            p->write(Input);
            p->closeWriteChannel();
        });
    p->start(player, args);
    fLastError.clear();
    return true;
}
