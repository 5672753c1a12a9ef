#include "ui/styles.h"

#include <QStringList>

#include <mutex>

// The indicator images live in this static library; without a reference the linker drops
// them. Outside any namespace, as the macro requires.
static void load_indicator_images() {
    Q_INIT_RESOURCE(marlinto_images);
}

namespace {

QString px(int value) {
    return QString::number(value) + QStringLiteral("px");
}

QString gradient(const char* from, const char* to) {
    return QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2)")
        .arg(QLatin1String(from), QLatin1String(to));
}

class SheetWriter {
public:
    void rule(const QString& selector, const QStringList& declarations) {
        text_ += selector + QStringLiteral(" {\n");
        for (const QString& declaration : declarations)
            text_ += QStringLiteral("    ") + declaration + QStringLiteral(";\n");
        text_ += QStringLiteral("}\n\n");
    }
    QString text() const { return text_; }

private:
    QString text_;
};

QString c(const char* colour) {
    return QLatin1String(colour);
}

} // namespace

QString get_stylesheet() {
    static std::once_flag images_loaded;
    std::call_once(images_loaded, load_indicator_images);

    const Palette& k = COLORS;
    const FontSizeScale& f = FONT_SIZES;
    SheetWriter s;

    // Base
    s.rule("QWidget", {"font-family: " + QString::fromUtf8(FONT_FAMILIES), "font-size: " + px(f.md),
                       "color: " + c(k.text_primary), "background-color: " + c(k.bg_main)});
    s.rule("QMainWindow", {"background-color: " + c(k.bg_main)});
    // The base colour above would draw a disabled control's text like an enabled one's; the
    // controls' own :disabled rules below say more.
    s.rule("QWidget:disabled", {"color: " + c(k.text_disabled)});

    // Labels
    s.rule("QLabel",
           {"background-color: transparent", "color: " + c(k.text_primary), "min-height: 28px"});
    s.rule("QLabel#TitleLabel",
           {"font-size: " + px(f.xl), "font-weight: bold", "color: " + c(k.primary)});
    s.rule("QLabel#SubtitleLabel", {"font-size: " + px(f.sm), "color: " + c(k.text_secondary)});
    s.rule("QLabel[formLabel=\"true\"]", {"min-width: 80px", "padding-right: 10px"});

    // Buttons
    s.rule("QPushButton", {"background-color: " + c(k.primary), "color: " + c(k.text_white),
                           "border: none", "border-radius: 6px", "padding: 10px 20px",
                           "font-size: " + px(f.md), "font-weight: 500", "min-width: 100px"});
    s.rule("QPushButton:hover", {"background-color: " + c(k.primary_light)});
    s.rule("QPushButton:pressed", {"background-color: " + c(k.primary_dark)});
    s.rule("QPushButton:disabled",
           {"background-color: " + c(k.border), "color: " + c(k.text_disabled)});
    s.rule("QPushButton#SecondaryButton",
           {"background-color: " + c(k.bg_card), "color: " + c(k.primary),
            "border: 2px solid " + c(k.primary)});
    s.rule("QPushButton#SecondaryButton:hover", {"background-color: #EFF6FF"});
    s.rule("QPushButton#DangerButton", {"background-color: " + c(k.error)});
    s.rule("QPushButton#DangerButton:hover", {"background-color: " + c(k.error_light)});
    s.rule("QPushButton#SuccessButton", {"background-color: " + c(k.success)});
    s.rule("QPushButton#SuccessButton:hover", {"background-color: " + c(k.success_light)});

    // Drop zone
    s.rule("QFrame#DropZone", {"background-color: " + c(k.bg_card),
                               "border: 2px dashed " + c(k.border_hover), "border-radius: 12px"});
    s.rule("QFrame#DropZone:hover", {"border-color: " + c(k.primary), "background-color: #EFF6FF"});
    s.rule("QFrame#DropZone[dragOver=\"true\"]",
           {"border-color: " + c(k.primary), "border-width: 3px", "background-color: #DBEAFE"});

    // Table
    s.rule("QTableView",
           {"background-color: " + c(k.bg_card), "alternate-background-color: " + c(k.bg_hover),
            "border: 1px solid " + c(k.border), "border-radius: 4px",
            "gridline-color: " + c(k.border), "selection-background-color: " + c(k.primary_light),
            "font-size: 12px", "outline: 0"}); // the current cell gets no edit-box frame
    s.rule("QTableView::item",
           {"padding: 4px", "border-bottom: 1px solid " + c(k.border), "font-size: 12px"});
    s.rule("QTableView::item:selected",
           {"background-color: " + c(k.primary_light), "color: " + c(k.text_white)});
    s.rule("QHeaderView::section",
           {"background-color: " + c(k.bg_hover), "color: " + c(k.text_primary),
            "font-weight: bold", "font-size: 12px", "padding: 6px 8px", "border: none",
            "border-bottom: 2px solid " + c(k.primary)});
    s.rule("QHeaderView::section:vertical",
           {"font-size: 10px", "font-weight: normal", "padding: 2px 6px"});

    // Progress bars
    s.rule("QProgressBar", {"background-color: " + c(k.border), "border: none",
                            "border-radius: 4px", "height: 8px", "text-align: center"});
    s.rule("QProgressBar::chunk",
           {"background: " + gradient(k.primary, k.primary_light), "border-radius: 4px"});
    s.rule("QProgressBar#SuccessProgressBar::chunk",
           {"background: " + gradient(k.success, k.success_light)});

    // Group boxes: the general padding comes last and so wins over padding-top.
    s.rule("QGroupBox",
           {"font-weight: bold", "font-size: 14px", "border: 1px solid #E2E8F0",
            "border-radius: 10px", "margin-top: 12px", "padding-top: 12px", "padding: 10px"});
    s.rule("QGroupBox::title", {"subcontrol-origin: margin", "subcontrol-position: top left",
                                "left: 10px", "padding: 0 5px", "color: " + c(k.text_primary)});

    // Tabs: the settings by topic. The current tab is joined to its pane and marked in the
    // primary colour; the text keeps its weight, so the bar does not shift when tabs change.
    s.rule("QTabWidget::pane", {"border: 1px solid " + c(k.border), "border-radius: 6px",
                                "background-color: " + c(k.bg_card), "top: -1px"});
    s.rule("QTabBar::tab", {"background-color: " + c(k.bg_hover), "color: " + c(k.text_secondary),
                            "border: 1px solid " + c(k.border), "border-bottom: none",
                            "border-top-left-radius: 6px", "border-top-right-radius: 6px",
                            "padding: 5px 14px", "margin-right: 2px", "font-size: 13px"});
    s.rule("QTabBar::tab:selected", {"background-color: " + c(k.bg_card), "color: " + c(k.primary),
                                     "border-top: 2px solid " + c(k.primary)});
    s.rule("QTabBar::tab:hover:!selected", {"color: " + c(k.text_primary)});
    // The bar with keyboard focus: its arrow keys change the tab.
    s.rule("QTabBar::tab:selected:focus", {"background-color: " + c(k.bg_active)});

    // Combo boxes
    s.rule("QComboBox",
           {"background-color: " + c(k.bg_card), "border: 1px solid " + c(k.border),
            "border-radius: 6px", "padding: 8px 12px", "min-height: 20px", "font-size: 13px"});
    s.rule("QComboBox:hover", {"border-color: " + c(k.primary)});
    s.rule("QComboBox:disabled",
           {"background-color: " + c(k.bg_hover), "color: " + c(k.text_disabled)});
    s.rule("QComboBox:focus", {"border-color: " + c(k.primary)});
    s.rule("QComboBox::drop-down", {"border: none", "width: 30px"});
    // A border triangle shrinks to a dot under the sheet's box model, so the arrow is an
    // image in text_secondary (ui/images/make_images.sh).
    s.rule("QComboBox::down-arrow", {"image: url(:/marlinto/arrow_down.png)", "width: 10px",
                                     "height: 6px", "margin-right: 10px"});
    s.rule("QComboBox QAbstractItemView",
           {"background-color: " + c(k.bg_card), "border: 1px solid " + c(k.border),
            "selection-background-color: " + c(k.primary_light), "padding: 8px",
            "min-height: 36px"});

    // Check boxes
    s.rule("QCheckBox", {"spacing: 8px", "min-height: 32px"});
    s.rule("QCheckBox::indicator",
           {"width: 20px", "height: 20px", "border-radius: 4px",
            "border: 2px solid " + c(k.border_hover), "background-color: " + c(k.bg_card)});
    // The tick is an image in text_white on the primary fill (ui/images/make_images.sh).
    s.rule("QCheckBox::indicator:checked",
           {"background-color: " + c(k.primary), "border-color: " + c(k.primary),
            "image: url(:/marlinto/check.png)"});
    s.rule("QCheckBox::indicator:hover", {"border-color: " + c(k.primary)});
    s.rule("QCheckBox::indicator:disabled",
           {"background-color: " + c(k.bg_hover), "border-color: " + c(k.border)});
    s.rule("QCheckBox::indicator:checked:disabled",
           {"background-color: " + c(k.border_hover), "border-color: " + c(k.border_hover)});

    // Radio buttons
    s.rule("QRadioButton", {"spacing: 8px", "min-height: 32px"});
    s.rule("QRadioButton::indicator",
           {"width: 20px", "height: 20px", "border-radius: 10px",
            "border: 2px solid " + c(k.border_hover), "background-color: " + c(k.bg_card)});
    s.rule("QRadioButton::indicator:checked",
           {"background-color: " + c(k.primary), "border-color: " + c(k.primary)});
    s.rule("QRadioButton::indicator:hover", {"border-color: " + c(k.primary)});
    s.rule("QRadioButton::indicator:disabled",
           {"background-color: " + c(k.bg_hover), "border-color: " + c(k.border)});
    s.rule("QRadioButton::indicator:checked:disabled",
           {"background-color: " + c(k.border_hover), "border-color: " + c(k.border_hover)});

    // Scroll bars
    s.rule("QScrollBar:vertical",
           {"background-color: " + c(k.bg_hover), "width: 10px", "border-radius: 5px"});
    s.rule("QScrollBar::handle:vertical",
           {"background-color: " + c(k.border_hover), "border-radius: 5px", "min-height: 30px"});
    s.rule("QScrollBar::handle:vertical:hover", {"background-color: " + c(k.text_disabled)});
    s.rule("QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical", {"height: 0px"});
    s.rule("QScrollBar:horizontal",
           {"background-color: " + c(k.bg_hover), "height: 10px", "border-radius: 5px"});
    s.rule("QScrollBar::handle:horizontal",
           {"background-color: " + c(k.border_hover), "border-radius: 5px", "min-width: 30px"});
    s.rule("QScrollBar::handle:horizontal:hover", {"background-color: " + c(k.text_disabled)});
    s.rule("QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal", {"width: 0px"});

    // Scroll area
    s.rule("QScrollArea", {"border: none", "background-color: transparent"});
    s.rule("QScrollArea > QWidget > QWidget", {"background-color: transparent"});

    // Menus
    s.rule("QMenu", {"background-color: " + c(k.bg_card), "border: 1px solid " + c(k.border),
                     "border-radius: 6px", "padding: 4px"});
    s.rule("QMenu::item", {"padding: 8px 24px", "border-radius: 4px"});
    s.rule("QMenu::item:selected",
           {"background-color: " + c(k.primary_light), "color: " + c(k.text_white)});
    // An item that cannot act now is greyed, and the pointer over it does not light it up.
    s.rule("QMenu::item:disabled", {"color: " + c(k.text_disabled)});
    s.rule("QMenu::item:disabled:selected",
           {"background-color: transparent", "color: " + c(k.text_disabled)});

    // Dialogs
    s.rule("QDialog", {"background-color: " + c(k.bg_main)});
    s.rule("QMessageBox", {"background-color: " + c(k.bg_card)});
    // A message's text sets its own height: with the labels' general minimum the box measures
    // a text of two lines as one and cuts the second.
    s.rule("QMessageBox QLabel", {"min-height: 0px"});

    // Cards and tool tips
    s.rule("QFrame#Card", {"background-color: " + c(k.bg_card), "border: 1px solid " + c(k.border),
                           "border-radius: 12px"});
    s.rule("QToolTip", {"background-color: " + c(k.text_primary), "color: " + c(k.text_white),
                        "border: none", "border-radius: 4px", "padding: 6px 10px"});

    // A disabled spin box is greyed like the lists beside it.
    s.rule("QSpinBox:disabled, QLineEdit:disabled",
           {"background-color: " + c(k.bg_hover), "color: " + c(k.text_disabled)});

    // A setting changed from the opening choice, and the line by Start that lists them.
    s.rule("QLabel[changed=\"true\"], QCheckBox[changed=\"true\"]",
           {"color: " + c(k.primary), "font-weight: bold"});
    s.rule("QLabel#lbl_applied", {"color: " + c(k.text_secondary), "font-size: 12px"});
    // Greyed wins over the mark: a changed setting that does nothing now looks disabled.
    s.rule("QLabel:disabled, QCheckBox:disabled, QRadioButton:disabled",
           {"color: " + c(k.text_disabled), "font-weight: normal"});

    // Output folder box
    s.rule("#outputPathInput",
           {"border: 2px solid " + c(k.border), "border-radius: 8px", "padding: 8px 12px",
            "background-color: " + c(k.bg_main), "font-size: 13px", "min-height: 20px"});
    s.rule("#outputPathInput:hover", {"border-color: " + c(k.primary)});
    s.rule("#outputPathInput:focus",
           {"border-color: " + c(k.primary), "background-color: #ffffff"});

    return s.text();
}
