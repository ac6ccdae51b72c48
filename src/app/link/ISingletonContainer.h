#pragma once

namespace tools {

// A process-wide holder of one shared object, made on demand by create().
class ISingletonContainer
{
public:
    virtual ~ISingletonContainer() = default;
    virtual void create() = 0;
};

} // namespace tools
