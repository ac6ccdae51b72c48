#pragma once

#include <QtGlobal>

class QObject;

// What the monitor menu needs to know of the remote displays: the view
// mode, the display shown (0 for the whole desktop) and how many there are.
struct ViewPortState
{
    quint32 viewMode = 0;
    quint8 currentDisplay = 0;
    quint8 displayCount = 0;
};

// Implemented by the viewer window, which reads the session's view-port state
// under the session's lock. The bar's menus find it among their ancestors.
class ViewPortStateSource
{
public:
    virtual ~ViewPortStateSource() = default;
    virtual ViewPortState readViewPortState() const = 0;

    // The nearest ancestor of `object` (not the object itself) that is a
    // source, or null.
    static ViewPortStateSource *find(const QObject *object);
};
