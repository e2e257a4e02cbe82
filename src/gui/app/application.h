#pragma once
// The application object: reports errors that reach the event loop instead of ending the program.

#include <QApplication>

namespace kav {

class TKAVApplication : public QApplication {
    Q_OBJECT
public:
    TKAVApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace kav
