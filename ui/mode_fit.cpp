#include "ui/mode_fit.h"

#include "core/converter_engine.h"

QString mode_unfit_reason(const QString& mode, Route mode_route, const QString& path,
                          const QString& output_format) {
    const QString input = ConverterEngine::get_format(path);
    if (route_of(input, output_format) == mode_route)
        return QString();
    if (mode_route == Route::GifToVideo)
        return QStringLiteral("%1只转换GIF文件，开始转换时将跳过").arg(mode);
    return QStringLiteral("%1不转换%2文件，开始转换时将跳过").arg(mode, input.toUpper());
}
