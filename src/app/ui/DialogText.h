// Small helpers shared by the manager's dialogs: a caption by its text number with its %s
// places filled in order, and a control given its text number and its name.
#pragma once

#include "app/ui/frames/VekFrame.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace dialog_text {

inline QString Text(int Number, const char* English, const QStringList& Args = {})
{
    QString t = FrameCaption(Number, English);
    for (const QString& a : Args) {
        const qsizetype at = t.indexOf(QLatin1String("%s"));
        if (at >= 0)
            t.replace(at, 2, a);
    }
    return t;
}

template <typename W>
W* Tagged(W* Widget, int Number, const char* Name)
{
    Widget->setProperty("tag", Number);
    Widget->setObjectName(QString::fromLatin1(Name));
    return Widget;
}

} // namespace dialog_text
