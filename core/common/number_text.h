#pragma once

#include <QString>

// Shortest decimal text that reads back to the same double, always with a fractional
// part: 2.0, 0.5, 0.3333333333333333.
QString real_number_text(double value);

// The value rounded to the given number of decimals, as printf's "%.Nf" would write it in the
// C locale (exact ties go to the even digit: 2.25 gives 2.2).
QString fixed_number_text(double value, int decimals);
