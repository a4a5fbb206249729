#pragma once
#include "lists/ClassificationEditor.h"

#include <memory>

namespace Ui {
class frmDocSubCat;
}

// The editor of the document sub-categories (table DocumentSubCategory),
// each under a category chosen in the category box.
class frmDocSubCat : public ClassificationEditor
{
    Q_OBJECT
public:
    explicit frmDocSubCat(QWidget *parent = nullptr);
    ~frmDocSubCat() override;

public slots:
    void lstSubCategory_DblClick() { ListDblClick(); }

private:
    void Form_Load();

    std::unique_ptr<Ui::frmDocSubCat> ui;
};
