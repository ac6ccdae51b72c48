#pragma once

#include <QObject>
#include <QString>

namespace platform {
namespace shell {

// Shows a file selected in its folder: asks the desktop's file manager
// (org.freedesktop.FileManager1.ShowItems on the session bus) and, when no
// file manager answers, opens the folder itself. Asynchronous; the outcome
// comes with finished(). Failure codes are negative and have their text in
// systemErrorText.
class ShellFolder : public QObject
{
    Q_OBJECT
public:
    // Neither the file manager nor the desktop could show the folder.
    static constexpr int kFolderNotShown = int(0x8004E001);
    static constexpr int kCallTimeoutMs = 10000;

    explicit ShellFolder(QObject *parent = nullptr);

    void showItem(const QString &filePath);

signals:
    // 0 when the file manager or the desktop took the request.
    void finished(const QString &filePath, int result);

private:
    void openFolder(const QString &filePath);
};

} // namespace shell
} // namespace platform
