#pragma once
#include "contacts/SearchListEditor.h"

#include <memory>

namespace Ui {
class frmReferences;
}

// The internet references (table "References"): name, particulars and a
// link that is only stored, listed and printed, never opened.
class frmReferences : public SearchListEditor
{
    Q_OBJECT
public:
    explicit frmReferences(QWidget *parent = nullptr);
    ~frmReferences() override;

public slots:
    void lstRef_DblClick() { ListDblClick(); }

private:
    std::unique_ptr<Ui::frmReferences> ui;
};
