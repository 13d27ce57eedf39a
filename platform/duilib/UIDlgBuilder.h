#pragma once

// CDialogBuilder: builds a control tree from a skin file of the current
// skin source (CPaintManagerUI::LoadResourceFile).
//
// A skin file is XML. Its root element (Window, or any element for an
// included file) gives the window's attributes (size, caption, roundcorner,
// bkcolor, shadow..., defaultfontcolor, disabledfontcolor, linkfontcolor,
// linkhoverfontcolor) and holds, in any order:
// - Include source="file.xml": the elements of another skin file;
// - Font id name size bold underline italic default;
// - Default name value: attributes every control of class `name` starts with;
// - Style name value: an attribute list that a control takes with style="name";
// - controls, by class name (Control, Container, VerticalLayout,
//   HorizontalLayout, TabLayout, Label, Text, Button, Option, CheckBox,
//   Combo, ListLabelElement, Progress, RichEdit), with their children. Any
//   other class name is given to the callback's CreateControl.

#include "UIDefines.h"

#include <QString>
#include <QStringList>

namespace pugi {
class xml_node;
}

namespace DuiLib {

class CContainerUI;
class CControlUI;
class CPaintManagerUI;

class CDialogBuilder
{
public:
    // The root control of `skinFile`, owned by the caller (null when the
    // file is missing, does not parse, or holds no control). The manager
    // takes the window attributes, fonts, defaults and styles.
    CControlUI *Create(const QString &skinFile, IDialogBuilderCallback *callback, CPaintManagerUI *manager,
                       CControlUI *parent = nullptr);

    // Class names of the elements that were neither known nor made by the
    // callback (left out of the tree).
    QStringList UnknownClasses() const { return m_unknown; }
    QString LastError() const { return m_error; }

    // A control of a known class name; null for an unknown one.
    static CControlUI *CreateKnownControl(const QString &className);

private:
    CControlUI *Parse(const pugi::xml_node &node, CControlUI *parent, CPaintManagerUI *manager, int depth);
    bool ReadWindowElement(const pugi::xml_node &element, CPaintManagerUI *manager, CControlUI *parent,
                           CControlUI **firstControl, int depth);

    IDialogBuilderCallback *m_callback = nullptr;
    QStringList m_unknown;
    QString m_error;
};

} // namespace DuiLib
