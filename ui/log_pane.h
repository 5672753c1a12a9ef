#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QToolButton;

// The window's log: the console's lines, newest at the bottom, ERROR lines in the theme's
// error colour. A line about one file names it; the pane can show one file's lines only.
// Collapsible to its title bar; keeps at most MAX_LINES lines.
class LogPane : public QWidget {
    Q_OBJECT
public:
    static constexpr int MAX_LINES = 2000;

    explicit LogPane(QWidget* parent = nullptr);

    // One line, "[LEVEL] HH:mm:ss - message"; file is the path of the file it is about.
    void append_line(const QString& level, const QString& line, const QString& file = {});
    void set_expanded(bool expanded);
    bool is_expanded() const;

    // The file whose lines the filter shows (the table's current row); "" for none.
    void set_current_file(const QString& path, const QString& name);
    // Only the current file's lines, or every line.
    void set_filtered(bool filtered);
    bool is_filtered() const;

    QPlainTextEdit* text() const { return text_; }
    QToolButton* toggle() const { return toggle_; }
    QToolButton* filter() const { return filter_; }

private:
    struct Entry {
        QString level;
        QString line;
        QString file;
    };
    bool shown(const Entry& entry) const;
    void write(const Entry& entry);
    void refill();

    QToolButton* toggle_ = nullptr;
    QToolButton* filter_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QList<Entry> entries_;
    QString current_file_;
    QString current_name_;
};
