#include "tabcontrol.h"

#include "clicklabel.h"
#include "limitedlineedit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>
#include <QWheelEvent>

namespace miv {
namespace {

    // The style gives a tab the width its caption needs; the row's height is the control's.
    class TabRow final : public QTabBar
    {
    public:
        TabRow(QWidget* parent, const int& height)
            : QTabBar(parent)
            , m_height(height)
        {
        }

    protected:
        QSize tabSizeHint(int index) const override { return withHeight(QTabBar::tabSizeHint(index)); }
        QSize minimumTabSizeHint(int index) const override { return withHeight(QTabBar::minimumTabSizeHint(index)); }
        // A tab is chosen by a click on its caption or from the keyboard; the
        // wheel scrolling past the row must not switch it under the user.
        void wheelEvent(QWheelEvent* event) override { event->ignore(); }

    private:
        QSize withHeight(QSize size) const
        {
            size.setHeight(m_height);
            return size;
        }

        const int& m_height;
    };

} // namespace

TabControl::TabControl(QWidget* parent)
    : QWidget(parent)
    , m_tabBar(new TabRow(this, m_tabHeight))
{
    setMouseTracking(true);
    setAutoFillBackground(true);
    m_tabBar->setShape(QTabBar::RoundedSouth);
    m_tabBar->setExpanding(false);
    // The page's frame, painted here, is the row's base line.
    m_tabBar->setDrawBase(false);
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
    member->installEventFilter(this);
}

void TabControl::setTabHeight(int pixels)
{
    m_tabHeight = pixels;
    // Setting a caption again makes the row measure its tabs anew.
    for (int tab = 0; tab < m_tabBar->count(); ++tab)
        m_tabBar->setTabText(tab, m_tabBar->tabText(tab));
    placeTabBar();
}

int TabControl::currentIndex() const { return m_tabBar->currentIndex(); }

void TabControl::setCurrentIndex(int index) { m_tabBar->setCurrentIndex(index); }

// Hiding a member also takes it out of the focus chain. A field that an input
// method is composing in keeps what it shows when its tab goes: the focus
// leaves it, and Qt drops a composition that the input method does not commit.
void TabControl::showTab(int index)
{
    commitTypingInProgress();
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
    update(); // the frame opens where the selected tab joins it
}

// The row is only as wide as its tabs; right of them lies the control's own surface.
void TabControl::placeTabBar()
{
    m_tabBar->setGeometry(0, height() - m_tabHeight, std::min(m_tabBar->sizeHint().width(), width()), m_tabHeight);
    m_tabBar->lower();
    update();
}

QStyleOptionTabWidgetFrame TabControl::frameOption() const
{
    QStyleOptionTabWidgetFrame option;
    option.initFrom(this);
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    option.shape = m_tabBar->shape();
    option.tabBarSize = m_tabBar->size();
    option.tabBarRect = m_tabBar->geometry();
    option.selectedTabRect = m_tabBar->tabRect(m_tabBar->currentIndex()).translated(m_tabBar->pos());
    option.rect = style()->subElementRect(QStyle::SE_TabWidgetTabPane, &option, this);
    return option;
}

void TabControl::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QStylePainter painter(this);
    const QStyleOptionTabWidgetFrame frame = frameOption();
    // The Vista style leaves the painter clipped to its page's contents after
    // the frame, which kept the fill below off a strip inside the frame.
    painter.save();
    painter.drawPrimitive(QStyle::PE_FrameTabWidget, frame);
    painter.restore();
    // Styles fill the page lighter than the button face (Fusion does); the
    // page is the button face, as the strips beside the control are.
    const int line = frame.lineWidth;
    painter.fillRect(frame.rect.adjusted(line, line, -line, -line), palette().button());
}

void TabControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeTabBar();
}

void TabControl::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        placeTabBar();
}

// Ctrl+Tab and Ctrl+Shift+Tab go to the next and the previous tab, as in a
// QTabWidget; a member's field passes the keys on to its tab control.
void TabControl::keyPressEvent(QKeyEvent* event)
{
    const int count = m_tabBar->count();
    const bool tabKey = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (!tabKey || !(event->modifiers() & Qt::ControlModifier) || count < 2) {
        QWidget::keyPressEvent(event);
        return;
    }
    const bool back = event->key() == Qt::Key_Backtab || event->modifiers() & Qt::ShiftModifier;
    setCurrentIndex((currentIndex() + (back ? count - 1 : 1)) % count);
    // The focused member may have gone with its tab.
    if (!QApplication::focusWidget())
        m_tabBar->setFocus(Qt::TabFocusReason);
}

void TabControl::mouseMoveEvent(QMouseEvent* event)
{
    // A member that ignores a held move passes it up after the event filter has
    // followed it; following it again sets the very same colours.
    if (event->buttons() != Qt::NoButton) {
        followHeldPointer(this, *event);
        return;
    }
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
    if (event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        if (move->buttons() != Qt::NoButton)
            return followHeldPointer(static_cast<QWidget*>(watched), *move);
        if (watched == m_tabBar)
            emit mouseMove(move->buttons(), move->modifiers(), m_tabBar->mapToParent(move->position()).toPoint());
    }
    return QWidget::eventFilter(watched, event);
}

// While a button is held, the widget that took the press receives every move
// until the release. The pointer feedback follows what lies under the pointer
// all the same, as it does with no button held: the button-like label there,
// or the control's own surface. Returns whether the receiver must not see the
// move: a button-like label that the pointer has left.
bool TabControl::followHeldPointer(const QWidget* receiver, const QMouseEvent& event)
{
    const QPointF global = event.globalPosition();
    const QPoint local = mapFromGlobal(global).toPoint();
    if (!rect().contains(local))
        return qobject_cast<const ClickLabel*>(receiver) != nullptr;
    QWidget* under = childAt(local);
    while (under && under->parentWidget() != this)
        under = under->parentWidget();
    if (under == receiver && receiver != m_tabBar)
        return false;
    if (!under || under == m_tabBar) {
        emit mouseMove(event.buttons(), event.modifiers(), local);
    } else if (qobject_cast<ClickLabel*>(under) && under->isEnabled()) {
        QMouseEvent move(QEvent::MouseMove, under->mapFromGlobal(global), global, Qt::NoButton, event.buttons(),
                         event.modifiers());
        QCoreApplication::sendEvent(under, &move);
    }
    return qobject_cast<const ClickLabel*>(receiver) != nullptr;
}

} // namespace miv
