#pragma once

#include <QString>
#include <QWidget>

class QPlainTextEdit;
class QToolButton;

// The window's log: the same lines as the console, newest at the bottom, ERROR lines in the
// theme's error colour. Collapsible to its title bar; keeps at most MAX_LINES lines.
class LogPane : public QWidget {
    Q_OBJECT
public:
    static constexpr int MAX_LINES = 2000;

    explicit LogPane(QWidget* parent = nullptr);

    // One console line, "[LEVEL] HH:mm:ss - message".
    void append_line(const QString& level, const QString& line);
    void set_expanded(bool expanded);
    bool is_expanded() const;

    QPlainTextEdit* text() const { return text_; }
    QToolButton* toggle() const { return toggle_; }

private:
    QToolButton* toggle_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
};
