/*
 * Creates a unique directory with mkdtemp under TMPDIR (or /tmp), makes its subfolders, and points
 * the XDG variables, HOME, TMPDIR and the system-scope QSettings paths into them. The destructor
 * removes the tree unless OSPRAY_KEEP_TEST_DIR is set. current() returns the latest instance until
 * that instance is destroyed.
 */
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <cstdlib>
#include <unistd.h>

namespace testsupport {

namespace {
TestEnvironment *gCurrent = nullptr;

QString makeRoot()
{
    QByteArray base = qgetenv("TMPDIR");
    if (base.isEmpty())
        base = "/tmp";
    QByteArray templ = base + "/ospray-test-XXXXXX";
    // mkdtemp replaces the six X's in place, so templ holds the new name; on failure the root is
    // empty.
    char *made = mkdtemp(templ.data());
    return made ? QString::fromLocal8Bit(made) : QString();
}
} // namespace

TestEnvironment::TestEnvironment()
    : mRoot(makeRoot())
{
    const QDir root(mRoot);
    for (const char *sub : {"config", "data", "cache", "runtime", "system", "tmp", "home"})
        root.mkpath(QString::fromLatin1(sub));
    // The XDG base directory rules require the runtime directory to be accessible by its owner
    // only.
    QFile::setPermissions(mRoot + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_CONFIG_HOME", configHome().toLocal8Bit());
    qputenv("XDG_DATA_HOME", dataHome().toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (mRoot + QStringLiteral("/cache")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (mRoot + QStringLiteral("/runtime")).toLocal8Bit());
    qputenv("HOME", (mRoot + QStringLiteral("/home")).toLocal8Bit());
    // makeRoot read TMPDIR before it is replaced here, so a later environment would be made inside
    // this one's tmp.
    qputenv("TMPDIR", tempDir().toLocal8Bit());
    qputenv("OSPRAY_SYSTEM_SETTINGS", systemSettings().toLocal8Bit());
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, systemSettings());
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, systemSettings());
    gCurrent = this;
}

TestEnvironment::~TestEnvironment()
{
    if (gCurrent == this)
        gCurrent = nullptr;
    // An empty root is skipped, since QDir("") is the current directory and would be deleted.
    if (qEnvironmentVariableIsEmpty("OSPRAY_KEEP_TEST_DIR") && !mRoot.isEmpty())
        QDir(mRoot).removeRecursively();
}

QString TestEnvironment::binDir()
{
    const QString dir = qEnvironmentVariable("OSPRAY_BIN_DIR");
    // The OSPRAY_DEFAULT_* values are compile-time definitions used when the variable is unset.
    return dir.isEmpty() ? QStringLiteral(OSPRAY_DEFAULT_BIN_DIR) : dir;
}

QString TestEnvironment::sourceDir()
{
    const QString dir = qEnvironmentVariable("OSPRAY_SOURCE_DIR");
    return dir.isEmpty() ? QStringLiteral(OSPRAY_DEFAULT_SOURCE_DIR) : dir;
}

TestEnvironment *TestEnvironment::current()
{
    return gCurrent;
}

} // namespace testsupport
