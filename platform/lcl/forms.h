#pragma once
#include <memory>
#include <vector>
#include <string>

class QWidget;

// A top-level window of the program.
class TForm {
public:
    TForm();
    virtual ~TForm();
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    void SetBounds(int left, int top, int width, int height);
    void Show();

    QWidget* Widget() const;

private:
    std::unique_ptr<QWidget> widget_;
};

// The program's application object.
class TApplication {
public:
    void Initialize();
    std::string Title() const { return title_; }
    void SetTitle(const std::string& title) { title_ = title; }
    TForm* MainForm() const { return mainForm_; }
    template <class Form> Form* CreateForm()
    {
        auto* form = new Form();
        if (!mainForm_)
            mainForm_ = form;
        forms_.emplace_back(form);
        return form;
    }
    int Run();
    void FreeForms();

private:
    std::string title_;
    TForm* mainForm_ = nullptr;
    std::vector<std::unique_ptr<TForm>> forms_;
};

extern TApplication Application;
