#pragma once

#include <QProxyStyle>

// The menus' style: item icons at 25 pixels, everything else as the
// application style answers. It draws through a style instance of its own, so
// the application's style is never owned (nor deleted) by it.
class MenuIconProxyStyle : public QProxyStyle
{
    Q_OBJECT
public:
    static constexpr int MenuIconSize = 25;

    explicit MenuIconProxyStyle(QObject *parent = nullptr);

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
};
