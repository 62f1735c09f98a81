#pragma once
// A sound service for tests: it records what the program asked to hear and plays
// nothing. Refuse makes every request fail as a desktop without sound would.

#include "platform/Sounds.h"

#include <QList>

class TSimSounds : public ISoundService {
public:
    struct TRequest {
        QString File; // empty: the warning tone
        bool operator==(const TRequest&) const = default;
    };
    QList<TRequest> Requests;
    bool Refuse = false;

    TSimSounds() { SetSoundService(this); }
    ~TSimSounds() override { SetSoundService(nullptr); }
    bool PlayFile(const QString& Path) override
    {
        if (Refuse)
            return false;
        Requests.append({Path});
        return true;
    }
    bool Beep() override
    {
        if (Refuse)
            return false;
        Requests.append({QString()});
        return true;
    }
    QString LastError() const override { return Refuse ? QStringLiteral("no audio device (test)") : QString(); }
};
