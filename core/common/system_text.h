#pragma once

#include <QString>

// The system's reason for an error number in the user's words, so its own English ("Permission
// denied", "Value too large for defined data type") never stands inside a Chinese sentence.
QString system_reason(int error);
