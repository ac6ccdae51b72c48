#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace platform {
namespace taskbar {

class TaskbarProgress;

// The application's entry in the desktop's launcher, task manager or dock:
// a progress bar and an urgency hint, published as Update(app_uri,
// properties) signals of com.canonical.Unity.LauncherEntry on the session
// bus, which KDE Plasma's task manager and the docks read. The desktop
// matches app_uri with the installed desktop file. Without a session bus
// nothing is sent.
class LauncherEntry : public QObject
{
    Q_OBJECT
public:
    static constexpr char kInterface[] = "com.canonical.Unity.LauncherEntry";
    static constexpr char kSignal[] = "Update";
    static constexpr char kObjectPath[] = "/com/canonical/unity/launcherentry/ospray";
    // The desktop file that the install puts under share/applications.
    static constexpr char kDesktopFileId[] = "ospray.desktop";

    explicit LauncherEntry(QObject *parent = nullptr);
    // Takes back the hints it left on the entry.
    ~LauncherEntry() override;

    static QString appUri();
    // "progress" (0 to 1), "progress-visible" and "urgent" for the
    // indicator's state: the busy indicator is an empty bar (the entry has no
    // busy form), a stopped one asks for attention too.
    static QVariantMap hintsFor(const TaskbarProgress &progress);

    // Sends the indicator's hints when they differ from those last sent.
    void publish(const TaskbarProgress &progress);
    QVariantMap lastSent() const { return mLastSent; }

private:
    void send(const QVariantMap &hints);

    QVariantMap mLastSent;
};

} // namespace taskbar
} // namespace platform
