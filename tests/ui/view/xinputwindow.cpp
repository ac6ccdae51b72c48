// view-xinputwindow: a small input window at (0, 0) of the X display in
// DISPLAY, for typing into through Xvnc. Prints "ready" once it has the
// keyboard focus and "text <hex of UTF-8>" after every change of its text;
// ends when standard input closes or reads "quit".
#include <QApplication>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLineEdit edit;
    edit.setWindowFlags(Qt::FramelessWindowHint);
    edit.setGeometry(0, 0, 300, 40);
    QObject::connect(&edit, &QLineEdit::textChanged, &app, [](const QString &text) {
        std::printf("text %s\n", text.toUtf8().toHex().constData());
        std::fflush(stdout);
    });
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (edit.hasFocus() && edit.isActiveWindow()) {
            poll.stop();
            std::printf("ready\n");
            std::fflush(stdout);
        } else {
            edit.activateWindow();
        }
    });
    poll.start(20);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buf[256];
        const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0 || QByteArray(buf, int(n)).contains("quit"))
            app.quit();
    });
    return app.exec();
}
