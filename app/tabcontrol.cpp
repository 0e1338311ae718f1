#include "app/tabcontrol.h"

#include <QMouseEvent>
#include <QTabBar>

namespace miv {

TabControl::TabControl(QWidget* parent)
    : QWidget(parent)
    , m_tabBar(new QTabBar(this))
{
    setMouseTracking(true);
    setAutoFillBackground(true);
    m_tabBar->setShape(QTabBar::RoundedSouth);
    m_tabBar->setExpanding(false);
    m_tabBar->setDrawBase(true);
    m_tabBar->setUsesScrollButtons(false);
    m_tabBar->setFocusPolicy(Qt::TabFocus);
    m_tabBar->setMouseTracking(true);
    m_tabBar->installEventFilter(this);
    connect(m_tabBar, &QTabBar::currentChanged, this, &TabControl::showTab);
}

int TabControl::addTab(const QString& caption)
{
    const int index = m_tabBar->addTab(caption);
    placeTabBar();
    return index;
}

void TabControl::addMember(int tab, QWidget* member)
{
    Q_ASSERT(member->parentWidget() == this);
    if (m_members.size() <= tab)
        m_members.resize(tab + 1);
    m_members[tab].append(member);
    member->setVisible(tab == currentIndex());
}

void TabControl::setTabHeight(int pixels)
{
    m_tabHeight = pixels;
    placeTabBar();
}

int TabControl::currentIndex() const
{
    return m_tabBar->currentIndex();
}

void TabControl::setCurrentIndex(int index)
{
    m_tabBar->setCurrentIndex(index);
}

// Hiding a member also takes it out of the focus chain.
void TabControl::showTab(int index)
{
    for (int tab = 0; tab < m_members.size(); ++tab) {
        if (tab != index) {
            for (QWidget* member : std::as_const(m_members[tab]))
                member->hide();
        }
    }
    if (index >= 0 && index < m_members.size()) {
        for (QWidget* member : std::as_const(m_members[index]))
            member->show();
    }
}

void TabControl::placeTabBar()
{
    m_tabBar->setGeometry(0, height() - m_tabHeight, width(), m_tabHeight);
    m_tabBar->lower();
}

void TabControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeTabBar();
}

void TabControl::mouseMoveEvent(QMouseEvent* event)
{
    // A member that ignores a move passes it up to us: that is not our surface.
    // Moves over the row of tabs are reported by the event filter.
    if (childAt(event->position().toPoint())) {
        event->ignore();
        return;
    }
    emit mouseMove(event->buttons(), event->modifiers(), event->position().toPoint());
}

bool TabControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tabBar && event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        emit mouseMove(move->buttons(), move->modifiers(), m_tabBar->mapToParent(move->position()).toPoint());
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace miv
