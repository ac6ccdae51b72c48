/*
 * Sets the process-wide application identity and keeps the command line as QStrings for later use.
 * init and deinit start and stop the configuration store and the file logging in mirrored order:
 * configuration first on the way up and last on the way down. restart launches the first argument
 * again as a detached process.
 */
#include "Launcher.h"

#include "settings/ProductIdentity.h"
#include "logging/FileLogger.h"
#include "platform/identity/ProcessIdentity.h"
#include "settings/Configuration.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProcess>
#include <QThread>

namespace core {

Launcher::Launcher(int &argc, char **argv, int kind)
    : mArgc(argc)
    , mArgv(argv)
    , mKind(kind)
{
    // Set in the constructor, before the application object and before init, so both see these
    // names.
    platform::ProcessIdentity::setAppUserModelId(ProductIdentity::appUserModelId());
    QCoreApplication::setOrganizationName(QLatin1String(ProductIdentity::kOrganization));
    QCoreApplication::setApplicationName(QLatin1String(ProductIdentity::kApplicationName));
    QCoreApplication::setApplicationVersion(QLatin1String(ProductIdentity::kVersion));
    // Only kViewerKind gets a component name; any other kind keeps it empty, and init and the
    // translations receive it as it is.
    if (kind == kViewerKind)
        mComponentName = QLatin1String(ProductIdentity::kComponentName);
    for (int i = 0; i < argc; ++i)
        mArguments.append(QString::fromUtf8(argv[i]));
    QThread::currentThread()->setObjectName(QStringLiteral("main_thread"));
}

Launcher::~Launcher() = default;

void Launcher::init()
{
    settings::Configuration::instance().init();
    logging::initLogging(mComponentName, mArguments.join(QLatin1Char(' ')));
    // Child processes inherit the log directory through the environment.
    qputenv("HARNEX_LOG_LOCATION", logging::FileLogger::logDirectory().toUtf8());
}

void Launcher::deinit()
{
    logging::shutdownLogging();
    settings::Configuration::instance().deinitialize();
}

int Launcher::restart()
{
    const QString program = mArguments.value(0);
    qDebug() << "Restarting: " << program << " args: " << QStringList();
    qint64 pid = 0;
    // Started in the current directory and without arguments; the pid is only logged.
    if (QProcess::startDetached(program, QStringList(), QStringLiteral("."), &pid)) {
        qDebug() << "Restarted with pid=" << pid;
        return 0;
    }
    qDebug() << "Restart failed";
    return kRestartCode;
}

} // namespace core
