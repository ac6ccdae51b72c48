/*
 * Defines the rfb.decode logging category that the header declares.
 */
#include "rfb/RfbDecodeLog.h"

Q_LOGGING_CATEGORY(lcRfbDecode, "rfb.decode")
