#pragma once

#include <QString>
#include <QStringList>

namespace core {

// Drives the process: init (settings store and file logger), run (the
// application's whole interactive life, returning the exit code) and deinit.
class Launcher
{
public:
    static constexpr int kViewerKind = 3;
    static constexpr int kRestartCode = 100;

    Launcher(int &argc, char **argv, int kind);
    virtual ~Launcher();
    Launcher(const Launcher &) = delete;
    Launcher &operator=(const Launcher &) = delete;

    virtual void init();
    virtual void deinit();
    virtual int run() = 0;

    // Starts the program again, detached; 0 on success, kRestartCode otherwise.
    int restart();

    const QString &componentName() const { return mComponentName; }
    const QStringList &arguments() const { return mArguments; }

protected:
    int &mArgc;
    char **mArgv;
    int mKind;
    QString mComponentName;
    QStringList mArguments;
};

} // namespace core
