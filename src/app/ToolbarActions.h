#pragma once
// The main window's side of the floating folder toolbars: made with the data model,
// fed by the window's popup settings, shown while the manager is hidden, told about
// the application in front, and the "Place on Desktop" command.

class TvekMWnd4;
class TCustomVekData;

void InstallFloatingToolbars(TvekMWnd4& W);
// Closes the toolbar of Item's folder (Item itself when it is a folder) when it has one,
// otherwise places one on the desktop below the others.
void ToggleFolderToolbar(TvekMWnd4& W, TCustomVekData* Item);
