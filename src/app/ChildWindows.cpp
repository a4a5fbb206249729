// The child windows the main window opens, by name. Each window adds its line.
#include "admin/frmDataBackup.h"
#include "admin/frmLoginDetails.h"
#include "admin/frmSettings.h"
#include "app/ChildWindow.h"
#include "contacts/frmImpContacts.h"
#include "contacts/frmPersonal.h"
#include "contacts/frmReferences.h"
#include "index/frmIndexDocument.h"
#include "index/frmSearchDocument.h"
#include "lists/frmDocCat.h"
#include "lists/frmDocChildCat.h"
#include "lists/frmDocSubCat.h"
#include "lists/frmDocType.h"
#include "lists/frmFile.h"

#include <QHash>
#include <QWidget>
#include <functional>

namespace {
using Factory = std::function<QWidget *()>;

// Built once on the first call and shared by every later lookup. Each factory creates a new window
// with no parent; the caller takes ownership.
const QHash<QString, Factory> &factories()
{
    static const QHash<QString, Factory> table = {
        {QStringLiteral("frmDocType"), [] { return new frmDocType; }},
        {QStringLiteral("frmDocCat"), [] { return new frmDocCat; }},
        {QStringLiteral("frmDocSubCat"), [] { return new frmDocSubCat; }},
        {QStringLiteral("frmDocChildCat"), [] { return new frmDocChildCat; }},
        {QStringLiteral("frmFile"), [] { return new frmFile; }},
        {QStringLiteral("frmSearchDocument"), [] { return new frmSearchDocument; }},
        {QStringLiteral("frmIndexDocument"), [] { return new frmIndexDocument; }},
        {QStringLiteral("frmLoginDetails"), [] { return new frmLoginDetails; }},
        {QStringLiteral("frmDataBackup"), [] { return new frmDataBackup; }},
        {QStringLiteral("frmSettings"), [] { return new frmSettings; }},
        {QStringLiteral("frmReferences"), [] { return new frmReferences; }},
        {QStringLiteral("frmImpContacts"), [] { return new frmImpContacts; }},
        {QStringLiteral("frmPersonal"), [] { return new frmPersonal; }},
    };
    return table;
}
} // namespace

QWidget *CreateChildWindow(const QString &name)
{
    // The lookup compares names exactly, letter case included, so "frmdoctype" finds nothing.
    const auto it = factories().constFind(name);
    // An unknown or empty name returns nullptr without creating anything. A known name calls its
    // factory, so every call gives a fresh window.
    return it == factories().constEnd() ? nullptr : (*it)();
}
