#pragma once

// The box that shows an image captcha: a light blue rounded box, a spinning
// ring while the picture loads, the picture (stretched to the box, corners
// clipped to 10 px) once it arrives, or a short red text when the fetch
// failed. A press while not loading emits signalClicked (the dialog then
// asks for a fresh picture). It never touches the network.

#include <QPixmap>
#include <QString>
#include <QWidget>

class QRotateCtrlLw;

class QImageCodeWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QImageCodeWidget(QWidget *parent = nullptr);

    // On: spinner turning, box empty, text cleared. Off: spinner stopped
    // and hidden. Either way the picture is dropped.
    void setLoading(bool on);
    // Ends loading and shows the picture.
    void setImage(const QImage &image);
    // Ends loading and shows the text instead of a picture.
    void setErrorText(const QString &text);
    bool isLoading() const { return m_loading; }

    QPixmap pixmap() const { return m_pixmap; }
    QString errorText() const { return m_errorText; }
    QRotateCtrlLw *spinner() const { return m_spinner; }

signals:
    void signalClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QPixmap m_pixmap;
    int m_radius = 10;
    QRotateCtrlLw *m_spinner = nullptr;
    QString m_errorText;
    bool m_loading = false;
};
