#pragma once
// Key lookups in a property-list dictionary (<dict><key>Name</key><string>..</string>...),
// as the snippet libraries of other tools store them.

#include <QDomElement>
#include <QString>

// The element that follows the "key" element whose text is KeyName; a null element
// when there is none (also when the key is the dictionary's last element).
QDomElement GetPlistKeyNode(const QDomElement& Dict, const QString& KeyName);
// The text of that element; empty when there is none.
QString GetPlistKeyValue(const QDomElement& Dict, const QString& KeyName);
