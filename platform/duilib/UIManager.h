#pragma once

// CPaintManagerUI: the per-window half of the toolkit (the control tree, the
// skin's fonts, default attributes and styles, pictures, DPI, timers,
// notifications and message filters) and, as statics, the process's skin
// source (a folder or a zip archive held in memory) and its message loop.
//
// A manager belongs to one window and lives on the GUI thread. The static
// resource functions may be called from any thread.

#include "UIDefines.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QRect>
#include <QSize>

class QTimer;
class QWidget;

namespace DuiLib {

class CControlUI;
class CWindowWnd;

enum UILIB_RESOURCETYPE {
    UILIB_FILE = 1,        // files in the resource folder
    UILIB_ZIP = 2,         // a zip file in the resource folder
    UILIB_RESOURCE = 3,    // compiled-in resources
    UILIB_ZIPRESOURCE = 4, // a zip archive compiled into the program
};

struct TFontInfo
{
    QString sFontName;
    int iSize = 12; // pixels at 96 DPI
    bool bBold = false;
    bool bUnderline = false;
    bool bItalic = false;
};

struct TImageInfo
{
    QImage image;
    qreal scale = 1.0; // the picture's own scale (1.5 for "name@150.png")
};

struct TShadowInfo
{
    int size = 0;
    int sharpness = 0;
    int darkness = 0;
    QColor color = Qt::black;
};

class CPaintManagerUI : public QObject
{
    Q_OBJECT
public:
    explicit CPaintManagerUI(CWindowWnd *window = nullptr);
    ~CPaintManagerUI() override;

    // ---- the process's skin source --------------------------------------
    static void SetResourceType(UILIB_RESOURCETYPE type);
    static UILIB_RESOURCETYPE GetResourceType();
    static void SetResourcePath(const QString &path);
    static QString GetResourcePath();
    // Takes a copy of the archive; false (and no archive) when it is not a
    // readable zip. The password of the original interface is not supported.
    static bool SetResourceZip(const QByteArray &bytes);
    static bool HasResourceZip();
    // A skin file by name: from the archive when one is set, else from the
    // resource folder. Empty when neither has it.
    static QByteArray LoadResourceFile(const QString &name);
    // Forgets the archive, the folder and the type (tests).
    static void ResetResources();

    // Runs the GUI thread's event loop until the quit message; its code.
    static int MessageLoop();
    // Ends MessageLoop (and any modal loop running inside it) with `code`;
    // may be called from any thread.
    static void PostQuitMessage(int code);

    // ---- the window -------------------------------------------------------
    CWindowWnd *GetPaintWindow() const { return m_window; }
    bool AttachDialog(CControlUI *root);
    CControlUI *GetRoot() const { return m_root; }
    CControlUI *FindControl(const QString &name) const;
    // The visible, mouse-enabled control deepest under `point` (root
    // coordinates); null outside the root.
    CControlUI *FindControl(const QPoint &point) const;
    QList<CControlUI *> FindControlsByClass(const QString &className) const;

    // Window attributes of the skin (96-DPI pixels).
    void SetInitSize(const QSize &size) { m_initSize = size; }
    QSize GetInitSize() const { return m_initSize; }
    void SetCaptionRect(const QRect &rc) { m_captionRect = rc; }
    QRect GetCaptionRect() const { return m_captionRect; }
    void SetRoundCorner(const QSize &size) { m_roundCorner = size; }
    QSize GetRoundCorner() const { return m_roundCorner; }
    void SetWindowBkColor(const QColor &color) { m_windowBkColor = color; }
    QColor GetWindowBkColor() const { return m_windowBkColor; }
    TShadowInfo &Shadow() { return m_shadow; }
    const TShadowInfo &Shadow() const { return m_shadow; }
    void SetDefaultFontColor(const QColor &c) { m_defaultFontColor = c; }
    QColor GetDefaultFontColor() const { return m_defaultFontColor; }
    void SetDefaultDisabledColor(const QColor &c) { m_defaultDisabledColor = c; }
    QColor GetDefaultDisabledColor() const { return m_defaultDisabledColor; }
    void SetDefaultLinkFontColor(const QColor &c) { m_linkColor = c; }
    QColor GetDefaultLinkFontColor() const { return m_linkColor; }
    void SetDefaultLinkHoverFontColor(const QColor &c) { m_linkHoverColor = c; }
    QColor GetDefaultLinkHoverFontColor() const { return m_linkHoverColor; }

    // ---- fonts, defaults, styles ------------------------------------------
    void AddFont(int id, const TFontInfo &info, bool isDefault);
    bool HasFont(int id) const { return m_fonts.contains(id); }
    // The font at the window's DPI; the default font for an unknown id
    // (and for -1).
    QFont GetFont(int id) const;
    const TFontInfo *GetFontInfo(int id) const;
    void AddDefaultAttributeList(const QString &controlName, const QString &attributes);
    QString GetDefaultAttributeList(const QString &controlName) const;
    void AddStyle(const QString &name, const QString &attributes);
    QString GetStyle(const QString &name) const;

    // ---- DPI ----------------------------------------------------------------
    void SetDPI(int dpi);
    int GetDPI() const { return m_dpi; }
    qreal GetScale() const { return m_dpi / 96.0; }
    int Scale(int value) const;
    QRect Scale(const QRect &rc) const;
    QMargins Scale(const QMargins &m) const;
    QSize Scale(const QSize &s) const;
    // Drops the pictures loaded for the old DPI and lays the tree out again.
    void ResetDPIAssets();

    // ---- pictures -----------------------------------------------------------
    // The picture `name` for the window's DPI ("name@150.png" at 144 DPI
    // when the skin has it); null when the skin has no such picture.
    const TImageInfo *GetImage(const QString &name);

    // ---- notifications, filters, timers, focus --------------------------------
    void AddNotifier(INotifyUI *notifier);
    void RemoveNotifier(INotifyUI *notifier);
    void SendNotify(CControlUI *control, const QString &type, WPARAM wParam = 0, LPARAM lParam = 0,
                    bool async = false);
    void SendNotify(TNotifyUI &msg);
    void AddMessageFilter(IMessageFilterUI *filter);
    void RemoveMessageFilter(IMessageFilterUI *filter);
    // Runs the filters; true when one of them handled the message.
    bool PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT &result);

    bool SetTimer(CControlUI *control, UINT timerId, UINT elapseMs);
    bool KillTimer(CControlUI *control, UINT timerId);
    void KillTimers(CControlUI *control);
    bool HasTimer(CControlUI *control, UINT timerId) const;

    void SetFocus(CControlUI *control);
    CControlUI *GetFocus() const;

    // Lays the tree out again before the next paint.
    void NeedUpdate();
    void UpdateLayout();

    // Called by a control that is going away.
    void ReapObjects(CControlUI *control);

    // The answer to a press at `globalPos`: HTCAPTION starts a window drag
    // (and swallows the press), anything else lets the control have it.
    LRESULT HitTest(const QPoint &globalPos) const;

private:
    CWindowWnd *m_window = nullptr;
    CControlUI *m_root = nullptr;
    QSize m_initSize;
    QRect m_captionRect;
    QSize m_roundCorner;
    QColor m_windowBkColor;
    TShadowInfo m_shadow;
    QColor m_defaultFontColor = QColor(0xFF000000u);
    QColor m_defaultDisabledColor = QColor(0xFFA7A6AAu);
    QColor m_linkColor = QColor(0xFF0000FFu);
    QColor m_linkHoverColor = QColor(0xFFD3215Fu);
    QMap<int, TFontInfo> m_fonts;
    int m_defaultFont = -1;
    QHash<QString, QString> m_defaultAttributes;
    QHash<QString, QString> m_styles;
    int m_dpi = 96;
    QHash<QString, TImageInfo *> m_images;
    QList<INotifyUI *> m_notifiers;
    QList<IMessageFilterUI *> m_filters;
    QHash<QPair<CControlUI *, UINT>, QTimer *> m_timers;
    QPointer<CControlUI> m_focus;
    bool m_updatePending = false;
};

} // namespace DuiLib
