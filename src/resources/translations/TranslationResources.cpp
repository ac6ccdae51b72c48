#include "TranslationResources.h"

#include <QtGlobal>

static void registerTranslations()
{
    Q_INIT_RESOURCE(translations);
}

namespace resources {

void initTranslationResources()
{
    static const bool registered = (registerTranslations(), true);
    (void)registered;
}

} // namespace resources
