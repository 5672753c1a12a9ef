/*
 * Tests a file against the chosen mode by comparing the route its format and the output format
 * lead to with the mode's own, and words the mismatch for the user.
 */
#include "ui/mode_fit.h"

#include "core/task/choice_texts.h"

#include <QCoreApplication>

#include "core/engine/converter_engine.h"

QString mode_unfit_reason(const QString& mode, Route mode_route, const QString& path,
                          const QString& output_format) {
    const QString input = ConverterEngine::get_format(path);
    if (route_of(input, output_format) == mode_route)
        return QString();
    // This text names GIF as what the mode takes; the general one below names the refused input
    // format in capitals.
    if (mode_route == Route::GifToVideo)
        return QCoreApplication::translate("ModeFit", "%1只转换GIF文件，开始转换时将跳过")
            .arg(shown_choice(mode));
    return QCoreApplication::translate("ModeFit", "%1不转换%2文件，开始转换时将跳过")
        .arg(shown_choice(mode), input.toUpper());
}
