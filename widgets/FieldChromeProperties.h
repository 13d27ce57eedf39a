#pragma once

// The properties the Kx fields (QLineEditKx, QTextEditKx, QComboBoxKx) share,
// over the Qt field class they extend: focus glow, corner radius, border and
// background colours, leading and trailing icons, their sizes, the leading
// icon's opacity and the trailing icon's auto-hide, all kept in the field's
// FieldChrome. A change of a painted value asks the field to repaint
// (chromeRepaint), a change of an icon or its size to lay itself out again
// (chromeRelayout); the leading icon's opacity repaints the widget.

#include "widgets/FieldChrome.h"

#include <QColor>
#include <QIcon>

// The Q_PROPERTY lines of the shared properties, for the field classes' own
// class bodies (moc expands the macro there).
#define NORVO_FIELD_CHROME_PROPERTIES                                                                             \
    Q_PROPERTY(int glowSpread READ glowSpread WRITE setGlowSpread)                                                \
    Q_PROPERTY(bool glowEnabled READ glowEnabled WRITE setGlowEnabled)                                            \
    Q_PROPERTY(QColor glowColor READ glowColor WRITE setGlowColor)                                                \
    Q_PROPERTY(int cornerRadius READ cornerRadius WRITE setCornerRadius)                                          \
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)                                          \
    Q_PROPERTY(QColor focusBorderColor READ focusBorderColor WRITE setFocusBorderColor)                           \
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)                              \
    Q_PROPERTY(QColor hoverBackgroundColor READ hoverBackgroundColor WRITE setHoverBackgroundColor)               \
    Q_PROPERTY(QIcon leadingIcon READ leadingIcon WRITE setLeadingIcon)                                           \
    Q_PROPERTY(QIcon trailingIcon READ trailingIcon WRITE setTrailingIcon)                                        \
    Q_PROPERTY(int leadingIconSize READ leadingIconSize WRITE setLeadingIconSize)                                 \
    Q_PROPERTY(int trailingIconSize READ trailingIconSize WRITE setTrailingIconSize)                              \
    Q_PROPERTY(double leadingIconOpacity READ leadingIconOpacity WRITE setLeadingIconOpacity)                     \
    Q_PROPERTY(bool trailingIconAutoHide READ trailingIconAutoHide WRITE setTrailingIconAutoHide)

template<class Field>
class FieldChromeProperties : public Field
{
public:
    explicit FieldChromeProperties(QWidget *parent)
        : Field(parent)
        , m_chrome(this)
    {}

    int glowSpread() const { return m_chrome.glowSpread(); }
    void setGlowSpread(int spread) { repaintIf(m_chrome.setGlowSpread(spread)); }
    bool glowEnabled() const { return m_chrome.glowEnabled(); }
    void setGlowEnabled(bool on) { repaintIf(m_chrome.setGlowEnabled(on)); }
    QColor glowColor() const { return m_chrome.glowColor(); }
    void setGlowColor(const QColor &color) { repaintIf(m_chrome.setGlowColor(color)); }
    int cornerRadius() const { return m_chrome.cornerRadius(); }
    void setCornerRadius(int radius) { repaintIf(m_chrome.setCornerRadius(radius)); }
    QColor borderColor() const { return m_chrome.borderColor(); }
    void setBorderColor(const QColor &color) { repaintIf(m_chrome.setBorderColor(color)); }
    QColor focusBorderColor() const { return m_chrome.focusBorderColor(); }
    void setFocusBorderColor(const QColor &color) { repaintIf(m_chrome.setFocusBorderColor(color)); }
    QColor backgroundColor() const { return m_chrome.backgroundColor(); }
    void setBackgroundColor(const QColor &color) { repaintIf(m_chrome.setBackgroundColor(color)); }
    QColor hoverBackgroundColor() const { return m_chrome.hoverBackgroundColor(); }
    void setHoverBackgroundColor(const QColor &color) { repaintIf(m_chrome.setHoverBackgroundColor(color)); }
    QIcon leadingIcon() const { return m_chrome.leadingIcon(); }
    void setLeadingIcon(const QIcon &icon)
    {
        m_chrome.setLeadingIcon(icon);
        chromeRelayout();
    }
    QIcon trailingIcon() const { return m_chrome.trailingIcon(); }
    void setTrailingIcon(const QIcon &icon)
    {
        m_chrome.setTrailingIcon(icon);
        chromeRelayout();
    }
    int leadingIconSize() const { return m_chrome.leadingIconSize(); }
    void setLeadingIconSize(int size) { relayoutIf(m_chrome.setLeadingIconSize(size)); }
    int trailingIconSize() const { return m_chrome.trailingIconSize(); }
    void setTrailingIconSize(int size) { relayoutIf(m_chrome.setTrailingIconSize(size)); }
    double leadingIconOpacity() const { return m_chrome.leadingIconOpacity(); }
    void setLeadingIconOpacity(double opacity)
    {
        if (m_chrome.setLeadingIconOpacity(opacity))
            this->update();
    }
    bool trailingIconAutoHide() const { return m_chrome.trailingIconAutoHide(); }
    void setTrailingIconAutoHide(bool on) { relayoutIf(m_chrome.setTrailingIconAutoHide(on)); }

protected:
    // What the field does after a painted value changed; a repaint unless
    // it paints its frame elsewhere.
    virtual void chromeRepaint() { this->update(); }
    // What the field does after an icon or an icon's size changed.
    virtual void chromeRelayout() = 0;

    FieldChrome m_chrome;

private:
    void repaintIf(bool changed)
    {
        if (changed)
            chromeRepaint();
    }
    void relayoutIf(bool changed)
    {
        if (changed)
            chromeRelayout();
    }
};
