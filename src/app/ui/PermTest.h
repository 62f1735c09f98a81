#pragma once
// The permission test of debug runs: for the focused folder a small form asks for a
// user, his groups (comma-separated) and his domain; the folder's permissions decide,
// as the program's own checks do, whether that user may read (CanReadItem) or change
// (CanWriteItem) its items, and a message box says "Yes" or "No". The window creates
// one TPermTestCommands as its child; tests reach it with findChild and answer the form
// through its hook.

#include <QDialog>
#include <QObject>
#include <functional>

class QLineEdit;
class QPushButton;
class TCustomVekFolder;
class TManagerWindow;

class TPermTest : public QDialog {
    Q_OBJECT
public:
    explicit TPermTest(QWidget* Parent = nullptr);

    QLineEdit* UserEdit = nullptr;
    QLineEdit* GroupsEdit = nullptr;
    QLineEdit* DomainEdit = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

// Whether Folder's permissions let User, a member of Groups (comma-separated) in
// Domain, read its items or, with Write, change them.
bool PermissionTestAllows(const TCustomVekFolder& Folder, bool Write, const QString& User, const QString& Groups,
                          const QString& Domain);

class TPermTestCommands : public QObject {
    Q_OBJECT
public:
    explicit TPermTestCommands(TManagerWindow* Window);

    // Asks for the user and answers for the focused folder; nothing without one or
    // when the form is cancelled.
    void Run(bool Write);

    // Tests answer the form: the modal result of the shown form.
    std::function<int(TPermTest&)> ExecPermTest;

private:
    TManagerWindow* fWindow;
};
