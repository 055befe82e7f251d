"""The test's side of the session bus: it plays the desktop panel and reads what the
clock's windows say.

- The panel owns org.kde.StatusNotifierWatcher with a host registered, which is what
  makes Qt put its tray icon on D-Bus as a status-notifier item; it keeps the list of
  registered items and drops an item whose owner leaves the bus.
- It also plays the accessibility bus: it owns org.a11y.Bus, says that a screen reader
  is on and gives the session bus itself as the accessibility bus, and owns
  org.a11y.atspi.Registry, where a Qt program then embeds its accessibility tree; the
  Embed call names the bus connection that serves it. Walking that tree gives the texts of message boxes and the
  places of dialog controls without reading pixels.

The bus runs in a thread of its own with its own asyncio loop, so that Qt's synchronous
calls to the watcher get their answers while a scenario sits in a subprocess or a sleep.
"""

import asyncio
import concurrent.futures
import os
import threading

from dbus_next import BusType, Message, MessageType, PropertyAccess, Variant
from dbus_next.aio import MessageBus
from dbus_next.service import ServiceInterface, dbus_property, method, signal

from harness import wait_for

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
DBUSMENU = "com.canonical.dbusmenu"
A11Y_REGISTRY = "org.a11y.atspi.Registry"
A11Y_ROOT = "/org/a11y/atspi/accessible/root"
SCREEN_SAVER = "org.freedesktop.ScreenSaver"


class _Watcher(ServiceInterface):
    def __init__(self, panel):
        super().__init__(WATCHER)
        self._panel = panel

    @method()
    def RegisterStatusNotifierItem(self, service: "s"):
        self._panel._item_registered(service)

    @method()
    def RegisterStatusNotifierHost(self, service: "s"):
        pass

    @dbus_property(access=PropertyAccess.READ)
    def RegisteredStatusNotifierItems(self) -> "as":
        return list(self._panel.items)

    @dbus_property(access=PropertyAccess.READ)
    def IsStatusNotifierHostRegistered(self) -> "b":
        return True

    @dbus_property(access=PropertyAccess.READ)
    def ProtocolVersion(self) -> "i":
        return 0

    @signal()
    def StatusNotifierItemRegistered(self, service) -> "s":
        return service

    @signal()
    def StatusNotifierItemUnregistered(self, service) -> "s":
        return service

    @signal()
    def StatusNotifierHostRegistered(self):
        pass


class _ScreenSaver(ServiceInterface):
    """A session's screen saver as freedesktop's interface has it: only its signal."""

    def __init__(self):
        super().__init__(SCREEN_SAVER)

    @signal()
    def ActiveChanged(self, active) -> "b":
        return active


class _Socket(ServiceInterface):
    def __init__(self, panel):
        super().__init__("org.a11y.atspi.Socket")
        self._panel = panel

    @method()
    def Embed(self, plug: "(so)") -> "(so)":
        self._panel.a11y_apps.append(plug[0])
        return [self._panel.unique_name, A11Y_ROOT]

    @method()
    def Unembed(self, plug: "(so)"):
        pass


class _Registry(ServiceInterface):
    """Asks every accessible program for its events: a popup menu is no child of the
    program's accessible root, and only the focus events of its items lead to it."""

    def __init__(self, panel):
        super().__init__("org.a11y.atspi.Registry")
        self._panel = panel

    @method()
    def GetRegisteredEvents(self) -> "a(ss)":
        name = self._panel.unique_name
        return [[name, "object:"], [name, "focus:"], [name, "window:"]]

    @method()
    def RegisterEvent(self, event: "s"):
        pass

    @method()
    def DeregisterEvent(self, event: "s"):
        pass

    @signal()
    def EventListenerRegistered(self) -> "ss":
        return ["", ""]


class _DeviceEvents(ServiceInterface):
    """Qt offers every key press to the registry's listeners first and waits for the
    answer; none of them takes it."""

    def __init__(self):
        super().__init__("org.a11y.atspi.DeviceEventController")

    @method()
    def NotifyListenersSync(self, event: "(uiiiisb)") -> "b":
        return False

    @method()
    def NotifyListenersAsync(self, event: "(uiiiisb)"):
        pass


class _A11yBus(ServiceInterface):
    def __init__(self, address):
        super().__init__("org.a11y.Bus")
        self._address = address

    @method()
    def GetAddress(self) -> "s":
        return self._address


class _A11yStatus(ServiceInterface):
    def __init__(self):
        super().__init__("org.a11y.Status")

    @dbus_property(access=PropertyAccess.READ)
    def IsEnabled(self) -> "b":
        return True

    @dbus_property(access=PropertyAccess.READ)
    def ScreenReaderEnabled(self) -> "b":
        return True


class A11yNode:
    """One accessible object of a Qt program, as read over AT-SPI."""

    def __init__(self, role, name, text, extents, depth, ref, showing=True):
        self.role = role  # AT-SPI role name: "dialog", "push button", "label", ...
        self.name = name
        self.text = text  # the Text interface's contents, or ""
        self.extents = extents  # (x, y, width, height) on the screen
        self.depth = depth
        self.ref = ref  # (bus name, object path)
        self.showing = showing  # on screen: hidden dialogs stay in the tree

    def centre(self):
        x, y, w, h = self.extents
        return x + w // 2, y + h // 2

    def __repr__(self):
        return f"{'  ' * self.depth}{self.role} {self.name!r} {self.text!r} {self.extents}"


# The file dialog's file views and the colour dialog's colour grids hold hundreds of cells
# that no test reads; walking them only makes each look at the tree slow.
_LEAF_ROLES = {"list", "list box", "table", "tree", "tree table"}
_STATE_SHOWING = 25  # AT-SPI's state bit for an object drawn on the screen


class Panel:
    """Start with Panel(watcher=True/False).start(); every method below blocks until the
    bus thread has the answer."""

    def __init__(self, watcher=True, a11y=True):
        self._want_watcher = watcher
        self._want_a11y = a11y
        self.items = []  # registered item service names, in order
        self.gone = []  # items whose owner left the bus
        self.a11y_apps = []  # bus names that embedded an accessibility tree
        self.a11y_focus = []  # (bus name, path) of objects that took the focus, latest last
        self.unique_name = None
        self._saver = None
        self._loop = asyncio.new_event_loop()
        self._bus = None
        self._ready = threading.Event()
        self._error = None
        self._thread = threading.Thread(target=self._run, daemon=True)

    # -- the bus thread

    def start(self):
        self._thread.start()
        self._ready.wait(20)
        if self._error:
            raise self._error
        if not self._bus:
            raise RuntimeError("the session bus did not answer")
        return self

    def _run(self):
        asyncio.set_event_loop(self._loop)
        try:
            self._loop.run_until_complete(self._connect())
        except Exception as e:  # noqa: BLE001 - reported to the starting thread
            self._error = e
            self._ready.set()
            return
        self._ready.set()
        self._loop.run_forever()

    async def _connect(self):
        bus = await MessageBus(bus_type=BusType.SESSION).connect()
        self.unique_name = bus.unique_name
        bus.add_message_handler(self._on_message)
        await self._call_on(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus", "AddMatch", "s",
                            ["type='signal',interface='org.freedesktop.DBus',"
                             "member='NameOwnerChanged'"])
        if self._want_a11y:
            await self._serve_a11y(bus)
        if self._want_watcher:
            self._watcher = _Watcher(self)
            bus.export("/StatusNotifierWatcher", self._watcher)
            await bus.request_name(WATCHER)
        self._bus = bus

    async def _serve_a11y(self, bus):
        await self._call_on(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus", "AddMatch", "s",
                            ["type='signal',interface='org.a11y.atspi.Event.Object'"])
        bus.export(A11Y_ROOT, _Socket(self))
        bus.export("/org/a11y/atspi/registry", _Registry(self))
        bus.export("/org/a11y/atspi/registry/deviceeventcontroller", _DeviceEvents())
        await bus.request_name(A11Y_REGISTRY)
        bus.export("/org/a11y/bus", _A11yBus(os.environ["DBUS_SESSION_BUS_ADDRESS"]))
        bus.export("/org/a11y/bus", _A11yStatus())
        await bus.request_name("org.a11y.Bus")

    def _on_message(self, msg):
        if (msg.message_type == MessageType.SIGNAL and msg.member == "StateChanged"
                and msg.interface == "org.a11y.atspi.Event.Object" and msg.body
                and msg.body[0] == "focused" and msg.body[1] == 1):
            self.a11y_focus.append((msg.sender, msg.path))
        if (msg.message_type == MessageType.SIGNAL and msg.member == "NameOwnerChanged"
                and msg.interface == "org.freedesktop.DBus"):
            name, _old, new = msg.body
            if not new:
                for item in list(self.items):
                    if item == name or item.split("/")[0] == name:
                        self.items.remove(item)
                        self.gone.append(item)
                        self._watcher.StatusNotifierItemUnregistered(item)
        return None

    def _item_registered(self, service):
        if service not in self.items:
            self.items.append(service)
            self._watcher.StatusNotifierItemRegistered(service)

    @staticmethod
    async def _call_on(bus, dest, path, iface, member, sig="", body=None):
        reply = await bus.call(Message(destination=dest, path=path, interface=iface,
                                       member=member, signature=sig, body=body or []))
        if reply.message_type == MessageType.ERROR:
            raise RuntimeError(f"{member}: {reply.error_name} {reply.body}")
        return reply.body

    def call(self, dest, path, iface, member, sig="", body=None, timeout=10):
        fut = asyncio.run_coroutine_threadsafe(
            self._call_on(self._bus, dest, path, iface, member, sig, body), self._loop)
        return fut.result(timeout)

    def get_property(self, dest, path, iface, name):
        value = self.call(dest, path, "org.freedesktop.DBus.Properties", "Get", "ss",
                          [iface, name])[0]
        return value.value if isinstance(value, Variant) else value

    def own_name(self, name):
        """Owns a bus name, as a panel's status-notifier host owns its own."""
        fut = asyncio.run_coroutine_threadsafe(self._bus.request_name(name), self._loop)
        return fut.result(10)

    def release_name(self, name):
        fut = asyncio.run_coroutine_threadsafe(self._bus.release_name(name), self._loop)
        return fut.result(10)

    def screen_saver(self, active):
        """Plays the session's screen saver: owns its name (the first time) and says that
        it came on or went off."""
        async def say():
            if self._saver is None:
                self._saver = _ScreenSaver()
                self._bus.export("/org/freedesktop/ScreenSaver", self._saver)
                await self._bus.request_name(SCREEN_SAVER)
            self._saver.ActiveChanged(active)
        asyncio.run_coroutine_threadsafe(say(), self._loop).result(10)

    def stop(self):
        if self._bus:
            self._loop.call_soon_threadsafe(self._bus.disconnect)
        self._loop.call_soon_threadsafe(self._loop.stop)
        self._thread.join(5)

    # -- the status-notifier item

    def wait_item(self, timeout=15):
        """The first registered item's service name, or None."""
        items = wait_for(lambda: list(self.items), timeout)
        return items[0] if items else None

    def wait_item_gone(self, item, timeout=15):
        return wait_for(lambda: item not in self.items, timeout)

    @staticmethod
    def _split(item):
        # An item names itself by a service name, or by "service/path".
        if "/" in item:
            service, path = item.split("/", 1)
            return service, "/" + path
        return item, "/StatusNotifierItem"

    def item_property(self, item, name):
        service, path = self._split(item)
        return self.get_property(service, path, ITEM, name)

    def tooltip_title(self, item):
        # ToolTip is (icon name, icon pixmaps, title, text).
        return self.item_property(item, "ToolTip")[2]

    def activate(self, item, x, y):
        service, path = self._split(item)
        self.call(service, path, ITEM, "Activate", "ii", [x, y])

    def secondary_activate(self, item, x, y):
        service, path = self._split(item)
        self.call(service, path, ITEM, "SecondaryActivate", "ii", [x, y])

    def context_menu(self, item, x, y):
        service, path = self._split(item)
        self.call(service, path, ITEM, "ContextMenu", "ii", [x, y])

    def menu_entries(self, item):
        """[(id, label)] of the exported menu's top level, or None when the item exports
        no menu."""
        service, _ = self._split(item)
        try:
            menu_path = self.item_property(item, "Menu")
        except RuntimeError:
            return None
        if not menu_path or menu_path == "/NO_DBUSMENU":
            return None
        _rev, layout = self.call(service, menu_path, DBUSMENU, "GetLayout", "iias",
                                 [0, -1, []])
        entries = []
        for child in layout[2]:
            cid, props, _children = child.value
            if "visible" in props and not props["visible"].value:
                continue
            if props.get("type", Variant("s", "")).value == "separator":
                continue
            label = props["label"].value if "label" in props else ""
            entries.append((cid, label))
        return entries

    def menu_property(self, item, entry_id, name, timeout=5):
        """What the exported menu's GetProperty answers for one entry: ("value", the
        value), ("error", the error's name), or ("silence", None) when no answer comes
        within the timeout, as a panel that gives up sees it."""
        service, _ = self._split(item)
        menu_path = self.item_property(item, "Menu")
        fut = asyncio.run_coroutine_threadsafe(
            self._bus.call(Message(destination=service, path=menu_path, interface=DBUSMENU,
                                   member="GetProperty", signature="is",
                                   body=[entry_id, name])), self._loop)
        try:
            reply = fut.result(timeout)
        except concurrent.futures.TimeoutError:
            fut.cancel()
            return "silence", None
        if reply.message_type == MessageType.ERROR:
            return "error", reply.error_name
        value = reply.body[0]
        return "value", value.value if isinstance(value, Variant) else value

    def menu_click(self, item, entry_id):
        service, _ = self._split(item)
        menu_path = self.item_property(item, "Menu")
        self.call(service, menu_path, DBUSMENU, "Event", "isvu",
                  [entry_id, "clicked", Variant("s", ""), 0])

    # -- accessibility

    def _a11y_call(self, ref, iface, member, sig="", body=None):
        return self.call(ref[0], ref[1], iface, member, sig, body, timeout=5)

    def a11y_tree(self, app=None):
        """Every accessible object of the program, depth first; [] when it embedded no
        tree."""
        apps = [app] if app else list(self.a11y_apps)
        nodes = []
        for name in apps:
            try:
                self._walk((name, A11Y_ROOT), 0, nodes)
            except (RuntimeError, TimeoutError, asyncio.TimeoutError):
                continue
        return nodes

    def a11y_subtree(self, node):
        """Everything below one object, the cells of lists and tables included (a combo
        box's entries, a colour grid's cells)."""
        nodes = []
        self._walk(node.ref, 0, nodes, leaves=())
        return nodes[1:]

    def _walk(self, ref, depth, nodes, limit=2000, leaves=_LEAF_ROLES):
        if len(nodes) >= limit:
            return
        acc = "org.a11y.atspi.Accessible"
        role = self._a11y_call(ref, acc, "GetRoleName")[0]
        name = self.get_property(ref[0], ref[1], acc, "Name")
        ifaces = self._a11y_call(ref, acc, "GetInterfaces")[0]
        text = ""
        if "org.a11y.atspi.Text" in ifaces:
            text = self._a11y_call(ref, "org.a11y.atspi.Text", "GetText", "ii", [0, -1])[0]
        extents = (0, 0, 0, 0)
        if "org.a11y.atspi.Component" in ifaces:
            extents = tuple(self._a11y_call(ref, "org.a11y.atspi.Component", "GetExtents",
                                            "u", [0])[0])
        states = self._a11y_call(ref, acc, "GetState")[0]
        showing = bool(states[0] & (1 << _STATE_SHOWING)) if states else True
        nodes.append(A11yNode(role, name, text, extents, depth, tuple(ref), showing))
        if role in leaves:
            return
        for child in self._a11y_call(ref, acc, "GetChildren")[0]:
            self._walk(child, depth + 1, nodes, limit, leaves)

    def a11y_focused_menu(self, since):
        """The items of the menu whose item took the focus after the first `since` focus
        events, top to bottom; [] when none did."""
        acc = "org.a11y.atspi.Accessible"
        for ref in reversed(self.a11y_focus[since:]):
            try:
                if self._a11y_call(ref, acc, "GetRoleName")[0] != "menu item":
                    continue
                menu = self.get_property(ref[0], ref[1], acc, "Parent")
                nodes = []
                self._walk(tuple(menu), 0, nodes)
            except (RuntimeError, TimeoutError, asyncio.TimeoutError):
                continue
            items = [n for n in nodes if n.role == "menu item"]
            return sorted(items, key=lambda n: n.extents[1])
        return []

    def a11y_action(self, node, name=None):
        """Runs the node's action called name (its first one if None)."""
        actions = self._a11y_call(node.ref, "org.a11y.atspi.Action", "GetActions")[0]
        index = 0
        if name is not None:
            names = [a[0] for a in actions]
            index = names.index(name)
        self._a11y_call(node.ref, "org.a11y.atspi.Action", "DoAction", "i", [index])
