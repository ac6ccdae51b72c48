// controller-sim: the local controller's side of the viewer's IPC link, for
// trying the viewer by hand and for the whole-stack run.
//
//   controller-sim [--name NAME] [--keep] [--no-stdin] [--commands-file FILE] [COMMAND...]
//
// Each COMMAND ("START:{...}", "DEVICE_INFO:{...}", "SHOW:", "CLOSE:") is sent
// once the viewer has sent AUTH, after the lines of FILE (a START that
// carries a password belongs there, not on a command line that ps shows);
// lines typed on standard input are sent as they come. Without --keep it
// exits when the last viewer disconnects. Printed commands have the link and
// the password masked.
#include "ControllerSim.h"

#include "app/ipc/IpcServerName.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Plays the viewer's local controller."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("name"), QStringLiteral("Server name (default: the viewer's own)."), QStringLiteral("name")});
    parser.addOption({QStringLiteral("keep"), QStringLiteral("Keep running when the viewer leaves.")});
    parser.addOption({QStringLiteral("no-stdin"), QStringLiteral("Do not read commands from standard input.")});
    parser.addOption({QStringLiteral("commands-file"), QStringLiteral("Commands to send after AUTH, one per line."), QStringLiteral("file")});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("Commands to send after AUTH."), QStringLiteral("[command...]"));
    parser.process(app);

    ControllerSim::Options options;
    options.serverName = parser.isSet(QStringLiteral("name")) ? parser.value(QStringLiteral("name")) : remote::ipc::ipcServerName();
    if (parser.isSet(QStringLiteral("commands-file"))) {
        QFile file(parser.value(QStringLiteral("commands-file")));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            QTextStream(stderr) << "cannot read " << file.fileName() << '\n';
            return 1;
        }
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.trimmed().isEmpty())
                options.commandsAfterAuth << QString::fromUtf8(line.trimmed());
        }
    }
    options.commandsAfterAuth << parser.positionalArguments();
    options.readStdin = !parser.isSet(QStringLiteral("no-stdin"));
    options.exitWhenClientLeaves = !parser.isSet(QStringLiteral("keep"));

    ControllerSim sim(options);
    if (!sim.start())
        return 1;
    return app.exec();
}
