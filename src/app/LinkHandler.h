#pragma once
// The program as the desktop's handler of "phr://" links (the File menu's "Open phr://
// Links"): a desktop entry in the user's applications folder ($XDG_DATA_HOME/
// applications, else ~/.local/share/applications) that starts the program with the
// link, and that entry as the default of the scheme x-scheme-handler/phr in the user's
// mimeapps.list ($XDG_CONFIG_HOME, else ~/.config), which xdg-open and the desktops
// read. Only the user's own files are written; other entries of mimeapps.list stay as
// they are, and the file is replaced in one step.

#include <QString>

struct TLinkHandlerPaths {
    QString DesktopFile;  // .../applications/quillet-phr.desktop
    QString MimeAppsList; // .../mimeapps.list
};

inline constexpr const char* LinkScheme = "x-scheme-handler/phr";
inline constexpr const char* LinkDesktopName = "quillet-phr.desktop";

// The paths from the environment of this process.
TLinkHandlerPaths LinkHandlerPaths();

// True when mimeapps.list names our entry as the scheme's default and the entry
// starts Program.
bool IsLinkHandlerRegistered(const TLinkHandlerPaths& Paths, const QString& Program);
// Writes the entry for Program and makes it the default; False with Error when a file
// could not be written (nothing half-written is left).
bool RegisterLinkHandler(const TLinkHandlerPaths& Paths, const QString& Program, QString* Error);
// True when the user's mimeapps.list names another program's entry as the scheme's
// default: the user chose it, and a first start leaves it.
bool LinkSchemeTakenByOther(const TLinkHandlerPaths& Paths);
// Removes our default and our entry; a default of another program stays.
bool UnregisterLinkHandler(const TLinkHandlerPaths& Paths, QString* Error);

// The Exec line's program argument: as it stands when it holds no reserved character,
// else quoted as desktop entries require.
QString DesktopExecQuote(const QString& Program);
