#pragma once
// A window the program opens unasked (an error found at loading, a failed save, a notice
// of changes rescued at the last end): while the user types in another program it shows
// beside that program without taking its keyboard, and takes it at the user's first
// click on it.

#include <QObject>
#include <memory>

class QWidget;

// Call before the window is shown; what is returned lives as long as the window is
// shown. Nothing is done (and nothing returned) while a window of the program has the
// keyboard: the user works in the program, and the window takes the keyboard as any.
std::unique_ptr<QObject> LeaveKeyboardToUser(QWidget& window);
