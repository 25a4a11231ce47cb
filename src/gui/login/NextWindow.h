#pragma once

namespace fs {

// Where "Next >" moves on to once the login works. The program's assembly provides it, so the
// login window knows nothing of the window that follows it.
class NextWindow {
public:
    virtual ~NextWindow() = default;

    // Creates the next window on first use and lists the database's tables in it.
    virtual void prepare() = 0;
    virtual void show() = 0;
    virtual bool isShown() const = 0;
};

}  // namespace fs
