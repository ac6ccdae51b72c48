/*
 * Gives the process its settings access. Every read and every node load or save opens its own
 * native-format store for the organization and application, in user or machine scope, so callers
 * on different threads share no store object. init() keeps one user store, forwards change
 * announcements to the subscriber, and seeds the recording path; deinitialize() undoes all three.
 * saveAndAnnounce() saves a node and then emits its change mask.
 */
#include "Configuration.h"

#include "settings/CfgNode.h"
#include "settings/SettingsKeys.h"
#include "settings/Subscriber.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace settings {

namespace {

std::unique_ptr<QSettings> openStore(QSettings::Scope scope)
{
    auto store = std::make_unique<QSettings>(QSettings::NativeFormat, scope, QLatin1String(keys::kOrganization),
                                             QLatin1String(keys::kApplication));
    // With fallbacks off, a user-scope store never returns machine-scope values; productLanguage()
    // consults the machine store explicitly instead.
    store->setFallbacksEnabled(false);
    return store;
}

// The generic data folder, then "TALVEX", then "Farolink", as deep as those
// folders exist.
QString defaultRecordingPath()
{
    QDir dir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    // cd() moves only on success. If the first folder is missing, the generic data folder itself
    // is returned.
    for (const char *sub : {keys::kOrganization, keys::kApplication}) {
        if (!dir.cd(QLatin1String(sub)))
            break;
    }
    return dir.absolutePath();
}

} // namespace

Configuration::Configuration(QObject *parent)
    : ConfigurationBase(parent)
{
}

Configuration::~Configuration() = default;

Configuration &Configuration::instance()
{
    static Configuration configuration;
    return configuration;
}

void Configuration::init()
{
    mSettings = openUserSettings();
    // UniqueConnection keeps a repeated init() from delivering each change twice.
    connect(this, &ConfigurationBase::sig_onConfigChanged, &Subscriber::instance(), &Subscriber::onConfigChanged,
            Qt::UniqueConnection);

    const QString recording = mSettings->value(QLatin1String(keys::kRecordingPath)).toString();
    // The default is written only when no path is stored. sync() persists it immediately.
    if (recording.isEmpty()) {
        mSettings->setValue(QLatin1String(keys::kRecordingPath), defaultRecordingPath());
        mSettings->sync();
    }
    initialized = true;
}

bool Configuration::deinitialize()
{
    // Reports whether there was anything to tear down, so a second call returns false.
    const bool wasInitialized = initialized.load();
    if (wasInitialized) {
        disconnect(this, nullptr, &Subscriber::instance(), nullptr);
        mSettings.reset();
        initialized = false;
    }
    return wasInitialized;
}

QVariant Configuration::productLanguage() const
{
    const QString key = QLatin1String(keys::kProductLanguage);
    QVariant value = openUserSettings()->value(key);
    // An invalid variant means the user store has no value, and only then is the machine store
    // asked.
    if (!value.isValid())
        value = openMachineSettings()->value(key);
    return value;
}

QString Configuration::recordingPath()
{
    return openUserSettings()->value(QLatin1String(keys::kRecordingPath)).toString();
}

std::unique_ptr<QSettings> Configuration::openUserSettings()
{
    return openStore(QSettings::UserScope);
}

std::unique_ptr<QSettings> Configuration::openMachineSettings()
{
    return openStore(QSettings::SystemScope);
}

bool Configuration::loadUserSettingsNode(CfgNode &node)
{
    const auto store = openUserSettings();
    return node.load(store.get());
}

bool Configuration::saveUserSettingsNode(CfgNode &node)
{
    const auto store = openUserSettings();
    const bool saved = node.save(store.get());
    // sync() runs before the status check, so write errors surface. False means the node refused
    // the save or the store reported an error.
    store->sync();
    return saved && store->status() == QSettings::NoError;
}

bool Configuration::saveAndAnnounce(CfgNode &node, qulonglong mask)
{
    const bool saved = saveUserSettingsNode(node);
    // The mask is emitted even when saving failed; the return value alone reports that.
    emit sig_onConfigChanged(mask);
    return saved;
}

} // namespace settings
