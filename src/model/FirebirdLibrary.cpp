// The one function of the Firebird client library that the program calls: the
// master interface, through which every other call goes. The library (and the
// embedded engine it brings) is opened on the first call (core/LazyLibrary.h).

#include "model/FirebirdLibrary.h"

#include "core/LazyLibrary.h"
#include "LibraryNames.h"

#include <firebird/Interface.h>

namespace {

TLazyLibrary& FirebirdLib()
{
    static TLazyLibrary library("the Firebird client library", QUILLET_FBCLIENT_SONAME);
    return library;
}

} // namespace

Firebird::IMaster* Firebird::fb_get_master_interface()
{
    LAZY_LIBRARY_FUNCTION(FirebirdLib(), fb_get_master_interface);
    return real ? real() : nullptr;
}

QString FirebirdLibraryError()
{
    return FirebirdLib().ErrorText();
}
