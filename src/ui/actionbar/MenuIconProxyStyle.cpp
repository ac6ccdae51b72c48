#include "MenuIconProxyStyle.h"

#include <QApplication>
#include <QStyleFactory>

namespace {

// A fresh instance of the application's style kind; QProxyStyle owns its
// base, and the application's own instance must stay the application's.
QStyle *ownBaseStyle()
{
    const QStyle *appStyle = QApplication::style();
    QStyle *style = appStyle ? QStyleFactory::create(appStyle->objectName()) : nullptr;
    return style ? style : QStyleFactory::create(QStringLiteral("Fusion"));
}

} // namespace

MenuIconProxyStyle::MenuIconProxyStyle(QObject *parent)
    : QProxyStyle(ownBaseStyle())
{
    setParent(parent);
}

int MenuIconProxyStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    if (metric == PM_SmallIconSize)
        return MenuIconSize;
    if (const QStyle *appStyle = QApplication::style())
        return appStyle->pixelMetric(metric, option, widget);
    return QProxyStyle::pixelMetric(metric, option, widget);
}
