/*
 * Loads one gamma ramp into the CRTCs that have a mode and an output, or gives a text saying why
 * it could not. The work runs in two passes: the first reads the present ramp of each target, the
 * second writes, so a CRTC whose ramp cannot be read stops the call before any change. The saved
 * ramps serve twice: their length is the size the new ramp is resampled to, and their entries are
 * written back when a later CRTC refuses.
 */
#include "gammaramp.h"
#include "gammaramp_p.h"

#include "x11/applicationdisplay.h"
#include "x11/xcbreply.h"

#include <xcb/randr.h>

#include <cstring>

namespace platform {

GammaRampBackend::~GammaRampBackend() = default;

GammaRamp resampleGammaRamp(const GammaRamp &ramp, int size)
{
    GammaRamp out;
    if (!ramp.isValid() || size < 2)
        return out;
    // The formula below would give the same entries here, since every j would map to i = j with
    // rest 0.
    if (ramp.red.size() == size)
        return ramp;
    const int last = ramp.red.size() - 1;
    auto resample = [&](const QVector<quint16> &in) {
        QVector<quint16> v(size);
        for (int j = 0; j < size; ++j) {
            // Position of entry j in the source table, in 1/(size-1) steps.
            const qint64 scaled = qint64(j) * last;
            const int i = int(scaled / (size - 1));
            const qint64 rest = scaled % (size - 1);
            // At the last j, i is already last, so i + 1 would lie past the end; the clamped entry
            // then has weight 0 because rest is 0.
            const int next = qMin(i + 1, last);
            // From the 3 entries 0, 100, 400 to 5 entries: j = 3 gives scaled 6, i 1 and rest 2,
            // so the value is (100 * 2 + 400 * 2) / 4 = 250. The division rounds down.
            const qint64 value = (qint64(in.at(i)) * (size - 1 - rest) + qint64(in.at(next)) * rest) / (size - 1);
            v[j] = quint16(value);
        }
        return v;
    };
    out.red = resample(ramp.red);
    out.green = resample(ramp.green);
    out.blue = resample(ramp.blue);
    return out;
}

namespace {

struct CrtcRamp
{
    xcb_randr_crtc_t crtc = 0;
    // Read before the first write, so it is both the ramp to go back to and the measure of this
    // CRTC's table size.
    GammaRamp previous;
};

class X11GammaRamps final : public GammaRampBackend
{
public:
    bool apply(const GammaRamp &ramp, QString *error) override
    {
        QString reason;
        const bool ok = applyTo(ramp, &reason);
        // The caller's string is touched only on failure and may be null; applyTo needs a real
        // one, hence the local reason.
        if (!ok && error)
            *error = reason;
        return ok;
    }

private:
    static bool applyTo(const GammaRamp &ramp, QString *reason)
    {
        if (!ramp.isValid()) {
            *reason = QStringLiteral("the ramp is not valid");
            return false;
        }
        const x11::ApplicationDisplay display = x11::applicationDisplay();
        if (!display) {
            *reason = QStringLiteral("no X11 display");
            return false;
        }
        xcb_connection_t *c = display.connection;
        const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_randr_id);
        if (!ext || !ext->present) {
            *reason = QStringLiteral("the X server has no RandR extension");
            return false;
        }
        const auto version = x11::reply(xcb_randr_query_version_reply, c, xcb_randr_query_version(c, 1, 2));
        // A version query without an answer is refused with the same reason as a 1.x server below
        // 1.2.
        if (!version || (version->major_version == 1 && version->minor_version < 2)) {
            *reason = QStringLiteral("the X server's RandR is older than 1.2");
            return false;
        }
        const auto resources = x11::reply(xcb_randr_get_screen_resources_current_reply, c,
                                          xcb_randr_get_screen_resources_current(c, display.root));
        if (!resources) {
            *reason = QStringLiteral("the X server gave no screen resources");
            return false;
        }
        const xcb_randr_crtc_t *crtcs = xcb_randr_get_screen_resources_current_crtcs(resources.get());
        const int crtcCount = xcb_randr_get_screen_resources_current_crtcs_length(resources.get());

        // Every active CRTC and its current ramp first, so that nothing is
        // changed unless every one can take the new ramp.
        QVector<CrtcRamp> targets;
        for (int i = 0; i < crtcCount; ++i) {
            const auto info = x11::reply(xcb_randr_get_crtc_info_reply, c,
                                         xcb_randr_get_crtc_info(c, crtcs[i], resources->config_timestamp));
            // An idle CRTC, or one that gives no information, is passed over and does not fail the
            // call.
            if (!info || info->mode == XCB_NONE || xcb_randr_get_crtc_info_outputs_length(info.get()) == 0)
                continue;
            CrtcRamp target;
            target.crtc = crtcs[i];
            if (!readRamp(c, crtcs[i], &target.previous)) {
                *reason = QStringLiteral("display %1 has no gamma ramp").arg(crtcs[i]);
                return false;
            }
            targets.append(target);
        }
        if (targets.isEmpty()) {
            *reason = QStringLiteral("no display is active");
            return false;
        }
        for (int i = 0; i < targets.size(); ++i) {
            if (writeRamp(c, targets.at(i).crtc, resampleGammaRamp(ramp, targets.at(i).previous.red.size())))
                continue;
            *reason = QStringLiteral("display %1 refused the gamma ramp").arg(targets.at(i).crtc);
            // Only the CRTCs before i took the new ramp: with a refusal at i = 2, those at 0 and 1
            // get their saved ramps again.
            for (int k = 0; k < i; ++k)
                writeRamp(c, targets.at(k).crtc, targets.at(k).previous);
            return false;
        }
        return true;
    }

    // Size and ramp come from two requests, so a ramp whose length differs from the announced size
    // is refused. Sizes below 2 are turned away because resampling needs two entries.
    static bool readRamp(xcb_connection_t *c, xcb_randr_crtc_t crtc, GammaRamp *ramp)
    {
        const auto size =
            x11::reply(xcb_randr_get_crtc_gamma_size_reply, c, xcb_randr_get_crtc_gamma_size(c, crtc));
        if (!size || size->size < 2)
            return false;
        const auto gamma = x11::reply(xcb_randr_get_crtc_gamma_reply, c, xcb_randr_get_crtc_gamma(c, crtc));
        if (!gamma || gamma->size != size->size)
            return false;
        // The channel arrays lie inside the reply's memory, so the entries are copied into vectors
        // that outlive it.
        auto copy = [](const uint16_t *data, int n) {
            QVector<quint16> v(n);
            std::memcpy(v.data(), data, size_t(n) * sizeof(quint16));
            return v;
        };
        ramp->red = copy(xcb_randr_get_crtc_gamma_red(gamma.get()), gamma->size);
        ramp->green = copy(xcb_randr_get_crtc_gamma_green(gamma.get()), gamma->size);
        ramp->blue = copy(xcb_randr_get_crtc_gamma_blue(gamma.get()), gamma->size);
        return ramp->isValid();
    }

    // The request carries one size for all three channels, taken from red; the validity test keeps
    // xcb from reading past the end of a shorter green or blue table.
    static bool writeRamp(xcb_connection_t *c, xcb_randr_crtc_t crtc, const GammaRamp &ramp)
    {
        if (!ramp.isValid())
            return false;
        return x11::succeeded(c, xcb_randr_set_crtc_gamma_checked(c, crtc, uint16_t(ramp.red.size()),
                                                                  ramp.red.constData(), ramp.green.constData(),
                                                                  ramp.blue.constData()));
    }
};

GammaRampBackend *g_backend = nullptr;

} // namespace

GammaRampBackend &gammaRamps()
{
    static X11GammaRamps real;
    // Chosen anew on each call, so a reference obtained earlier still names the backend of that
    // time.
    return g_backend ? *g_backend : real;
}

void setGammaRampBackend(GammaRampBackend *backend)
{
    g_backend = backend;
}

} // namespace platform
