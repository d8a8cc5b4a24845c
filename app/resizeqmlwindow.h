#pragma once

#include <QObject>

class QWindow;

// Gives the front end's frameless main window the resize cursor of the edge or corner it names.
class ResizeQmlWindow : public QObject {
    Q_OBJECT
public:
    explicit ResizeQmlWindow(QObject* parent = nullptr);

    void setWindow(QWindow* window);

    // direct: 1 to 9, the window's areas laid out like a telephone keypad (1 top-left, 5 inside,
    // 9 bottom-right). Other values leave the cursor as it is.
    Q_INVOKABLE void setMyCursor(int direct);

private:
    QWindow* m_window = nullptr;
};
