#pragma once

#include <QVariantMap>

// A format's configuration: setting key to current value.
using FormatConfig = QVariantMap;
