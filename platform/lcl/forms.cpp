#include "platform/lcl/forms.h"

#include "platform/lcl/qt_application.h"

#include <QApplication>
#include <QWidget>

TApplication Application;

TForm::TForm()
{
    EnsureQtApplication();
    widget_ = std::make_unique<QWidget>();
}

TForm::~TForm() = default;

std::string TForm::Caption() const
{
    return widget_->windowTitle().toStdString();
}

void TForm::SetCaption(const std::string& caption)
{
    widget_->setWindowTitle(QString::fromLocal8Bit(caption.c_str()));
}

void TForm::SetBounds(int left, int top, int width, int height)
{
    widget_->setGeometry(left, top, width, height);
}

void TForm::Show()
{
    widget_->show();
}

QWidget* TForm::Widget() const
{
    return widget_.get();
}

void TApplication::Initialize()
{
    EnsureQtApplication();
}

int TApplication::Run()
{
    if (mainForm_)
        mainForm_->Show();
    return EnsureQtApplication().exec();
}

void TApplication::FreeForms()
{
    forms_.clear();
    mainForm_ = nullptr;
}
