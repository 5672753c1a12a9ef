#pragma once

#include <QString>

// Shortest decimal text that reads back to the same double, always with a fractional
// part: 2.0, 0.5, 0.3333333333333333.
QString real_number_text(double value);
