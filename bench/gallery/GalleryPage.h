#pragma once

// A page of the gallery: a titled column of sections, each a grid of
// widgets with a caption under each.

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QGridLayout;
class QVBoxLayout;

class GalleryPage : public QWidget
{
public:
    explicit GalleryPage(const QString &title, const QString &background = QStringLiteral("#F5F7FB"));

    // Starts a new section; cells are then added row by row.
    void section(const QString &title, const QString &background = QString());
    void add(int row, int column, QWidget *widget, const QString &caption = QString());
    void addRowLabel(int row, const QString &text);
    QWidget *sectionHost() const { return m_host; }
    // Runs after the page is shown (hover and press states survive the
    // enter/leave events of showing).
    void later(std::function<void()> step) { m_later.push_back(std::move(step)); }
    bool save(const QString &path);

private:
    QVBoxLayout *m_column = nullptr;
    QGridLayout *m_grid = nullptr;
    QWidget *m_host = nullptr;
    bool m_dark = false;
    std::vector<std::function<void()>> m_later;
};
