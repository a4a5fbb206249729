#pragma once
#include "contacts/SearchListEditor.h"

#include <memory>

namespace Ui {
class frmImpContacts;
}

// The address book of important contacts (table Contacts).
class frmImpContacts : public SearchListEditor
{
    Q_OBJECT
public:
    explicit frmImpContacts(QWidget *parent = nullptr);
    ~frmImpContacts() override;

public slots:
    void lstContacts_DblClick() { ListDblClick(); }

private:
    std::unique_ptr<Ui::frmImpContacts> ui;
};
