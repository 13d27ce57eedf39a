#include "QTabButton.h"

#include "widgets/QStyleImageButton.h"
#include "widgets/SvgTint.h"

#include <QGuiApplication>

QTabButton::QTabButton(const QString &iconPath, const QString &text, QWidget *parent)
    : QPushButtonLw(parent)
{
    setCheckable(true);
    setFixedSize(180, 40);
    QStyleImageButton *s = imageStyle();
    s->badgeShown = false;
    s->badgeCount = -1;
    setText(text);
    s->cornerRadius = 8;
    // The application font the program set at start-up, at 13 px.
    QFont f = QGuiApplication::font();
    f.setPixelSize(13);
    f.setWeight(63);
    setFont(f);
    setFocusPolicy(Qt::NoFocus);

    // Every tab builds its sheet from fresh sources (the bar is built once,
    // and the icons may have been replaced since the caches were filled).
    clearSvgCaches();
    const SvgStateSheet sheet = buildSvgStateSheet(
        iconPath, {QColor("#FFFFFF"), QColor("#FFFFFF"), QColor("#FFFFFF"), QColor("#FFFFFF"), QColor("#4A6CF7")});
    setImageData(sheet.svg.toUtf8(), QSize(16, 16), 5, 12);

    setBackgroundColors(QColor("#00ffffff"), QColor("#33ffffff"), QColor("#ffffffff"), QColor("#00ffffff"),
                        QColor("#ffffffff"));
    const char *textColors[5] = {"#ffffff", "#ffffff", "#4A6CF7", "#ffffff", "#4A6CF7"};
    for (int i = 0; i < 5; ++i)
        s->setTextColor(i, QColor(QString::fromLatin1(textColors[i])));
    s->insets = QMargins(12, 0, 0, 0);
    repolish();
}
