#include "core/LazyLibrary.h"

#include "core/Logger.h"

#include <dlfcn.h>

void TLazyLibrary::Open()
{
    std::call_once(fOnce, [this] {
        fHandle = ::dlopen(fSoName, RTLD_NOW | RTLD_LOCAL);
        if (fHandle) {
            Logger().Add(QStringLiteral("Loaded %1 (%2)").arg(QLatin1String(fTitle), QLatin1String(fSoName)), true);
            return;
        }
        const char* why = ::dlerror();
        fError = QByteArray(fTitle) + " (" + fSoName + ") cannot be loaded: " + (why ? why : "not found");
        Logger().Add(QString::fromUtf8(fError), true, lmExceptions);
    });
}

void* TLazyLibrary::Symbol(const char* Name)
{
    Open();
    if (!fHandle)
        return nullptr;
    void* f = ::dlsym(fHandle, Name);
    if (!f)
        Logger().Add(QStringLiteral("%1 (%2) has no function %3").arg(QLatin1String(fTitle), QLatin1String(fSoName),
                                                                      QLatin1String(Name)),
                     true, lmExceptions);
    return f;
}

const char* TLazyLibrary::Error()
{
    Open();
    return fError.constData();
}
