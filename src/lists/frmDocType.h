#pragma once
#include "lists/ClassificationEditor.h"

#include <memory>

namespace Ui {
class frmDocType;
}

// The editor of the document types (table DocumentType): one name per type.
class frmDocType : public ClassificationEditor
{
    Q_OBJECT
public:
    explicit frmDocType(QWidget *parent = nullptr);
    ~frmDocType() override;

public slots:
    void lstType_DblClick() { ListDblClick(); }

private:
    void Form_Load();

    std::unique_ptr<Ui::frmDocType> ui;
};
