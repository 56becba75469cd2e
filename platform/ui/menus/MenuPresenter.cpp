/*
 * Shows model menus through Qt: a window's menu bar, kept per HWND with a Session that lives as
 * long as the bar, and TrackPopupMenu popups run with a Session on the stack. A popup is refilled
 * from the model on every show, after the owner gets WM_INITMENUPOPUP; the first popup of a loop
 * sends WM_ENTERMENULOOP and WM_INITMENU, and the loop ends when the last bar popup hides or when
 * the tracked popup's exec returns. A chosen command is posted as WM_COMMAND for a bar, or kept in
 * the session for tracking. Model changes rebuild the bar once, at loop exit or on the next
 * event-loop turn, and refresh an open popup in place.
 */
#include "MenuPresenter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QWidgetAction>
#include <map>
#include <memory>

#include "CMenu.h"
#include "CWnd.h"
#include "MenuModel.h"
#include "OwnerDrawnItem.h"
#include "WindowState.h"
#include "WindowWidget.h"

namespace vtui {

namespace {

/// One menu loop: a menu bar's (kept with the bar) or a TrackPopupMenu's (on its stack).
struct Session {
  // The window that receives the menu messages and commands.
  HWND owner = nullptr;
  HMENU top = nullptr;
  bool track = false;
  // Makes EnterLoop and ExitLoop idempotent: every popup's aboutToShow calls EnterLoop, but the
  // loop messages go once per loop.
  bool inLoop = false;
  // A rebuild of the bar is due: set while a loop runs or while a queued rebuild is pending,
  // cleared by whoever does the rebuild.
  bool barDirty = false;
  // The command a tracked popup picked; 0 when nothing was chosen.
  UINT chosen = 0;
};

struct Bar {
  QPointer<QMenuBar> bar;
  // Actions' lambdas hold this Session's address, so it sits on the heap and goes only when the
  // Bar entry is erased.
  std::unique_ptr<Session> session;
};

std::map<HWND, Bar>& Bars() {
  // Allocated once and never deleted, so the map stays usable during static destruction.
  static auto* bars = new std::map<HWND, Bar>;
  return *bars;
}

/// Popups open now, by menu: MenuItemFromPoint, GetMenuItemRect and MenuChanged find them.
std::map<HMENU, QPointer<QMenu>>& OpenMenus() {
  static auto* open = new std::map<HMENU, QPointer<QMenu>>;
  return *open;
}

QString ToolkitText(const std::string& text) {
  // The text goes through as is, so its '&' marks serve as the toolkit's mnemonics.
  return QString::fromUtf8(text.c_str());
}

void Choose(Session* session, UINT id) {
  // A tracked popup stores the command for TrackPopupCommand to read after exec returns; a bar
  // posts it, so the owner handles it from its queue, not inside the toolkit's trigger.
  if (session->track) {
    session->chosen = id;
  } else {
    ::PostMessage(session->owner, WM_COMMAND, MAKEWPARAM(static_cast<int>(id), 0), 0);
  }
}

void EnterLoop(Session* s) {
  // Many popups of one loop call this; only the first sends the messages.
  if (s->inLoop) return;
  s->inLoop = true;
  ::SendMessage(s->owner, WM_ENTERMENULOOP, s->track ? TRUE : FALSE, 0);
  ::SendMessage(s->owner, WM_INITMENU, reinterpret_cast<WPARAM>(s->top), 0);
}

void RebuildBar(HWND owner);

void ExitLoop(Session* s) {
  if (!s->inLoop) return;
  s->inLoop = false;
  ::SendMessage(s->owner, WM_EXITMENULOOP, s->track ? TRUE : FALSE, 0);
  // A change during the loop waits until here, because rebuilding clears the bar and deletes its
  // popups.
  if (s->barDirty) {
    s->barDirty = false;
    RebuildBar(s->owner);
  }
}

/// Typed characters no text mnemonic answers go to the owner as WM_MENUCHAR.
class MenuCharFilter : public QObject {
public:
  // Parented to the menu, so it is deleted with it.
  MenuCharFilter(QMenu* menu, HMENU model, Session* session)
      : QObject(menu), m_menu(menu), m_model(model), m_session(session) {}

  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(e);
    const QString text = key->text();
    // Only printable keys without Ctrl or Alt are considered; others pass to the toolkit.
    if (text.isEmpty() || !text.at(0).isPrint() ||
        (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
      return false;
    const QChar typed = text.at(0).toLower();
    for (QAction* a : m_menu->actions()) {
      const QString t = a->text();
      const int amp = t.indexOf('&');
      // A '&' followed by the typed letter, in either case, is a mnemonic the toolkit handles
      // itself.
      if (amp >= 0 && amp + 1 < t.size() && t.at(amp + 1).toLower() == typed)
        return false;  // the toolkit's own
    }
    const LRESULT answer =
        ::SendMessage(m_session->owner, WM_MENUCHAR, MAKEWPARAM(text.at(0).unicode(), MF_POPUP),
                      reinterpret_cast<LPARAM>(m_model));
    // The answer's low word is an item position and its high word the action. For an answer with
    // position 1 and MNC_EXECUTE in a menu "&Open", "&Save", the "&Save" action is triggered and
    // every popup closes.
    const int position = LOWORD(static_cast<uintptr_t>(answer));
    const QList<QAction*> actions = m_menu->actions();
    switch (HIWORD(static_cast<uintptr_t>(answer))) {
      case MNC_EXECUTE:
        if (position < actions.size() && actions[position]->isEnabled()) {
          // An item with a submenu is only made active, not triggered.
          if (QMenu* sub = actions[position]->menu()) {
            m_menu->setActiveAction(actions[position]);
            (void)sub;
          } else {
            actions[position]->trigger();
            while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
          }
        }
        return true;
      case MNC_SELECT:
        if (position < actions.size()) m_menu->setActiveAction(actions[position]);
        return true;
      case MNC_CLOSE:
        m_menu->close();
        return true;
      // Any other answer leaves the key to the toolkit.
      default:
        return false;
    }
  }

private:
  QMenu* m_menu;
  HMENU m_model;
  Session* m_session;
};

void FillMenu(QMenu* menu, HMENU model, Session* session);

/// A toolkit popup for a menu of the model, filled anew each time it opens.
QMenu* MakePopup(QWidget* parent, HMENU model, UINT index, Session* session) {
  auto* menu = new QMenu(parent);
  menu->installEventFilter(new MenuCharFilter(menu, model, session));
  QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, model, index, session] {
    // EnterLoop comes first so WM_INITMENU reaches the owner before WM_INITMENUPOPUP. index is the
    // item's position in its parent (0 for a tracked root).
    EnterLoop(session);
    ::SendMessage(session->owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(model),
                  MAKELPARAM(static_cast<int>(index), FALSE));
    // The owner may have destroyed the menu while handling WM_INITMENUPOPUP; the popup is then
    // left as it was.
    if (!MenuDataOf(model)) return;
    FillMenu(menu, model, session);
    OpenMenus()[model] = menu;
  });
  // A menu also hides while it is deleted, after its session may have gone: keep copies.
  const bool track = session->track;
  const HWND owner = session->owner;
  QObject::connect(menu, &QMenu::aboutToHide, menu, [model, track, owner] {
    OpenMenus().erase(model);
    if (track) return;  // TrackPopupMenu ends its own loop
    // Waiting one event-loop turn lets a submenu or the next bar popup open first; the loop ends
    // only when no popup is active then.
    QTimer::singleShot(0, [owner] {
      auto it = Bars().find(owner);
      if (it != Bars().end() && !QApplication::activePopupWidget()) ExitLoop(it->second.session.get());
    });
  });
  return menu;
}

/// The item's action in a toolkit menu; its data is the item's position.
void AddItem(QMenu* menu, HMENU model, UINT position, Session* session, std::vector<OwnerDrawnItem*>* drawn) {
  // A copy, not a reference: building an owner-drawn item sends WM_MEASUREITEM, and the owner may
  // change this menu's items meanwhile.
  const MenuItem item = MenuDataOf(model)->items[position];
  const bool enabled = !(item.flags & (MF_GRAYED | MF_DISABLED));
  QAction* action = nullptr;
  // Owner drawing is tested first, so an owner-drawn popup or separator is also a widget action.
  if (item.flags & MF_OWNERDRAW) {
    auto* widgetAction = new QWidgetAction(menu);
    auto* widget = new OwnerDrawnItem(session->owner, model, position, widgetAction);
    widgetAction->setDefaultWidget(widget);
    drawn->push_back(widget);
    action = widgetAction;
    if (item.popup) action->setMenu(MakePopup(menu, item.popup, position, session));
    menu->addAction(action);
  } else if (item.popup) {
    action = menu->addMenu(MakePopup(menu, item.popup, position, session));
    action->setText(ToolkitText(item.text));
  } else if (item.flags & MF_SEPARATOR) {
    action = menu->addSeparator();
  } else {
    action = menu->addAction(ToolkitText(item.text));
    action->setCheckable(item.flags & MF_CHECKED);
    action->setChecked(item.flags & MF_CHECKED);
  }
  // MenuItemFromPoint and GetMenuItemRect read the item's position from here.
  action->setData(static_cast<int>(position));
  action->setEnabled(enabled);
  // Only plain command items choose a command; popups and separators only open or divide.
  if (!item.popup && !(item.flags & MF_SEPARATOR)) {
    const UINT id = item.id;
    QObject::connect(action, &QAction::triggered, menu, [session, id] { Choose(session, id); });
  }
  // Owner-drawn items send WM_MENUSELECT themselves, from SetSelected.
  if (!(item.flags & MF_OWNERDRAW)) {
    const HWND owner = session->owner;
    // An item with a submenu reports its position in place of an id; the flags are cut to 16 bits
    // because they fill wParam's high word.
    const UINT id = item.popup ? position : item.id;
    const UINT flags = item.flags;
    QObject::connect(action, &QAction::hovered, menu, [owner, id, flags, model] {
      ::SendMessage(owner, WM_MENUSELECT,
                    MAKEWPARAM(static_cast<int>(id), static_cast<int>(flags | MF_MOUSESELECT) & 0xFFFF),
                    reinterpret_cast<LPARAM>(model));
    });
  }
}

void FillMenu(QMenu* menu, HMENU model, Session* session) {
  // clear() removes actions but leaves last fill's submenus, which are children of this menu; they
  // are deleted later, not now.
  for (QMenu* old : menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) old->deleteLater();
  menu->clear();
  std::vector<OwnerDrawnItem*> drawn;
  const size_t count = MenuDataOf(model)->items.size();
  for (UINT i = 0; i < count; ++i) AddItem(menu, model, i, session, &drawn);
  // Owner-drawn items are as wide as the widest of them, as the menu's items are on Windows.
  int widest = 0;
  // Measurement comes first, then every owner-drawn item is set to the widest: for widths 80, 120
  // and 95, all three become 120.
  for (OwnerDrawnItem* w : drawn) widest = std::max(widest, w->width());
  for (OwnerDrawnItem* w : drawn) w->SetMenuWidth(widest);
}

/// Brings a shown popup's actions to the model's states without rebuilding it.
void RefreshOpenMenu(QMenu* menu, HMENU model) {
  const MenuData* data = MenuDataOf(model);
  const QList<QAction*> actions = menu->actions();
  // When the item count differs from the action count, nothing is updated: a shown menu of 3 items
  // that gains a 4th stays as it is until it opens again.
  if (!data || static_cast<size_t>(actions.size()) != data->items.size()) return;
  for (int i = 0; i < actions.size(); ++i) {
    const MenuItem& item = data->items[static_cast<size_t>(i)];
    actions[i]->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
    // Text and check mark are set only on plain command items; a widget action is repainted below
    // so the owner draws its new state.
    if (!(item.flags & (MF_OWNERDRAW | MF_SEPARATOR)) && !item.popup) {
      actions[i]->setCheckable(item.flags & MF_CHECKED);
      actions[i]->setChecked(item.flags & MF_CHECKED);
      actions[i]->setText(ToolkitText(item.text));
    }
    if (auto* w = qobject_cast<QWidgetAction*>(actions[i]))
      if (w->defaultWidget()) w->defaultWidget()->update();
  }
}

void RebuildBar(HWND owner) {
  auto it = Bars().find(owner);
  if (it == Bars().end() || !it->second.bar) return;
  Session* session = it->second.session.get();
  QMenuBar* bar = it->second.bar;
  const MenuData* data = MenuDataOf(session->top);
  // Owner-drawn items of the bar keep the text they were shown with: the bar draws texts.
  std::vector<QString> previous;
  // Texts are taken by position before the clear, so an owner-drawn item at position i keeps what
  // position i showed; on a first build there is none and the model text is used.
  for (QAction* a : bar->actions()) previous.push_back(a->text());
  for (QMenu* old : bar->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) old->deleteLater();
  bar->clear();
  // A menu gone from the model leaves the bar empty.
  if (!data) return;
  for (UINT i = 0; i < data->items.size(); ++i) {
    const MenuItem& item = data->items[i];
    QString text = ToolkitText(item.text);
    if ((item.flags & MF_OWNERDRAW) && i < previous.size()) text = previous[i];
    QAction* action = nullptr;
    if (item.popup) {
      QMenu* popup = MakePopup(bar, item.popup, i, session);
      popup->setTitle(text);
      action = bar->addMenu(popup);
    } else if (item.flags & MF_SEPARATOR) {
      action = bar->addSeparator();
    } else {
      action = bar->addAction(text);
      const UINT id = item.id;
      // Bar items run no hover handler: only popup items send WM_MENUSELECT.
      QObject::connect(action, &QAction::triggered, bar, [session, id] { Choose(session, id); });
    }
    action->setData(static_cast<int>(i));
    action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
  }
}

/// The toolkit's menu showing a model's menu for a window: its bar, or an open popup.
QWidget* ShownMenu(HWND window, HMENU model, QList<QAction*>* actions) {
  auto bar = Bars().find(window);
  // The bar answers only when it shows this very menu; otherwise an open popup of the model is
  // tried.
  if (bar != Bars().end() && bar->second.bar && bar->second.session->top == model &&
      bar->second.bar->isVisible()) {
    *actions = bar->second.bar->actions();
    return bar->second.bar;
  }
  auto open = OpenMenus().find(model);
  if (open != OpenMenus().end() && open->second && open->second->isVisible()) {
    *actions = open->second->actions();
    return open->second;
  }
  return nullptr;
}

QRect ActionGeometry(QWidget* shown, QAction* action) {
  // shown is either the bar or a QMenu, the only two kinds ShownMenu returns.
  if (auto* bar = qobject_cast<QMenuBar*>(shown)) return bar->actionGeometry(action);
  return static_cast<QMenu*>(shown)->actionGeometry(action);
}

}  // namespace

void PresentMenuBar(CWnd* owner, HMENU menu) {
  if (!owner || !owner->Widget()) return;
  const HWND handle = owner->m_hWnd;
  // A null handle or one naming no menu removes the bar and its session.
  if (!menu || !MenuDataOf(menu)) {
    owner->Widget()->HideMenuBar();
    Bars().erase(handle);
    return;
  }
  Bar& bar = Bars()[handle];
  bar.bar = owner->Widget()->MenuBar(true);
  // An existing session is reused, so the address held by the current actions stays valid.
  if (!bar.session) bar.session = std::make_unique<Session>();
  bar.session->owner = handle;
  bar.session->top = menu;
  // During a loop the bar's popups may be open; the rebuild waits for ExitLoop.
  if (bar.session->inLoop) {
    bar.session->barDirty = true;
    return;
  }
  RebuildBar(handle);
}

void ForgetMenuBar(CWnd* owner) {
  auto it = Bars().find(owner->m_hWnd);
  if (it == Bars().end()) return;
  // The bar's menus call back into its session: they go with it, now.
  if (QMenuBar* bar = it->second.bar) {
    for (QMenu* menu : bar->findChildren<QMenu*>()) {
      QObject::disconnect(menu, nullptr, nullptr, nullptr);
      for (QAction* action : menu->actions()) QObject::disconnect(action, nullptr, nullptr, nullptr);
    }
    for (QAction* action : bar->actions()) QObject::disconnect(action, nullptr, nullptr, nullptr);
    bar->clear();
  }
  // Erasing the entry frees the Session; the disconnections above keep any action or menu from
  // reaching it after this.
  Bars().erase(it);
}

void MenuChanged(HMENU menu) {
  for (auto& [owner, bar] : Bars()) {
    if (bar.session->top != menu) continue;
    // Inside a loop only the mark is set; ExitLoop rebuilds.
    if (bar.session->inLoop) {
      bar.session->barDirty = true;
    } else {
      // Several changes in a row rebuild once.
      if (!bar.session->barDirty) {
        bar.session->barDirty = true;
        const HWND handle = owner;
        QTimer::singleShot(0, [handle] {
          auto it = Bars().find(handle);
          // Three changes in a row: the first sets barDirty and queues this; the next two find it
          // set. If a loop began meanwhile, this returns with barDirty still set and ExitLoop
          // rebuilds instead.
          if (it == Bars().end() || it->second.session->inLoop) return;
          it->second.session->barDirty = false;
          RebuildBar(handle);
        });
      }
    }
  }
  auto open = OpenMenus().find(menu);
  // An open popup of the menu follows the model without closing.
  if (open != OpenMenus().end() && open->second) RefreshOpenMenu(open->second, menu);
}

void ForgetShownMenu(HMENU menu) {
  OpenMenus().erase(menu);
  for (auto it = Bars().begin(); it != Bars().end();) {
    // Every bar showing the destroyed menu is hidden and the window's menu state cleared; erase
    // returns the next entry.
    if (it->second.session->top == menu) {
      if (CWnd* w = CWnd::FromHandle(it->first)) {
        if (w->Widget()) w->Widget()->HideMenuBar();
        w->State().menu = nullptr;
      }
      it = Bars().erase(it);
    } else {
      ++it;
    }
  }
}

UINT TrackPopupCommand(HMENU model, UINT flags, int x, int y, CWnd* owner) {
  Session session;
  session.owner = owner->m_hWnd;
  session.top = model;
  session.track = true;
  // The loop is entered before the popup exists, so the popup's own aboutToShow call changes
  // nothing.
  EnterLoop(&session);
  UINT chosen = 0;
  {
    std::unique_ptr<QMenu> menu(MakePopup(nullptr, model, 0, &session));
    QPoint at(x, y);
    menu->ensurePolished();
    const QSize size = menu->sizeHint();
    // x is the popup's right edge or centre for these flags: at x = 500 with a width of 120, the
    // popup starts at 380 right-aligned or 440 centred.
    if (flags & TPM_RIGHTALIGN)
      at.rx() -= size.width();
    else if (flags & TPM_CENTERALIGN)
      at.rx() -= size.width() / 2;
    menu->exec(at);
    // The popup is deleted at the end of this block, before the loop ends.
    chosen = session.chosen;
  }
  OpenMenus().erase(model);
  // No WM_EXITMENULOOP goes to a window destroyed while the popup ran.
  if (IsWindow(session.owner)) ExitLoop(&session);
  return chosen;
}

UINT_PTR TrackPopup(HMENU menu, UINT flags, int x, int y, CWnd* owner) {
  const HWND handle = owner->m_hWnd;
  const UINT chosen = TrackPopupCommand(menu, flags, x, y, owner);
  // With TPM_RETURNCMD the command is returned, 0 for none, and nothing is posted.
  if (flags & TPM_RETURNCMD) return chosen;
  if (chosen && !(flags & TPM_NONOTIFY))
    ::PostMessage(handle, WM_COMMAND, MAKEWPARAM(static_cast<int>(chosen), 0), 0);
  // TRUE is returned whether or not a command was chosen.
  return TRUE;
}

}  // namespace vtui

// Answers the item's position from the action's data, -1 when the menu is not shown or no item
// holds the point.
int MenuItemFromPoint(HWND window, HMENU menu, POINT screenPoint) {
  QList<QAction*> actions;
  QWidget* shown = vtui::ShownMenu(window, menu, &actions);
  if (!shown) return -1;
  const QPoint local = shown->mapFromGlobal(QPoint(screenPoint.x, screenPoint.y));
  for (int i = 0; i < actions.size(); ++i)
    if (vtui::ActionGeometry(shown, actions[i]).contains(local)) return actions[i]->data().toInt();
  return -1;
}

BOOL GetMenuItemRect(HWND window, HMENU menu, UINT position, LPRECT rect) {
  QList<QAction*> actions;
  QWidget* shown = vtui::ShownMenu(window, menu, &actions);
  // FALSE when the menu is not shown for this window or no rect was given.
  if (!shown || !rect) return FALSE;
  for (QAction* a : actions) {
    if (a->data().toInt() != static_cast<int>(position)) continue;
    const QRect r = vtui::ActionGeometry(shown, a);
    // An action the toolkit has not laid out, or a hidden one, has an empty rect and gets FALSE.
    if (r.isEmpty()) return FALSE;
    const QPoint at = shown->mapToGlobal(r.topLeft());
    *rect = RECT{at.x(), at.y(), at.x() + r.width(), at.y() + r.height()};
    return TRUE;
  }
  return FALSE;
}
