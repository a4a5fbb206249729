/*
 * Declares the category editor; its generated form is owned through ui, and a double click on the
 * list runs the editor's list handling.
 */
#pragma once
#include "lists/ClassificationEditor.h"

#include <memory>

namespace Ui {
class frmDocCat;
}

// The editor of the document categories (table DocumentCategory).
class frmDocCat : public ClassificationEditor
{
    Q_OBJECT
public:
    explicit frmDocCat(QWidget *parent = nullptr);
    ~frmDocCat() override;

public slots:
    void lstCategory_DblClick() { ListDblClick(); }

private:
    void Form_Load();

    std::unique_ptr<Ui::frmDocCat> ui;
};
