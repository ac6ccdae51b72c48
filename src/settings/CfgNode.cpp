#include "CfgNode.h"

namespace settings {

CfgNode::~CfgNode() = default;

} // namespace settings
