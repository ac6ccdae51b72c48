#pragma once

#include <QString>

namespace settings {

// The values of the deployment (environment domains, collector address and
// token, API key, fallback XMPP password, stored-secret key). They are never
// built in: they come at run time from an INI file, the one named by the
// environment variable OSPRAY_DEPLOYMENT, else "deployment.ini" beside the
// executable. A missing file, group, key or an empty value means "not set".
// Thread-safe; the file is re-read when it changes.
class Deployment
{
public:
    Deployment() = delete;

    static constexpr const char *kEnvironmentVariable = "OSPRAY_DEPLOYMENT";
    static constexpr const char *kFileName = "deployment.ini";

    // The file in use: the override, else the environment variable, else the
    // file beside the executable.
    static QString filePath();
    // Points the lookups at another file; an empty path removes the override.
    static void setFilePath(const QString &path);

    // The trimmed value of group/key; empty when not set.
    static QString value(const QString &group, const QString &key);
    static bool isSet(const QString &group, const QString &key);

    // value(), logging once per process and key that it is not set and that
    // `feature` is switched off. Names only: values never reach the log.
    static QString valueOrWarn(const QString &group, const QString &key, const QString &feature);
};

} // namespace settings
