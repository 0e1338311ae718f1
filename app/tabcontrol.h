#pragma once

#include <QList>
#include <QWidget>

class QMouseEvent;
class QStyleOptionTabWidgetFrame;
class QTabBar;

namespace miv {

// A tab control whose row of captioned tabs runs along its bottom edge, each
// tab as wide as its caption and as high as setTabHeight() says, and whose
// member controls are its own children, placed freely, even beside the tabs.
// Only the selected tab's members show. The page above the tabs is framed as
// the style frames a QTabWidget's, and the selected tab joins that frame.
class TabControl final : public QWidget
{
    Q_OBJECT

public:
    explicit TabControl(QWidget* parent);

    int addTab(const QString& caption);
    void addMember(int tab, QWidget* member);
    void setTabHeight(int pixels);

    int currentIndex() const;
    void setCurrentIndex(int index);
    QTabBar* tabBar() const { return m_tabBar; }

signals:
    // The pointer moved over the control's own surface, not over a member.
    void mouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, QPoint position);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool followHeldPointer(const QWidget* receiver, const QMouseEvent& event);
    void showTab(int index);
    void placeTabBar();
    QStyleOptionTabWidgetFrame frameOption() const;

    QTabBar* const m_tabBar;
    QList<QList<QWidget*>> m_members;
    int m_tabHeight = 20;
};

} // namespace miv
