/*
 * Constructs and destroys the QObject that carries the settings-change signal.
 */
#include "ConfigurationBase.h"

namespace settings {

ConfigurationBase::ConfigurationBase(QObject *parent)
    : QObject(parent)
{
}

ConfigurationBase::~ConfigurationBase() = default;

} // namespace settings
