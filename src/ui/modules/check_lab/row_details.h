#pragma once

#include "ui/modules/check_lab/lab_row.h"

#include <QString>

// The detail text of one lab row: each screen call with what it was asked and what it met, every
// place a search matched, the fragile points, the check's print output and the device's answer.
QString row_details(const LabRow &row);
