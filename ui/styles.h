#pragma once

#include <QString>

// The window's look: one style sheet built from a palette, a spacing scale and a font size
// scale. The scales are structs rather than maps so that a misspelt name fails to compile
// instead of silently producing an empty colour.

struct Palette {
    const char* primary = "#2563EB";
    const char* primary_dark = "#1E40AF";
    const char* primary_light = "#3B82F6";
    const char* success = "#10B981";
    const char* success_light = "#34D399";
    const char* warning = "#F59E0B";
    const char* warning_light = "#FBBF24";
    const char* error = "#EF4444";
    const char* error_light = "#F87171";
    const char* bg_main = "#F8FAFC";
    const char* bg_card = "#FFFFFF";
    const char* bg_hover = "#F1F5F9";
    const char* bg_active = "#E2E8F0";
    const char* text_primary = "#1E293B";
    const char* text_secondary = "#64748B";
    const char* text_disabled = "#94A3B8";
    const char* text_white = "#FFFFFF";
    const char* border = "#E2E8F0";
    const char* border_hover = "#CBD5E1";
    const char* border_active = "#2563EB";
};

// Pixels.
struct SpacingScale {
    int xs = 4;
    int sm = 8;
    int md = 16;
    int lg = 24;
    int xl = 32;
};

// Pixels.
struct FontSizeScale {
    int xs = 10;
    int sm = 12;
    int md = 14;
    int lg = 16;
    int xl = 18;
    int xxl = 24;
};

inline constexpr Palette COLORS{};
inline constexpr SpacingScale SPACING{};
inline constexpr FontSizeScale FONT_SIZES{};

// Font families for every widget, in order of preference. The CJK family comes before the
// generic one so that the Chinese texts render on Linux desktops without the Windows fonts
// (Debian: fonts-noto-cjk).
inline constexpr const char* FONT_FAMILIES =
    R"("Microsoft YaHei UI", "Segoe UI", "Noto Sans CJK SC", sans-serif)";

// The whole style sheet, applied by the main window as the last step of its UI.
QString get_stylesheet();
