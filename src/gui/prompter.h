#pragma once
// Message boxes and questions of the windows, behind an interface so that tests
// answer them.

#include <QString>

class QWidget;

namespace tidyrex::gui {

enum class BoxIcon { None, Information, Warning, Question };

class Prompter {
public:
    virtual ~Prompter() = default;
    virtual void message(QWidget* owner, const QString& caption, const QString& text, BoxIcon icon) = 0;
    // Yes/No with a question icon; true for Yes.
    virtual bool question(QWidget* owner, const QString& caption, const QString& text) = 0;
};

// The real boxes (QMessageBox).
class BoxPrompter final : public Prompter {
public:
    void message(QWidget* owner, const QString& caption, const QString& text, BoxIcon icon) override;
    bool question(QWidget* owner, const QString& caption, const QString& text) override;
};

}  // namespace tidyrex::gui
