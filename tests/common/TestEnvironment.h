#pragma once

#include <QString>

namespace testsupport {

// Gives the test process folders of its own: TMPDIR, HOME and the XDG folders
// point into one temporary directory, and the system-scope settings path too,
// so that tests never touch the user's files and can run in parallel.
// Must run before the QCoreApplication is created.
class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment &) = delete;
    TestEnvironment &operator=(const TestEnvironment &) = delete;

    QString root() const { return mRoot; }
    QString configHome() const { return mRoot + QStringLiteral("/config"); }
    QString dataHome() const { return mRoot + QStringLiteral("/data"); }
    QString systemSettings() const { return mRoot + QStringLiteral("/system"); }
    QString tempDir() const { return mRoot + QStringLiteral("/tmp"); }

    // Folder of the built executables (build/bin) and of the sources.
    static QString binDir();
    static QString sourceDir();

    static TestEnvironment *current();

private:
    QString mRoot;
};

} // namespace testsupport
