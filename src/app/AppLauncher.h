#pragma once

#include "app/Launcher.h"
#include "app/language/AppTranslator.h"
#include "logging/FileLogger.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QVariant>

#include <limits>
#include <memory>

namespace core {

// The launcher of one application class: App(argc, argv) is the framework's
// application object with start(link) and shutdownTelemetry().
template<class App>
class AppLauncher : public Launcher
{
public:
    using Launcher::Launcher;

    int run() override
    {
        QCommandLineParser parser;
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addPositionalArgument(QStringLiteral("link"), QStringLiteral("Input argument <link>"), QString());
        // The options are judged later, by the XMPP session; unknown ones are
        // not an error here.
        parser.parse(mArguments);
        if (!parser.positionalArguments().isEmpty())
            mLink = parser.positionalArguments().constFirst();

        qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "1");
        QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
        // The viewer never draws with OpenGL; without the xcb GL integration
        // no GL driver is loaded (tens of MB of memory). A value the user set stays.
        if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
            qputenv("QT_XCB_GL_INTEGRATION", "none");
        // Nothing asks Qt whether the network is online, yet its bearer
        // management would scan every network interface every 10 s once an
        // HTTP client exists: the scan is put off for good. A value the user set stays.
        if (!qEnvironmentVariableIsSet("QT_BEARER_POLL_TIMEOUT"))
            qputenv("QT_BEARER_POLL_TIMEOUT", QByteArray::number(std::numeric_limits<int>::max()));

        auto application = std::make_unique<App>(mArgc, mArgv);
        QObject::connect(application.get(), &QCoreApplication::aboutToQuit, application.get(), &App::shutdownTelemetry,
                         Qt::DirectConnection);

        // The link always arrives from the controller, never from the command line.
        mLink.clear();

        app::loadTranslation(app::AppTranslator::instance(), mComponentName);
        application->start(mLink);
        logging::startLogPolling();

        int result = application->exec();
        if (result == 0)
            result = application->property("P_EXIT_CODE").toInt();
        application.reset();
        return result;
    }

private:
    QString mLink;
};

} // namespace core
