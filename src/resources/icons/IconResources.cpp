#include "IconResources.h"

#include <QtGlobal>

static void registerIcons()
{
    Q_INIT_RESOURCE(icons);
}

namespace resources {

void initIconResources()
{
    static const bool registered = (registerIcons(), true);
    (void)registered;
}

} // namespace resources
