// rfbengine-xpainter: shows xPainterScene() in an undecorated window at (0, 0)
// of the X display in DISPLAY, so that a test can watch it through Xvnc.
// Prints "shown" once painted; reads "move X Y" and "quit" on standard input
// and answers "ok move" once the window has moved.
#include "XPainterScene.h"

#include <QApplication>
#include <QPainter>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace {

class SceneWindow : public QWidget
{
public:
    SceneWindow()
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
        , mScene(enginetest::xPainterScene())
    {
        setFixedSize(mScene.size());
        move(0, 0);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).drawImage(0, 0, mScene);
        if (!mShown) {
            mShown = true;
            QTimer::singleShot(50, this, [] {
                std::printf("shown\n");
                std::fflush(stdout);
            });
        }
    }

private:
    QImage mScene;
    bool mShown = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    SceneWindow window;
    window.show();

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buf[256];
        const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buf, int(n));
        int eol;
        while ((eol = pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> words = pending.left(eol).split(' ');
            pending.remove(0, eol + 1);
            if (words.value(0) == "quit") {
                app.quit();
            } else if (words.value(0) == "move" && words.size() == 3) {
                window.move(words.at(1).toInt(), words.at(2).toInt());
                QTimer::singleShot(50, &app, [] {
                    std::printf("ok move\n");
                    std::fflush(stdout);
                });
            }
        }
    });
    return app.exec();
}
