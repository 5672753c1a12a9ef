#pragma once

#include <QString>
#include <QStringList>

// 编码速度: how much time the video encoder spends per frame for a smaller file. Only the
// encoder's own speed options change; the fastest choice is the command as it always was.
namespace effort {

inline const QString FASTEST = QStringLiteral("极快");
inline const QString FAST = QStringLiteral("快");
inline const QString BALANCED = QStringLiteral("平衡");
inline const QString SMALLEST = QStringLiteral("高压缩");

// The choices, fastest first.
const QStringList& choices();
// Whether the video encoder (a "-c:v" value) has speed options this setting maps to.
bool has_effort(const QString& encoder);
// command with its video encoder's speed options for the chosen effort. FASTEST, an unknown
// choice and encoders without such options leave it as it is.
QStringList with_effort(QStringList command, const QString& choice);

} // namespace effort
