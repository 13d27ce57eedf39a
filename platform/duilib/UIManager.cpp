/*
 * Keeps the state of one window's control tree and, behind a single lock, the skin source that the
 * managers of the process share. Pictures are loaded through that source for the current DPI,
 * cached per manager and dropped when the DPI changes. Layout requests collapse into one queued
 * pass over the root. Notifiers, filters and the root are held as plain pointers, so notifiers and
 * filters have to be removed, and a control has to pass through ReapObjects, before they are
 * destroyed.
 */
#include "UIManager.h"

#include "UIContainer.h"
#include "UILogging.h"
#include "UIWindow.h"
#include "UIZipArchive.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>

#include <cmath>

namespace DuiLib {

namespace {

// The lock guards the three fields below it. LoadResourceFile goes by whether zip is open and does
// not look at type.
struct ResourceSource
{
    QMutex lock;
    UILIB_RESOURCETYPE type = UILIB_FILE;
    QString path;
    CZipArchive zip;
};

ResourceSource &source()
{
    static ResourceSource s;
    return s;
}

// The skin's font face is not on every system; these faces draw the same
// Chinese texts with similar metrics.
void registerFontSubstitutes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QFont::insertSubstitutions(QStringLiteral("微软雅黑"),
                               {QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC"),
                                QStringLiteral("Source Han Sans SC"), QStringLiteral("WenQuanYi Micro Hei"),
                                QStringLiteral("Noto Sans")});
}

// "name.png" at `percent` becomes "name@150.png".
QString scaledName(const QString &name, int percent)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = QLatin1Char('@') + QString::number(percent);
    if (dot < 0)
        return name + suffix;
    return name.left(dot) + suffix + name.mid(dot);
}

} // namespace

CPaintManagerUI::CPaintManagerUI(CWindowWnd *window)
    : m_window(window)
{
    registerFontSubstitutes();
}

CPaintManagerUI::~CPaintManagerUI()
{
    // The manager owns both kinds: the cached pictures are bare pointers, and the timers were made
    // without a parent.
    qDeleteAll(m_images);
    m_images.clear();
    qDeleteAll(m_timers);
    m_timers.clear();
}

// ---- the process's skin source ---------------------------------------------

void CPaintManagerUI::SetResourceType(UILIB_RESOURCETYPE type)
{
    QMutexLocker locker(&source().lock);
    source().type = type;
}

UILIB_RESOURCETYPE CPaintManagerUI::GetResourceType()
{
    QMutexLocker locker(&source().lock);
    return source().type;
}

void CPaintManagerUI::SetResourcePath(const QString &path)
{
    QMutexLocker locker(&source().lock);
    source().path = path;
}

QString CPaintManagerUI::GetResourcePath()
{
    QMutexLocker locker(&source().lock);
    return source().path;
}

bool CPaintManagerUI::SetResourceZip(const QByteArray &bytes)
{
    QMutexLocker locker(&source().lock);
    return source().zip.Open(bytes);
}

bool CPaintManagerUI::HasResourceZip()
{
    QMutexLocker locker(&source().lock);
    return source().zip.IsOpen();
}

QByteArray CPaintManagerUI::LoadResourceFile(const QString &name)
{
    if (name.isEmpty())
        return QByteArray();
    QMutexLocker locker(&source().lock);
    // An open archive is the sole source: a name it lacks is not looked up in the folder. The
    // fields are read directly because QMutex is not recursive here, and calling HasResourceZip
    // would deadlock.
    if (source().zip.IsOpen())
        return source().zip.Read(name);
    if (source().path.isEmpty())
        return QByteArray();
    // Only files inside the resource folder are read.
    const QString base = QFileInfo(source().path).absoluteFilePath();
    QString relative = name;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // cleanPath folds ".." first, and the slash after the base tells sibling folders apart: with
    // base "/app/skin", "..\skin2\a.png" becomes "/app/skin2/a.png" and is refused although it
    // begins with "/app/skin".
    const QString full = QDir::cleanPath(base + QLatin1Char('/') + relative);
    if (!full.startsWith(QDir::cleanPath(base) + QLatin1Char('/')))
        return QByteArray();
    QFile file(full);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void CPaintManagerUI::ResetResources()
{
    QMutexLocker locker(&source().lock);
    source().type = UILIB_FILE;
    source().path.clear();
    source().zip.Close();
}

int CPaintManagerUI::MessageLoop()
{
    return QApplication::exec();
}

void CPaintManagerUI::PostQuitMessage(int code)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // Queued to the application object, so exit runs on that object's thread. A call made before
    // the loop starts waits in the queue, whereas a direct exit would have no effect then.
    QMetaObject::invokeMethod(
        app, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}

// ---- the window ---------------------------------------------------------------

bool CPaintManagerUI::AttachDialog(CControlUI *root)
{
    if (!root)
        return false;
    m_root = root;
    root->SetManager(this, nullptr, true);
    NeedUpdate();
    return true;
}

CControlUI *CPaintManagerUI::FindControl(const QString &name) const
{
    if (!m_root || name.isEmpty())
        return nullptr;
    if (m_root->GetName().compare(name, Qt::CaseInsensitive) == 0)
        return m_root;
    if (auto *container = static_cast<CContainerUI *>(m_root->GetInterface(QStringLiteral("Container"))))
        return container->FindSubControl(name);
    return nullptr;
}

CControlUI *CPaintManagerUI::FindControl(const QPoint &point) const
{
    if (!m_root || !m_root->rect().contains(point))
        return nullptr;
    // The root is the answer when no mouse-enabled control is met on the way up, even if the root
    // itself has the mouse disabled.
    CControlUI *found = m_root;
    QWidget *w = m_root->childAt(point);
    // The deepest toolkit control at the point (an editor inside a rich
    // edit answers as its rich edit).
    while (w && w != m_root) {
        if (auto *c = qobject_cast<CControlUI *>(w)) {
            if (c->IsMouseEnabled()) {
                found = c;
                break;
            }
        }
        w = w->parentWidget();
    }
    return found;
}

QList<CControlUI *> CPaintManagerUI::FindControlsByClass(const QString &className) const
{
    QList<CControlUI *> result;
    if (!m_root)
        return result;
    if (m_root->GetClass().compare(className, Qt::CaseInsensitive) == 0)
        result.append(m_root);
    // findChildren leaves out the root, which is why it is tested on its own above.
    const auto all = m_root->findChildren<CControlUI *>();
    for (CControlUI *c : all) {
        if (c->GetClass().compare(className, Qt::CaseInsensitive) == 0)
            result.append(c);
    }
    return result;
}

// ---- fonts, defaults, styles -----------------------------------------------------

void CPaintManagerUI::AddFont(int id, const TFontInfo &info, bool isDefault)
{
    // An id added twice keeps the later font. The first font serves as the default until one
    // marked as default replaces it; with several marked, the last wins.
    m_fonts.insert(id, info);
    if (isDefault || m_defaultFont < 0)
        m_defaultFont = id;
}

// Null comes back when neither the id nor the default is present, as before the first AddFont. The
// pointer leads into m_fonts, so don't hold it while fonts are being added.
const TFontInfo *CPaintManagerUI::GetFontInfo(int id) const
{
    auto it = m_fonts.constFind(id);
    if (it == m_fonts.constEnd())
        it = m_fonts.constFind(m_defaultFont);
    return it == m_fonts.constEnd() ? nullptr : &it.value();
}

QFont CPaintManagerUI::GetFont(int id) const
{
    QFont font(QStringLiteral("微软雅黑"));
    int size = 12;
    if (const TFontInfo *info = GetFontInfo(id)) {
        if (!info->sFontName.isEmpty())
            font.setFamily(info->sFontName);
        size = info->iSize;
        font.setBold(info->bBold);
        font.setUnderline(info->bUnderline);
        font.setItalic(info->bItalic);
    }
    // The size is fixed at the time of the call, so a font fetched before a DPI change stays as it
    // was: 12 gives 18 at 144 DPI. Qt needs a pixel size above zero, hence the floor of 1.
    font.setPixelSize(qMax(1, Scale(size)));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void CPaintManagerUI::AddDefaultAttributeList(const QString &controlName, const QString &attributes)
{
    // Names are folded to lower case here and on lookup; a second list for a name replaces the
    // first.
    m_defaultAttributes.insert(controlName.toLower(), attributes);
}

QString CPaintManagerUI::GetDefaultAttributeList(const QString &controlName) const
{
    return m_defaultAttributes.value(controlName.toLower());
}

void CPaintManagerUI::AddStyle(const QString &name, const QString &attributes)
{
    m_styles.insert(name.toLower(), attributes);
}

QString CPaintManagerUI::GetStyle(const QString &name) const
{
    return m_styles.value(name.toLower());
}

// ---- DPI ---------------------------------------------------------------------------

void CPaintManagerUI::SetDPI(int dpi)
{
    if (dpi <= 0 || dpi == m_dpi)
        return;
    // Changed before the reset, so the layout that the reset requests already scales by the new
    // DPI.
    m_dpi = dpi;
    ResetDPIAssets();
}

int CPaintManagerUI::Scale(int value) const
{
    return m_dpi == 96 ? value : int(std::lround(value * (m_dpi / 96.0)));
}

QRect CPaintManagerUI::Scale(const QRect &rc) const
{
    if (m_dpi == 96)
        return rc;
    // Edges are scaled, not the width, so rectangles that touch still touch. At 144 DPI, left 1
    // and width 1 give edges 2 and 3, hence width 1; scaling the width alone would give 2 and
    // overlap a neighbour starting at 3.
    const int l = Scale(rc.left());
    const int t = Scale(rc.top());
    return QRect(l, t, Scale(rc.left() + rc.width()) - l, Scale(rc.top() + rc.height()) - t);
}

QMargins CPaintManagerUI::Scale(const QMargins &m) const
{
    return QMargins(Scale(m.left()), Scale(m.top()), Scale(m.right()), Scale(m.bottom()));
}

QSize CPaintManagerUI::Scale(const QSize &s) const
{
    return QSize(Scale(s.width()), Scale(s.height()));
}

void CPaintManagerUI::ResetDPIAssets()
{
    // Frees the pictures GetImage handed out, so a TImageInfo pointer must not be kept across a
    // DPI change.
    qDeleteAll(m_images);
    m_images.clear();
    if (m_root) {
        const auto all = m_root->findChildren<QWidget *>();
        for (QWidget *w : all)
            w->update();
    }
    NeedUpdate();
}

// ---- pictures ------------------------------------------------------------------------

const TImageInfo *CPaintManagerUI::GetImage(const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    const QString key = name.toLower();
    auto it = m_images.constFind(key);
    if (it != m_images.constEnd())
        return it.value();

    // The picture drawn for the nearest scale at or below the window's.
    const int percent = m_dpi * 100 / 96;
    static const int kScales[] = {200, 175, 150, 125};
    auto *info = new TImageInfo;
    // At 144 DPI percent is 150, so 150 is tried, then 125; at 96 DPI no entry fits and the plain
    // picture is used. A file that is missing or does not decode lets the search move on.
    for (int scale : kScales) {
        if (percent < scale)
            continue;
        const QByteArray bytes = LoadResourceFile(scaledName(name, scale));
        if (!bytes.isEmpty() && info->image.loadFromData(bytes)) {
            info->scale = scale / 100.0;
            break;
        }
    }
    if (info->image.isNull()) {
        const QByteArray bytes = LoadResourceFile(name);
        if (bytes.isEmpty() || !info->image.loadFromData(bytes)) {
            // A miss is not cached, so the next request searches the skin again.
            qCDebug(lcDuiLib, "no picture %s in the skin", qUtf8Printable(name));
            delete info;
            return nullptr;
        }
        info->scale = 1.0;
    }
    // Converted once at load, because Qt paints premultiplied ARGB faster than most formats.
    info->image = info->image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    m_images.insert(key, info);
    return info;
}

// ---- notifications, filters, timers, focus ----------------------------------------------

void CPaintManagerUI::AddNotifier(INotifyUI *notifier)
{
    if (notifier && !m_notifiers.contains(notifier))
        m_notifiers.append(notifier);
}

void CPaintManagerUI::RemoveNotifier(INotifyUI *notifier)
{
    m_notifiers.removeAll(notifier);
}

void CPaintManagerUI::SendNotify(CControlUI *control, const QString &type, WPARAM wParam, LPARAM lParam,
                                 bool async)
{
    TNotifyUI msg;
    msg.sType = type;
    msg.pSender = control;
    msg.wParam = wParam;
    msg.lParam = lParam;
    if (async) {
        // If the control is destroyed before delivery, the guarded pointer turns null and the
        // message is dropped instead of carrying a dead sender. An async message without a control
        // is dropped the same way.
        QPointer<CControlUI> sender(control);
        QMetaObject::invokeMethod(
            this,
            [this, msg, sender]() mutable {
                if (sender)
                    SendNotify(msg);
            },
            Qt::QueuedConnection);
        return;
    }
    SendNotify(msg);
}

void CPaintManagerUI::SendNotify(TNotifyUI &msg)
{
    // Runs over a copy, since a notifier may add or remove others. One removed during the round is
    // skipped by the check below, and one added waits for the next message.
    const auto notifiers = m_notifiers;
    for (INotifyUI *n : notifiers) {
        if (m_notifiers.contains(n))
            n->Notify(msg);
    }
}

void CPaintManagerUI::AddMessageFilter(IMessageFilterUI *filter)
{
    if (filter && !m_filters.contains(filter))
        m_filters.append(filter);
}

void CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI *filter)
{
    m_filters.removeAll(filter);
}

// Filters run in the order they were added; the first to set handled ends the run, and otherwise
// result is left untouched.
bool CPaintManagerUI::PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT &result)
{
    const auto filters = m_filters;
    for (IMessageFilterUI *f : filters) {
        bool handled = false;
        const LRESULT r = f->MessageHandler(uMsg, wParam, lParam, handled);
        if (handled) {
            result = r;
            return true;
        }
    }
    return false;
}

bool CPaintManagerUI::SetTimer(CControlUI *control, UINT timerId, UINT elapseMs)
{
    // A QTimer has to be started on the thread it lives on, so calls from other threads are
    // refused.
    if (!control || QThread::currentThread() != thread())
        return false;
    const auto key = qMakePair(control, timerId);
    QTimer *timer = m_timers.value(key);
    // There is one timer per control and id; setting it again restarts it with the new interval.
    if (!timer) {
        timer = new QTimer;
        QPointer<CControlUI> target(control);
        QObject::connect(timer, &QTimer::timeout, this, [target, timerId] {
            if (!target)
                return;
            TEventUI ev;
            ev.Type = UIEVENT_TIMER;
            ev.pSender = target;
            ev.wParam = timerId;
            target->DoEvent(ev);
        });
        m_timers.insert(key, timer);
    }
    timer->start(int(elapseMs));
    return true;
}

bool CPaintManagerUI::KillTimer(CControlUI *control, UINT timerId)
{
    QTimer *timer = m_timers.take(qMakePair(control, timerId));
    if (!timer)
        return false;
    timer->stop();
    delete timer;
    return true;
}

void CPaintManagerUI::KillTimers(CControlUI *control)
{
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (it.key().first == control) {
            delete it.value();
            it = m_timers.erase(it);
        } else {
            ++it;
        }
    }
}

bool CPaintManagerUI::HasTimer(CControlUI *control, UINT timerId) const
{
    QTimer *timer = m_timers.value(qMakePair(control, timerId));
    return timer && timer->isActive();
}

void CPaintManagerUI::SetFocus(CControlUI *control)
{
    // Recorded first, so code run by setFocus already sees it through GetFocus. Null clears the
    // record but leaves Qt's keyboard focus where it is.
    m_focus = control;
    if (control)
        control->setFocus(Qt::OtherFocusReason);
}

CControlUI *CPaintManagerUI::GetFocus() const
{
    return m_focus;
}

void CPaintManagerUI::NeedUpdate()
{
    // A burst of requests costs one layout: the first queues the call, and the flag holds the rest
    // back until it runs.
    if (m_updatePending || !m_root)
        return;
    m_updatePending = true;
    QMetaObject::invokeMethod(
        this, [this] { UpdateLayout(); }, Qt::QueuedConnection);
}

void CPaintManagerUI::UpdateLayout()
{
    // Cleared before the layout, so a NeedUpdate raised while controls are being placed queues
    // another pass rather than being lost.
    m_updatePending = false;
    if (m_root)
        m_root->SetPos(m_root->geometry());
}

void CPaintManagerUI::ReapObjects(CControlUI *control)
{
    // Timers are keyed by the control's address, so leftovers could be taken for those of a later
    // control at the same address.
    KillTimers(control);
    if (m_root == control)
        m_root = nullptr;
    if (m_focus == control)
        m_focus = nullptr;
}

LRESULT CPaintManagerUI::HitTest(const QPoint &globalPos) const
{
    // Without a window the answer is HTCLIENT, which leaves the press to the control.
    return m_window ? m_window->HitTest(globalPos) : HTCLIENT;
}

} // namespace DuiLib
