// The child windows the main window opens, by name. Each window adds its line.
#include "app/ChildWindow.h"
#include "index/frmIndexDocument.h"

#include <QHash>
#include <QWidget>
#include <functional>

namespace {
using Factory = std::function<QWidget *()>;

const QHash<QString, Factory> &factories()
{
    static const QHash<QString, Factory> table = {
        {QStringLiteral("frmIndexDocument"), [] { return new frmIndexDocument; }},
    };
    return table;
}
} // namespace

QWidget *CreateChildWindow(const QString &name)
{
    const auto it = factories().constFind(name);
    return it == factories().constEnd() ? nullptr : (*it)();
}
