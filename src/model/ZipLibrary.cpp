#include "model/ZipLibrary.h"

#include "core/LazyLibrary.h"
#include "LibraryNames.h"

namespace {

struct TLoadedZip {
    TZipLibrary Functions;
    bool Complete = false;
    QString Error;
};

const TLoadedZip& LoadedZip()
{
    static const TLoadedZip loaded = [] {
        static TLazyLibrary library("the archive library", QUILLET_ZIP_SONAME);
        TLoadedZip z;
        z.Complete = true;
        // The first function missing ends the look-up (the library logs it once).
#define QUILLET_ZIP_LOOKUP(Name)                                                           \
    if (z.Complete) {                                                                      \
        z.Functions.Name = library.Function<decltype(&::Name)>(#Name);                     \
        if (!z.Functions.Name) {                                                           \
            z.Complete = false;                                                            \
            z.Error = library.ErrorText();                                                 \
            if (z.Error.isEmpty())                                                         \
                z.Error = QStringLiteral("the archive library (%1) has no function %2")    \
                              .arg(QLatin1String(QUILLET_ZIP_SONAME), QLatin1String(#Name)); \
        }                                                                                  \
    }
        QUILLET_ZIP_FUNCTIONS(QUILLET_ZIP_LOOKUP)
#undef QUILLET_ZIP_LOOKUP
        return z;
    }();
    return loaded;
}

} // namespace

const TZipLibrary* ZipLibrary(QString* Error)
{
    const TLoadedZip& z = LoadedZip();
    if (!z.Complete && Error)
        *Error = z.Error;
    return z.Complete ? &z.Functions : nullptr;
}
