/*
 * Sets up the category editor without parent boxes: ClassificationEditor receives its table, name
 * box and list, and loading fills no category box, setting only the caption and title.
 */
#include "lists/frmDocCat.h"
#include "ui_frmDocCat.h"

#include "app/ChildWindow.h"

frmDocCat::frmDocCat(QWidget *parent)
    : ClassificationEditor(parent)
    , ui(std::make_unique<Ui::frmDocCat>())
{
    ChildWindowPrologue(this);
    ui->setupUi(this);
    setupClassification({"DocumentCategory", "CatID", "DocCategory", QStringLiteral("Please specify Document Category."),
                         QStringLiteral("Duplicate Document Category not allowed.")},
                        ui->txtDocCategory, ui->lstCategory);
    Form_Load();
}

frmDocCat::~frmDocCat() = default;

void frmDocCat::Form_Load()
{
    LoadWindow(nullptr, {{ui->lblDocCategory, "DocCat"}}, "DocCat");
}
