#pragma once

class QJsonObject;
class QSettings;

namespace settings {

// A typed settings node: a small value record bound to one settings group.
// load() and save() enter the node's group on the given settings object and
// leave it again before returning. Nodes are short-lived stack values; load
// and save them through Configuration::loadUserSettingsNode and
// saveUserSettingsNode, which give every operation a settings object of its
// own, so nodes may be used from any thread.
class CfgNode
{
public:
    CfgNode() = default;
    virtual ~CfgNode();

    virtual bool fromJson(const QJsonObject &object) = 0;
    virtual bool load(QSettings *settings) = 0;
    virtual bool toJson(QJsonObject &object) = 0;
    virtual bool save(QSettings *settings) = 0;

protected:
    CfgNode(const CfgNode &) = default;
    CfgNode &operator=(const CfgNode &) = default;
};

} // namespace settings
