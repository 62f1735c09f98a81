#pragma once
// The program's manual and web pages (Help, More Phrases, Donate): which address each
// opens, and opening it with the desktop's program for it. The manual is the one
// installed beside the program (docs2/<language id>/manual.htm) when it is there,
// else the online manual. A page that cannot be opened gives a clear error text.

#include <QString>
#include <QUrl>

class IDesktopShell;

// The manual at the topic Keyword (empty: its start) for language LanguageId.
QUrl HelpAddress(const QString& ProgramFolder, const QString& LanguageId, const QString& Keyword);
QUrl MorePhrasesAddress();
QUrl DonateAddress();

// Opens Address; False with Error (naming the address and why) when it could not.
bool OpenWebPage(IDesktopShell& Shell, const QUrl& Address, QString* Error);
