/*
 * Builds a plain widget; framebuffer and connected flag keep their defaults.
 */
#include "RemoteViewPlaceholder.h"

RemoteViewPlaceholder::RemoteViewPlaceholder(QWidget *parent)
    : QWidget(parent)
{
}
