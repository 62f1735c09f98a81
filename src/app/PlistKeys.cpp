#include "app/PlistKeys.h"

QDomElement GetPlistKeyNode(const QDomElement& Dict, const QString& KeyName)
{
    for (QDomElement e = Dict.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("key") && e.text() == KeyName)
            return e.nextSiblingElement();
    }
    return {};
}

QString GetPlistKeyValue(const QDomElement& Dict, const QString& KeyName)
{
    const QDomElement value = GetPlistKeyNode(Dict, KeyName);
    return value.isNull() ? QString() : value.text();
}
