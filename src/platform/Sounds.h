#pragma once
// Sounds of the program's events (a phrase inserted, a popup shown). The desktop
// layer offers them through Sounds(); a program without a sound service answers every
// request with a clear error instead of pretending that something was heard.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class ISoundService {
public:
    virtual ~ISoundService() = default;
    // Starts playing a WAV file and returns at once. False (with LastError) when it
    // cannot be played at all: no player, no such file, not a WAV file. A failure that
    // shows only while it plays (no audio device) is reported to the service's log.
    virtual bool PlayFile(const QString& Path) = 0;
    // The warning sound, for an event whose own sound file is missing.
    virtual bool Beep() = 0;
    virtual QString LastError() const = 0;
};

// The installed sound service; one that plays nothing and says so until one is
// installed. Not owned: the installer keeps it alive and installs nullptr before
// destroying it.
ISoundService& Sounds();
void SetSoundService(ISoundService* Service);

// Whether Data starts like a RIFF/WAVE file.
bool IsWaveData(const QByteArray& Data);
// A short warning tone as a whole WAV file (mono, 16 bit, 22050 Hz).
QByteArray WarningToneWave();

// Plays through ALSA's command-line player (aplay, Debian package alsa-utils), one
// player process per sound, so that sounds never hold up the program. Where there is
// no player or no audio device, each failure is logged with the player's reason.
class TAlsaSoundService : public QObject, public ISoundService {
    Q_OBJECT
public:
    // Device: an ALSA device name ("default" when empty); Player: the player program.
    explicit TAlsaSoundService(QString Device = QString(), QString Player = QStringLiteral("aplay"),
                               QObject* Parent = nullptr);
    ~TAlsaSoundService() override;
    bool PlayFile(const QString& Path) override;
    bool Beep() override;
    QString LastError() const override { return fLastError; }
    // Players still running.
    int Running() const { return fRunning; }
    // Where failures go (the program's log by default).
    std::function<void(const QString&)> OnFailed;
    // Played to the end, failed while playing: counts for whoever wants to know.
    int Played = 0, Failed = 0;

signals:
    void Finished(bool Ok);

private:
    bool Start(const QString& What, const QString& File, const QByteArray& Input);
    void Fail(const QString& Text);
    QString fDevice, fPlayer, fLastError;
    int fRunning = 0;
};
