/*
 * Builds controls from skin XML. Create loads and parses the file, ReadWindowElement passes window
 * attributes, fonts, defaults and styles to the manager and sends the remaining elements to Parse,
 * and Parse makes one control, fills it and calls itself for the children. The callback and the
 * list of unknown classes are members that Create resets, so the whole recursion shares them.
 * Elements take effect as they are read, so a Default element reaches only the controls that come
 * after it.
 */
#include "UIDlgBuilder.h"

#include "UIButton.h"
#include "UICheckBox.h"
#include "UICombo.h"
#include "UIContainer.h"
#include "UIHorizontalLayout.h"
#include "UILabel.h"
#include "UIListLabelElement.h"
#include "UILogging.h"
#include "UIManager.h"
#include "UIOption.h"
#include "UIProgress.h"
#include "UIRender.h"
#include "UIRichEdit.h"
#include "UITabLayout.h"
#include "UIText.h"
#include "UIVerticalLayout.h"

#include <pugixml.hpp>

namespace DuiLib {

namespace {

// Include chains deeper than this are taken as a loop.
constexpr int kMaxDepth = 16;

// A missing attribute gives an empty string, since pugixml answers with a null attribute whose
// value is "".
QString attr(const pugi::xml_node &node, const char *name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

// Case does not matter, but only the word itself counts: "TRUE" is true, while "1", "yes" and a
// missing attribute are false.
bool isTrue(const pugi::xml_node &node, const char *name)
{
    return qstricmp(node.attribute(name).value(), "true") == 0;
}

} // namespace

// Matches without regard to case, so "Button" and "BUTTON" give the same class. The new control
// has no parent yet and belongs to the caller.
CControlUI *CDialogBuilder::CreateKnownControl(const QString &className)
{
    const QString c = className.toLower();
    if (c == QLatin1String("control"))
        return new CControlUI;
    if (c == QLatin1String("container"))
        return new CContainerUI;
    if (c == QLatin1String("verticallayout"))
        return new CVerticalLayoutUI;
    if (c == QLatin1String("horizontallayout"))
        return new CHorizontalLayoutUI;
    if (c == QLatin1String("tablayout"))
        return new CTabLayoutUI;
    if (c == QLatin1String("label"))
        return new CLabelUI;
    if (c == QLatin1String("text"))
        return new CTextUI;
    if (c == QLatin1String("button"))
        return new CButtonUI;
    if (c == QLatin1String("option"))
        return new COptionUI;
    if (c == QLatin1String("checkbox"))
        return new CCheckBoxUI;
    if (c == QLatin1String("combo"))
        return new CComboUI;
    if (c == QLatin1String("listlabelelement"))
        return new CListLabelElementUI;
    if (c == QLatin1String("progress"))
        return new CProgressUI;
    if (c == QLatin1String("richedit"))
        return new CRichEditUI;
    return nullptr;
}

CControlUI *CDialogBuilder::Create(const QString &skinFile, IDialogBuilderCallback *callback,
                                   CPaintManagerUI *manager, CControlUI *parent)
{
    // Clears what an earlier build left behind, so one builder can read several skins in turn.
    m_callback = callback;
    m_unknown.clear();
    m_error.clear();
    const QByteArray bytes = CPaintManagerUI::LoadResourceFile(skinFile);
    // An empty file is reported in the same way as a missing one.
    if (bytes.isEmpty()) {
        m_error = QStringLiteral("skin file %1 not found").arg(skinFile);
        qCWarning(lcDuiLib, "%s", qUtf8Printable(m_error));
        return nullptr;
    }
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.constData(), size_t(bytes.size()));
    if (!parsed) {
        m_error = QStringLiteral("skin file %1: %2").arg(skinFile, QString::fromUtf8(parsed.description()));
        qCWarning(lcDuiLib, "%s", qUtf8Printable(m_error));
        return nullptr;
    }
    // Stays null when the root holds no control; Create then returns null while LastError stays
    // empty, as the file itself was readable.
    CControlUI *first = nullptr;
    ReadWindowElement(doc.document_element(), manager, parent, &first, 0);
    return first;
}

bool CDialogBuilder::ReadWindowElement(const pugi::xml_node &element, CPaintManagerUI *manager, CControlUI *parent,
                                       CControlUI **firstControl, int depth)
{
    // Both nested containers and includes add to the depth, which starts at 0. A file that
    // includes itself is therefore read down to depth 16 and refused at 17.
    if (depth > kMaxDepth)
        return false;
    // Only a root named Window sets window attributes. An included file with such a root overrides
    // values set before it, because its root is read after the including one; with another root
    // name it leaves them alone.
    if (manager && qstricmp(element.name(), "Window") == 0) {
        for (const pugi::xml_attribute &a : element.attributes()) {
            // Names are compared in lower case and unknown ones are ignored. A number that does
            // not parse becomes 0 through toInt.
            const QString name = QString::fromUtf8(a.name()).toLower();
            const QString value = QString::fromUtf8(a.value());
            if (name == QLatin1String("size"))
                manager->SetInitSize(CRenderEngine::ParseSize(value));
            else if (name == QLatin1String("caption"))
                manager->SetCaptionRect(CRenderEngine::ParseRect(value));
            else if (name == QLatin1String("roundcorner"))
                manager->SetRoundCorner(CRenderEngine::ParseSize(value));
            else if (name == QLatin1String("bkcolor"))
                manager->SetWindowBkColor(CRenderEngine::ParseColor(value));
            else if (name == QLatin1String("shadowsize"))
                manager->Shadow().size = value.toInt();
            else if (name == QLatin1String("shadowsharpness"))
                manager->Shadow().sharpness = value.toInt();
            else if (name == QLatin1String("shadowdarkness"))
                manager->Shadow().darkness = value.toInt();
            else if (name == QLatin1String("shadowcolor"))
                manager->Shadow().color = CRenderEngine::ParseColor(value);
            else if (name == QLatin1String("defaultfontcolor"))
                manager->SetDefaultFontColor(CRenderEngine::ParseColor(value));
            else if (name == QLatin1String("disabledfontcolor"))
                manager->SetDefaultDisabledColor(CRenderEngine::ParseColor(value));
            else if (name == QLatin1String("linkfontcolor"))
                manager->SetDefaultLinkFontColor(CRenderEngine::ParseColor(value));
            else if (name == QLatin1String("linkhoverfontcolor"))
                manager->SetDefaultLinkHoverFontColor(CRenderEngine::ParseColor(value));
        }
    }
    for (const pugi::xml_node &child : element.children()) {
        if (child.type() != pugi::node_element)
            continue;
        const char *tag = child.name();
        if (qstricmp(tag, "Include") == 0) {
            const QString file = attr(child, "source");
            const QByteArray bytes = CPaintManagerUI::LoadResourceFile(file);
            // Nodes are only handles into their document, so this one has to live until the
            // recursive call below has returned.
            pugi::xml_document included;
            // A bad include costs only its own elements; the rest of the skin is still built.
            if (bytes.isEmpty() || !included.load_buffer(bytes.constData(), size_t(bytes.size()))) {
                qCWarning(lcDuiLib, "included skin file %s missing or broken", qUtf8Printable(file));
                continue;
            }
            // Passing on the same firstControl lets a control from an included file become the
            // root that Create returns.
            ReadWindowElement(included.document_element(), manager, parent, firstControl, depth + 1);
        } else if (qstricmp(tag, "Font") == 0) {
            // The manager is where fonts, defaults and styles are kept, so without one they are
            // skipped.
            if (!manager)
                continue;
            TFontInfo info;
            info.sFontName = attr(child, "name");
            // A font without a size gets 12, and one without an id is added as -1.
            info.iSize = child.attribute("size").as_int(12);
            info.bBold = isTrue(child, "bold");
            info.bUnderline = isTrue(child, "underline");
            info.bItalic = isTrue(child, "italic");
            manager->AddFont(child.attribute("id").as_int(-1), info, isTrue(child, "default"));
        } else if (qstricmp(tag, "Default") == 0) {
            if (manager)
                manager->AddDefaultAttributeList(attr(child, "name"), attr(child, "value"));
        } else if (qstricmp(tag, "Style") == 0) {
            if (manager)
                manager->AddStyle(attr(child, "name"), attr(child, "value"));
        } else if (qstricmp(tag, "Image") == 0) {
            // Pictures are loaded when first drawn.
        } else {
            CControlUI *control = Parse(child, parent, manager, depth);
            // The first control built wins: with A and B side by side under the root, Create
            // returns A.
            if (control && !*firstControl)
                *firstControl = control;
        }
    }
    return true;
}

CControlUI *CDialogBuilder::Parse(const pugi::xml_node &node, CControlUI *parent, CPaintManagerUI *manager,
                                  int depth)
{
    if (depth > kMaxDepth)
        return nullptr;
    const QString className = QString::fromUtf8(node.name());
    CControlUI *control = CreateKnownControl(className);
    // The callback is asked only after the built-in names, so it cannot replace a class such as
    // Button.
    if (!control && m_callback)
        control = m_callback->CreateControl(className);
    if (!control) {
        // The children of an unknown element are not read, so its whole subtree is left out. A
        // class used twice is listed twice.
        m_unknown.append(className);
        qCWarning(lcDuiLib, "skin control class %s is not known", qUtf8Printable(className));
        return nullptr;
    }
    // The manager first, so that style="..." finds the skin's styles.
    control->SetManager(manager, nullptr, false);
    if (manager) {
        // Defaults go in before the element's own attributes, so a value written on the element
        // overrides the default.
        const QString defaults = manager->GetDefaultAttributeList(className);
        if (!defaults.isEmpty())
            control->ApplyAttributeList(defaults);
    }
    for (const pugi::xml_attribute &a : node.attributes())
        control->SetAttribute(QString::fromUtf8(a.name()), QString::fromUtf8(a.value()));

    // A control that is not a container answers null here, and its child elements are ignored. The
    // cast from void is unchecked, so GetInterface must return a CContainerUI pointer for this
    // name.
    if (auto *container = static_cast<CContainerUI *>(control->GetInterface(QStringLiteral("Container")))) {
        for (const pugi::xml_node &child : node.children()) {
            if (child.type() != pugi::node_element)
                continue;
            if (qstricmp(child.name(), "Include") == 0) {
                // Included controls join the container through the parent argument, so nobody
                // needs the first one here.
                CControlUI *ignored = nullptr;
                pugi::xml_document included;
                const QByteArray bytes = CPaintManagerUI::LoadResourceFile(attr(child, "source"));
                if (!bytes.isEmpty() && included.load_buffer(bytes.constData(), size_t(bytes.size())))
                    ReadWindowElement(included.document_element(), manager, container, &ignored, depth + 1);
                continue;
            }
            // The result can be dropped because Parse adds the child to the container itself.
            Parse(child, container, manager, depth + 1);
        }
    }
    // The control joins its parent last, with its attributes set and its children in place. A
    // parent that is not a container does not receive it.
    if (parent) {
        if (auto *container = static_cast<CContainerUI *>(parent->GetInterface(QStringLiteral("Container"))))
            container->Add(control);
    }
    return control;
}

} // namespace DuiLib
