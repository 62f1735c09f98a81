#pragma once
// A shared library that the program opens when one of its functions is first called,
// not at start: the network, database and directory client libraries bring dozens of
// libraries of their own, which every start would otherwise load and bind although
// most runs never use them. The program defines the few functions it calls of such a
// library itself (CurlLibrary.cpp, FirebirdLibrary.cpp, LdapLibrary.cpp); each looks
// its real function up here and forwards the call. Where the library cannot be opened,
// the reason is logged once and each function answers the library's own failure (an
// error code, no handle), which the caller reports with Error's text where it can.
// Thread-safe: workers may call first.

#include <QByteArray>
#include <QString>
#include <mutex>

class TLazyLibrary {
public:
    // Title names what the library is for in the log ("the network library");
    // SoName is the file the dynamic loader looks for.
    TLazyLibrary(const char* Title, const char* SoName) : fTitle(Title), fSoName(SoName) {}
    TLazyLibrary(const TLazyLibrary&) = delete;
    TLazyLibrary& operator=(const TLazyLibrary&) = delete;

    // The function Name of the library, opening the library on the first call; nullptr
    // when the library or the function is not there (logged).
    void* Symbol(const char* Name);
    template <class F>
    F Function(const char* Name)
    {
        return reinterpret_cast<F>(Symbol(Name));
    }
    // Why the library could not be opened (empty while it is open or not yet tried),
    // as text for callers that answer C strings.
    const char* Error();
    QString ErrorText() { return QString::fromUtf8(Error()); }

private:
    void Open();

    const char* fTitle;
    const char* fSoName;
    std::once_flag fOnce;
    void* fHandle = nullptr;
    QByteArray fError;
};

// In a function that stands in for the library's function Name: `real`, the library's
// own function (nullptr when it is not there), looked up on the first call only.
#define LAZY_LIBRARY_FUNCTION(Library, Name) \
    static const auto real = (Library).Function<decltype(&Name)>(#Name)
