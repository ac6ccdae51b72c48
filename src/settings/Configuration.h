#pragma once

#include "settings/ConfigurationBase.h"
#include "settings/Initializer.h"

#include <QVariant>

#include <memory>

class QSettings;

namespace settings {

class CfgNode;

// The per-user settings store (native format, user scope, "TALVEX",
// "Farolink"). Every settings object it opens has the automatic fallback to
// the machine store switched off: the machine store is read only where asked
// for (productLanguage, openMachineSettings).
//
// QSettings objects are not shared between threads: node operations open a
// short-lived object of their own (objects of one process share one cache, so
// they all see the same values).
class Configuration : public ConfigurationBase, public common::Initializer
{
    Q_OBJECT
public:
    static Configuration &instance();
    ~Configuration() override;

    // Creates the shared settings object and fills "RecordingPath" when it is
    // empty. Main thread, once at start-up (again only in tests).
    void init();
    bool deinitialize() override;

    // The shared settings object; null before init and after deinitialize.
    // Main thread only; other threads use openUserSettings().
    QSettings *settings() const { return mSettings.get(); }

    // "ProductLanguage" of the user store, else of the machine store; holds no
    // value when neither has it.
    QVariant productLanguage() const;

    // "RecordingPath" of the user store.
    static QString recordingPath();

    // Fresh settings objects on the user and the machine store.
    static std::unique_ptr<QSettings> openUserSettings();
    static std::unique_ptr<QSettings> openMachineSettings();

    // Loads a node through a settings object of its own; any thread.
    static bool loadUserSettingsNode(CfgNode &node);
    // Saves a node through a settings object of its own and flushes the
    // store; false when the node or the flush failed. Any thread.
    static bool saveUserSettingsNode(CfgNode &node);

    // Saves, flushes and announces the change with `mask`. Main thread.
    bool saveAndAnnounce(CfgNode &node, qulonglong mask);
    template<class Node>
    bool saveAndAnnounce(Node &node)
    {
        return saveAndAnnounce(node, Node::changeBit);
    }

private:
    explicit Configuration(QObject *parent = nullptr);

    std::unique_ptr<QSettings> mSettings;
};

} // namespace settings
