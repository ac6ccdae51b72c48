#include "ViewPortStateSource.h"

#include <QObject>

ViewPortStateSource *ViewPortStateSource::find(const QObject *object)
{
    for (QObject *ancestor = object ? object->parent() : nullptr; ancestor; ancestor = ancestor->parent()) {
        if (auto *source = dynamic_cast<ViewPortStateSource *>(ancestor))
            return source;
    }
    return nullptr;
}
