#include "core/SaveFile.h"

#include <QSaveFile>

bool CommitSaveFile(QSaveFile& File)
{
    if (!File.flush() || File.error() != QFileDevice::NoError) {
        File.cancelWriting();
        return false;
    }
    return File.commit();
}
